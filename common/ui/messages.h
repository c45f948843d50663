#pragma once
// Message boxes captioned with the program's title, showing plain text (names and paths are never markup).
#include "common/core/asker.h"

#include <QString>
#include <functional>

class QWidget;

namespace kezo {

class MessageBoxAsker : public Asker {
public:
    // `caption` is the program's title ("dKEZO", "gKEZO1", ...); `parent` may be null.
    explicit MessageBoxAsker(QString caption, QWidget* parent = nullptr);
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override;
    OverwriteReply askOverwrite(std::string_view text) override;

    // The five-answer overwrite dialog is provided by the panel editors; until one is set a Yes/No/Cancel
    // box stands in for it.
    using OverwriteDialog = std::function<OverwriteReply(QWidget* parent, const QString& caption, const QString& text)>;
    void setOverwriteDialog(OverwriteDialog dialog) { m_overwrite = std::move(dialog); }

    void setParent(QWidget* parent) { m_parent = parent; }
    const QString& caption() const { return m_caption; }

private:
    QString m_caption;
    QWidget* m_parent;
    OverwriteDialog m_overwrite;
};

// Width a window needs so that a window manager's title bar (icon, three buttons) shows `title` whole.
int windowWidthForTitle(const QString& title);
// Makes the window that wide whenever it is shown or retitled (it may still be made narrower).
void fitTitle(QWidget& window);

// One-off message box with the given caption.
Reply showMessage(QWidget* parent, const QString& caption, std::string_view utf8Text,
                  Buttons buttons = Buttons::Ok, Severity severity = Severity::Information);

} // namespace kezo
