#include "dbmanager/ui/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

QString SingleInstance::defaultServerName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("dKEZO-") + user;
}

SingleInstance::SingleInstance(QString serverName) : m_name(std::move(serverName)) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::acquire(const QString& workDir)
{
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(200))
            return false;
    }
    auto lock = std::make_unique<QLockFile>(QDir(workDir).filePath(lockFileName()));
    lock->setStaleLockTime(0); // a lock of a process that is gone is stale; a live one never is
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    QLocalServer::removeServer(m_name); // we hold the lock: a leftover name is from a crashed run
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_name);
    return true;
}
