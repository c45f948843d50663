#pragma once
// The loader's small windows that the link operations drive: message boxes with their captions, the wait
// window `TfmInfo`, the progress window `TfmProgress`, the database choice `TfmSeznam` and the restart choice
// `TfmRestart`.
#include "loader/core/linkui.h"

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace kezo::loader {

// Message boxes captioned with the prompt's caption or, when it has none, the application title.
class WidgetPrompts : public Prompts {
public:
    explicit WidgetPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    Reply show(const Prompt& prompt) override;

private:
    QWidget* m_parent;
};

} // namespace kezo::loader

class TfmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfmInfo(QWidget* parent = nullptr);
    // Shows the text without waiting; a text with "test" also shows the Stop button.
    void SetInfoText(const QString& text);
    QLabel* label() const { return m_label; }
    QPushButton* stopButton() const { return m_stop; }

signals:
    void stopPressed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QLabel* m_label;
    QPushButton* m_stop;
};

class TfmProgress : public QDialog, public kezo::loader::Progress {
    Q_OBJECT
public:
    explicit TfmProgress(QWidget* parent = nullptr);
    void SetInfoText(const QString& text);
    // Shows the window again as it was (after a message box that it stepped aside for).
    void reappear();

    // Progress of the link operations.
    void setCaption(std::string_view caption) override;
    void setInfoText(std::string_view text) override;
    void setMaximum(int m) override;
    void setPosition(int p) override;
    void step() override;
    void close() override;
    void repaintDialogs() override;

    QLabel* label() const { return m_label; }
    QProgressBar* bar() const { return m_bar; }
    // The dialog repainted after an erase (the erasing dialog when open, else the loading dialog).
    void setDialogsToRepaint(QWidget* erasing, QWidget* loading)
    {
        m_erasing = erasing;
        m_loading = loading;
    }

private:
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    QWidget* m_erasing = nullptr;
    QWidget* m_loading = nullptr;
};

class TfmSeznam : public QDialog {
    Q_OBJECT
public:
    explicit TfmSeznam(QWidget* parent = nullptr);
    // Fills the list, shows the window modally: 1 "Přemazat", 2 "Přidat", 0 otherwise.
    int Choose(const std::vector<kezo::loader::DatabaseEntry>& entries);
    QPushButton* addButton() const { return m_add; }
    QListWidget* list() const { return m_list; }
    static QString lineOf(const kezo::loader::DatabaseEntry& e);

private:
    QListWidget* m_list;
    QPushButton* m_overwrite;
    QPushButton* m_add;
    QPushButton* m_cancel;
    int m_choice = 0;
};

class TfmRestart : public QDialog {
    Q_OBJECT
public:
    explicit TfmRestart(QWidget* parent = nullptr);
    // 0 warm start, 1 cold start, 2 restart.
    int itemIndex() const;
    void setItemIndex(int i);

private:
    QRadioButton* m_items[3];
};

namespace kezo::loader {

// The two choices through the windows above.
class DialogChoices : public Choices {
public:
    DialogChoices(TfmSeznam& seznam, TfmRestart& restart) : m_seznam(seznam), m_restart(restart) {}
    int chooseDatabase(std::string_view caption, const std::vector<DatabaseEntry>& entries,
                       bool appendEnabled) override;
    bool chooseRestart(std::string_view caption, int& choice) override;

private:
    TfmSeznam& m_seznam;
    TfmRestart& m_restart;
};

} // namespace kezo::loader
