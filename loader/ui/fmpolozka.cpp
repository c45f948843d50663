/*
 * Edits the three file paths of one table row: configuration, data and program. Edit calls
 * prepare, which remembers the row, fills the labels and enables the controls its device kind can
 * use, and then runs the dialog modally. Index 0 is configuration, 1 data and 2 program in the
 * widget arrays and in path(). Each choose method asks m_choose for a file and writes the answer
 * directly into the row, so the OK button only closes the window and closing it another way undoes
 * nothing.
 */
#include "loader/ui/fmpolozka.h"

#include "common/ui/messages.h"
#include "loader/core/loadplan.h"
#include "loader/ui/fmkzloader.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

using namespace kzloader;

namespace {

// "Name|*.a;*.b|Name|*.*" as a Qt file dialog filter.
QString qtFilter(const QString& filter)
{
    // Takes the parts in pairs of name and patterns, so a trailing name without patterns is
    // dropped. "ZPC soubory|*.zpc|Všechny soubory|*.*" becomes "ZPC soubory (*.zpc);;Všechny
    // soubory (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // As a wildcard "*.*" asks for a dot in the name, while "*" also lets through files
        // without an extension.
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

// Starts with the separator so that it can be appended directly to another name and pattern pair.
const QString AllFiles = QStringLiteral("|Všechny soubory|*.*");

// A label that acts as its button when clicked.
class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    QPushButton* button = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The button is assigned after construction, hence the null check. A label whose button is
        // disabled ignores the click, so it cannot open a chooser for a file the kind does not
        // take.
        if (e->button() == Qt::LeftButton && button && button->isEnabled())
            button->click();
    }
};

} // namespace

TfmPolozka::TfmPolozka(TfmKZLoader& main) : QDialog(&main), m_main(main)
{
    setObjectName(QStringLiteral("fmPolozka"));
    setWindowTitle(QStringLiteral("Soubory pro nahrávání"));
    kezo::fitTitle(*this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Zařízení:"), this), 0, 0);
    m_device = new QLabel(this);
    m_device->setObjectName(QStringLiteral("lbZarizeni"));
    grid->addWidget(m_device, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Adresa IBIS:"), this), 1, 0);
    m_address = new QLabel(this);
    m_address->setObjectName(QStringLiteral("lbAdresa"));
    grid->addWidget(m_address, 1, 1, 1, 3);

    // The order must match path() and the three connections below the loop, as the same index
    // selects the caption, the widgets and the row's field.
    const char* captions[3] = {"Konfigurace: ", "Data: ", "Program: "};
    const char* names[3] = {"Konfigurace", "Data", "Program"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(captions[i]), this), 2 + i, 0);
        auto* label = new ClickLabel(this);
        label->setObjectName(QStringLiteral("lb%1").arg(QLatin1String(names[i])));
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(320);
        label->setFrameShape(QFrame::StyledPanel);
        label->setCursor(Qt::PointingHandCursor);
        m_files[i] = label;
        grid->addWidget(label, 2 + i, 1);
        m_buttons[i] = new QPushButton(QStringLiteral("..."), this);
        m_buttons[i]->setObjectName(QStringLiteral("bu%1").arg(QLatin1String(names[i])));
        m_buttons[i]->setMaximumWidth(28);
        label->button = m_buttons[i];
        grid->addWidget(m_buttons[i], 2 + i, 2);
        m_clear[i] = new QPushButton(QStringLiteral("c"), this);
        m_clear[i]->setObjectName(QStringLiteral("bu%1Clear").arg(QLatin1String(names[i])));
        m_clear[i]->setMaximumWidth(28);
        grid->addWidget(m_clear[i], 2 + i, 3);
        // Clears the field in the table row at once, not a copy held by the dialog.
        connect(m_clear[i], &QPushButton::clicked, this, [this, i] {
            path(i).clear();
            showPaths();
        });
    }
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { chooseConfig(); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { chooseData(); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { chooseProgram(); });
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("buOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    grid->addWidget(ok, 5, 0, 1, 4, Qt::AlignCenter);

    // Starts in the folder of the current file, or in the start folder when there is none. An
    // empty result stands for a cancelled dialog, and the choose methods then leave the path
    // alone.
    m_choose = [this](const QString& title, const QString& filter, const QString& current) {
        QFileDialog dialog(this, title, current.isEmpty() ? m_main.startFolder() : QFileInfo(current).absolutePath(),
                           qtFilter(filter));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog, false);
        if (!current.isEmpty())
            dialog.selectFile(current);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
}

// Returns a reference into the table row selected by m_row, so assigning to it changes the shared
// state immediately. Any index other than 0 or 1 gives the program path.
QString& TfmPolozka::path(int what)
{
    TPolozka& p = m_main.state().t.row(m_row);
    return what == 0 ? p.ssKonfigurace : what == 1 ? p.ssData : p.ssProgram;
}

// Rows above LocalAddress are not looked up in the device table and count as kind 0. LocalAddress
// itself is looked up, although prepare shows an address only for rows below it.
int TfmPolozka::kind() const
{
    const LoaderState& s = m_main.state();
    const int a = s.t.row(m_row).Adresa;
    return a > LocalAddress ? 0 : s.t.device(a).Druh;
}

// Uses the same address limit as kind(): above LocalAddress an empty version is passed instead of
// reading the device table.
QString TfmPolozka::variant() const
{
    const LoaderState& s = m_main.state();
    const int a = s.t.row(m_row).Adresa;
    return AnnouncerVariant(a <= LocalAddress ? s.t.device(a).Verze : QString());
}

void TfmPolozka::showPaths()
{
    for (int i = 0; i < 3; ++i) {
        m_files[i]->setText(path(i));
        m_files[i]->setToolTip(path(i));
    }
}

void TfmPolozka::prepare(int row)
{
    // Has to come first, since path(), kind() and variant() all work on m_row.
    m_row = row;
    LoaderState& s = m_main.state();
    TPolozka& p = s.t.row(row);
    QString name = ShownName(p, s.zeb);
    if (p.Typ == QLatin1String("KZ 200"))
        name += QStringLiteral(" (") + variant() + QLatin1Char(')');
    m_device->setText(name);
    m_address->setText(p.Adresa < LocalAddress ? AddressHex(p.Adresa) : NoFile);
    // The placeholder for a missing file is turned into an empty path in the row itself. Otherwise
    // the file dialog would take it for a current file and look for its folder.
    for (int i = 0; i < 3; ++i)
        if (path(i) == NoFile)
            path(i).clear();
    showPaths();
    const int k = kind();
    // A kind that does not take a file only has its controls disabled; a path already in the row
    // stays there and is still shown.
    const bool config = KindTakesConfig(k, true), data = KindTakesData(k), program = KindTakesProgram(k);
    for (auto* w : {static_cast<QWidget*>(m_files[0]), static_cast<QWidget*>(m_buttons[0]), static_cast<QWidget*>(m_clear[0])})
        w->setEnabled(config);
    for (auto* w : {static_cast<QWidget*>(m_files[1]), static_cast<QWidget*>(m_buttons[1]), static_cast<QWidget*>(m_clear[1])})
        w->setEnabled(data);
    for (auto* w : {static_cast<QWidget*>(m_files[2]), static_cast<QWidget*>(m_buttons[2]), static_cast<QWidget*>(m_clear[2])})
        w->setEnabled(program);
}

void TfmPolozka::Edit(int row)
{
    prepare(row);
    exec();
}

void TfmPolozka::chooseConfig()
{
    const QString f = m_choose(QStringLiteral("Konfigurace"), QStringLiteral("ZPC soubory|*.zpc") + AllFiles, path(0));
    if (!f.isEmpty()) {
        path(0) = f;
        showPaths();
    }
}

void TfmPolozka::chooseData()
{
    // Kinds that take a data set are offered *.zpd and *.zpf, the others *.hex. The filter only
    // narrows the list, as all files can be picked too.
    const QString filter = KindTakesDataSet(kind()) ? QStringLiteral("ZPD(ZPF) soubory|*.zpd;*.zpf") + AllFiles
                                                    : QStringLiteral("IntelHEX|*.hex") + AllFiles;
    const QString f = m_choose(QStringLiteral("Data"), filter, path(1));
    if (!f.isEmpty()) {
        path(1) = f;
        showPaths();
    }
}

void TfmPolozka::chooseProgram()
{
    const bool announcer = kind() == KindAnnouncer;
    const QString title = announcer ? QStringLiteral("Program (") + variant() + QLatin1Char(')') : QStringLiteral("Program");
    // Goes round again only when the user answers a refused file with Retry. A cancelled file
    // dialog, a cancelled refusal and an accepted file each leave the loop, and only the last one
    // changes the path.
    for (;;) {
        const QString f = m_choose(title, QStringLiteral("IntelHEX|*.hex") + AllFiles, path(2));
        if (f.isEmpty())
            return;
        if (announcer) {
            QFile file(f);
            // Holds at most 256 bytes of the first line, without its line end. It stays empty when
            // the file cannot be opened, and the check below then judges that empty line.
            QByteArray first;
            if (file.open(QIODevice::ReadOnly))
                first = file.readLine(256).trimmed();
            const LoaderState& s = m_main.state();
            const QString verze = s.t.device(s.t.row(m_row).Adresa).Verze;
            // An empty answer means the program fits the device's version; otherwise the text is
            // the message shown to the user.
            const QString refusal = AnnouncerProgramMismatch(verze, first);
            if (!refusal.isEmpty()) {
                if (m_main.asker().ask(refusal.toStdString(), kezo::Buttons::RetryCancel, kezo::Severity::Error)
                    == kezo::Reply::Retry)
                    continue;
                return;
            }
        }
        path(2) = f;
        showPaths();
        return;
    }
}
