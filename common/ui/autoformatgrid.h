#pragma once
// The autoformat page of the outer-family configuration and options dialogs: the one-row grid StringGridC (32
// rows) in GroupBoxAFC, the two-row grid StringGridD (16 rows) in GroupBoxAFD and their pop-up menu PopupMenuAF
// (load, save as, empty one or both). The grids hold digits only; the tables change when the dialog stores them.
#include "common/core/asker.h"
#include "common/core/autoformat.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QTableWidget;

namespace kezo {

// What differs between the dialogs that show the grids.
struct AutoformatGridProfile {
    int visibleRows = 9;     // grid rows shown at once; the rest scroll
    bool partFiles = true;   // .afc and .afd offered beside .afm
    bool imageHex = false;   // panel images offered by "Načíst" (needs setImageReader)
    bool imageBin = false;
};

// Texts from the program's string table.
struct AutoformatGridTexts {
    std::array<QString, 3> headings{QStringLiteral("  Font"), QStringLiteral("  Mezera"), QStringLiteral("  Posun")};
    QString captionAfc = QStringLiteral("  'jednořádkové'  ");
    QString captionAfd = QStringLiteral("  'dvouřádkové'  ");
    std::array<QString, 5> menu{QStringLiteral("&Načíst ..."), QStringLiteral("Uložit j&ako ..."),
                                QStringLiteral("Vymazat 'jednořádkové'"), QStringLiteral("Vymazat 'dvouřádkové'"),
                                QStringLiteral("Vymazat obojí")};
    QString fileKind = QStringLiteral("soubor autoformátu");
    QString imageKind = QStringLiteral("databáze panelu");
    QString invalid = QStringLiteral("Chybně vyplněná tabulka autoformátu");
    QString cannotOpen = QStringLiteral("Odepřen přístup k souboru $");
    QString overwrite = QStringLiteral("Soubor $ již existuje. |Přepsat ho?");
};

class AutoformatGrids : public QWidget {
    Q_OBJECT
public:
    AutoformatGrids(const AutoformatGridProfile& profile, const AutoformatGridTexts& texts, QWidget* parent = nullptr);

    // Filling from the tables (0xFF bytes give empty cells) and reading the cells back.
    void setTables(const TAutoformatTable& afc, const TAutoformatTable& afd);
    void setGrids(const AutoformatGrid& afc, const AutoformatGrid& afd);
    AutoformatGrid gridC() const;
    AutoformatGrid gridD() const;
    // The check of the dialogs' NASTAVIT over both grids.
    bool valid() const { return gridValid(gridC()) && gridValid(gridD()); }

    // --- hooks: the dialog's messages, the program's folder of files, the file dialogs (tests replace them) ---
    void setAsker(std::function<Asker&()> asker) { m_asker = std::move(asker); }
    void setFileDir(QString* dir) { m_fileDir = dir; }
    // Returns false when cancelled; the filter index is 1-based. The filters are in dialogFilters().
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }
    const QStringList& dialogFilters() const { return m_filters; }
    // Reads the autoformat sections of a panel image into the two tables (emptied first by the caller); false
    // when the image is refused (the reader has shown why).
    using ImageReader = std::function<bool(const QString& file, bool binary, TAutoformatTable& afc,
                                           TAutoformatTable& afd)>;
    void setImageReader(ImageReader r) { m_imageReader = std::move(r); }

    // --- PopupMenuAF ---
    void PopMenuAFNacistClick();
    void PopMenuAFUlozitJakoClick();
    void PopMenuAFVymazatAFCClick();
    void PopMenuAFVymazatAFDClick();
    void PopMenuAFVymazatVseClick();
    void PopupMenuAFPopup();

    QGroupBox* GroupBoxAFC;
    QGroupBox* GroupBoxAFD;
    QTableWidget* StringGridC;
    QTableWidget* StringGridD;
    QMenu* PopupMenuAF;
    QAction *PopMenuAFNacist, *PopMenuAFUlozitJako, *PopMenuAFVymazatAFC, *PopMenuAFVymazatAFD, *PopMenuAFVymazatVse;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableWidget* makeGrid(int rows, QGroupBox* box);
    void fitGrids();
    void showRows(QTableWidget* grid, const AutoformatGrid& rows);
    AutoformatGrid read(const QTableWidget* grid) const;
    void empty(QTableWidget* grid);
    void message(const QString& templ, const QString& file, Buttons buttons = Buttons::Ok);
    QString folder() const;

    AutoformatGridProfile m_profile;
    AutoformatGridTexts m_texts;
    std::function<Asker&()> m_asker;
    QString* m_fileDir = nullptr;
    QString m_ownDir;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    ImageReader m_imageReader;
    QStringList m_filters;
};

} // namespace kezo
