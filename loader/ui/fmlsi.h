#pragma once
// The memory-card window: polls the on-board computer once a second for its card, lists the card's root
// directory and copies the chosen files into a folder on the PC.
#include "loader/core/card.h"

#include <QDialog>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
namespace kezo::loader { class DeviceLink; }

class TfmLSI : public QDialog, public kezo::loader::CardHost {
    Q_OBJECT
public:
    explicit TfmLSI(kezo::loader::DeviceLink& link, QWidget* parent = nullptr);

    // The folder the files go into; empty: nothing is copied. By default the folder dialog.
    std::function<QString()> chooseFolder;
    // Tests shorten the waits that keep the windows alive.
    void setDelayScale(double scale) { m_delayScale = scale; }

    void Timer1Timer();
    void buCteniClick();

    QTimer* timer() const { return m_timer; }
    QTreeWidget* cardList() const { return m_list; }
    const std::vector<kezo::loader::CardEntry>& entries() const { return m_entries; }
    bool RefreshDirectory = true;
    bool CardEmpty = false;

    // CardHost
    void delay(int ms) override;
    void pump() override;
    void beep() override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void fillList();
    void setStatus(const QString& text);

    kezo::loader::DeviceLink& m_link;
    kezo::loader::CardReader m_reader;
    std::vector<kezo::loader::CardEntry> m_entries;
    QTimer* m_timer = nullptr;
    QTreeWidget* m_list = nullptr;
    QFrame* m_shape = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_write = nullptr;
    QPushButton* m_format = nullptr;
    double m_delayScale = 1.0;
    bool m_copying = false;
};
