#pragma once
// The file commands of gKEZO0's text editors: "Uložit jako", "Načíst" and "Přidat" (record, text and exchange
// files, panel images, ZPF/ZPD names) and the destination editor's menu "Ekvivalenty". The dialogs can be replaced
// (tests); everything else runs through outer/core.
#include "common/core/outerimage.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TFormMAIN;

namespace kezo::outer {

class TFormEdText;

class EditorFileCommands : public QObject {
public:
    EditorFileCommands(TFormMAIN& main, TFormEdText& editor, OuterImportEditors& editors);

    // The file dialog: `save` or open, the title, the filters ("text (*.ext)"), the index to start at (1-based);
    // gives the chosen file and filter index, false when cancelled.
    using FileDialog =
        std::function<bool(bool save, const QString& title, const QStringList& filters, QString& file, int& filter)>;
    void setFileDialog(FileDialog d) { m_dialog = std::move(d); }

    void MenuUlozJakoClick();
    void MenuCTIClick(bool append);
    void MenuNactiEKVIClick();
    // True when the equivalents were written.
    bool MenuZapisEKVIClick();

    // The filters of the kind's dialogs.
    QStringList exportFilters() const;
    QStringList importFilters() const;

    QString FileName;
    QString EquivalentsFile;
    QString EquivalentsFolder;

private:
    bool choose(bool save, const QString& title, const QStringList& filters, QString& file, int& filter);
    void storeIfNeeded(bool equivalentsOnly);
    void finalSteps();

    TFormMAIN& m_main;
    TFormEdText& m_editor;
    OuterImportEditors& m_editors;
    FileDialog m_dialog;
    int m_importFilter = 1;
};

} // namespace kezo::outer
