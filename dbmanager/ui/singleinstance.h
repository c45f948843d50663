#pragma once
// One dKEZO per user: a lock file in the working directory plus a local server name that a second start finds.
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance {
public:
    static QString defaultServerName(); // "dKEZO-<user>"
    explicit SingleInstance(QString serverName = defaultServerName());
    ~SingleInstance();
    // False when another instance holds the lock or answers on the server name.
    bool acquire(const QString& workDir);
    static QString lockFileName() { return QStringLiteral("dkezo.lock"); }

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
