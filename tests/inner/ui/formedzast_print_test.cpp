#include "common/ui/formtisk.h"
#include "inner/ui/formedzast.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

namespace {

struct NamedHost : StandaloneEditorHost {
    using StandaloneEditorHost::StandaloneEditorHost;
    std::string fileName() const override { return "panel.hex"; }
};

struct StopPrint : testing::Test {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable();
        for (int c = 32; c < 256; ++c)
            d->Fonts[3][size_t(c)].reset(3, 7);
        return d;
    }();
    NamedHost host{db->ZASTAVKY, ItemKind::Stops};
    test::ScriptedAsker asker;
    std::unique_ptr<TFormEdZAST> form = std::make_unique<TFormEdZAST>(*db, host, asker);
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("stops.pdf"));
    int asked = 0;

    void SetUp() override
    {
        form->setPdfFileNameAsker([this](QWidget*) {
            ++asked;
            return pdf;
        });
    }
    // Prints with the dialog's PDF entry, the range typed into od/do (nothing typed: vše) or cancelled.
    void print(const QString& from, const QString& to, bool cancel = false)
    {
        FormTISK& d = form->printDialog();
        QTimer::singleShot(0, [&d, from, to, cancel] {
            QTRY_VERIFY(d.isVisible());
            d.ComboBox1->setCurrentIndex(d.ComboBox1->count() - 1);
            emit d.ComboBox1->activated(d.ComboBox1->count() - 1);
            QTest::keyClicks(d.EditOD, from);
            QTest::keyClicks(d.EditDO, to);
            (cancel ? d.ButtonZRUS : d.ButtonTISK)->click();
        });
        form->MenuTiskClick();
    }
};

} // namespace

TEST_F(StopPrint, EmptyListOrCancelPrintsNothing)
{
    form->MenuTiskClick(); // no dialog comes up: the call returns
    db->ZASTAVKY.insert("0001", "A\r");
    print({}, {}, true);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(StopPrint, RangeOfStopsToPdf)
{
    for (const char* key : {"0001", "0005", "0007", "XXXX"})
        db->ZASTAVKY.insert(key, "AB\r");
    struct Case {
        const char* from;
        const char* to;
        std::vector<const char*> in, out;
    } cases[] = {
        {"", "", {"0001", "0005", "0007", "XXXX"}, {}},
        {"5", "5", {"0005"}, {"0001", "0007", "XXXX"}},
        {"6", "", {"0007", "XXXX"}, {"0001", "0005"}},
        {"7", "2", {}, {"0001", "0005", "0007", "XXXX"}},
    };
    for (const Case& c : cases) {
        QFile::remove(pdf);
        print(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        ASSERT_TRUE(QFile::exists(pdf)) << c.from;
        const auto content = test::readPdf(pdf);
        if (!content.available)
            GTEST_SKIP() << "poppler-utils not installed";
        EXPECT_EQ(content.pages, 1);
        ASSERT_FALSE(content.pageTexts.empty());
        const QString text = content.pageTexts[0].simplified();
        EXPECT_TRUE(text.contains(QString::fromUtf8("[zastávky] panel.hex"))) << text.toStdString();
        for (const char* k : c.in)
            EXPECT_TRUE(text.contains(QLatin1String(k))) << c.from << "-" << c.to << " " << k;
        for (const char* k : c.out)
            EXPECT_FALSE(text.contains(QLatin1String(k))) << c.from << "-" << c.to << " " << k;
    }
}
