#pragma once
// Answers the next print dialog once it shows: its PDF file entry, the range typed into od/do (nothing typed: "vše"),
// then "Tisknout" or "Zrušit".
#include "common/ui/formtisk.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kezo::test {

inline void answerPrintDialog(FormTISK& d, const QString& from, const QString& to, bool cancel)
{
    QTimer::singleShot(0, [&d, from, to, cancel] {
        QTRY_VERIFY(d.isVisible());
        d.ComboBox1->setCurrentIndex(d.ComboBox1->count() - 1);
        emit d.ComboBox1->activated(d.ComboBox1->count() - 1);
        QTest::keyClicks(d.EditOD, from);
        QTest::keyClicks(d.EditDO, to);
        (cancel ? d.ButtonZRUS : d.ButtonTISK)->click();
    });
}

} // namespace kezo::test
