// Random panel code, windows, escape values, presets, fonts and box values through KEZ's renderer, paging and
// polling. Run again under AddressSanitizer and UBSan: nothing may read or write outside a buffer.
#include "simulator/core/simulation.h"

#include "support/randompanelcode.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::kez;

namespace {

// Feeds random data to PanelSimulation and checks that the dots it leaves are 0 or 1. Fonts are
// filled once; each round then rewrites the configuration and records of the same database and
// builds a new simulation on it. A step makes one random call or state change, runs up to six
// pairs of timer ticks and renders one more text into a separate buffer, with the simulation's
// state carried into the next step. The draws come from one fixed seed, so adding or moving a draw
// changes the input of everything after it.
class Fuzzer : public kezo::test::RandomPanelCode {
public:
    explicit Fuzzer(uint32_t seed) : RandomPanelCode(seed) {}

    std::string text()
    {
        static const uint8_t interesting[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x1B, 0xB0, 0xBF, 0xC0, 0xDF, 0xE0, 0xEF, 0xFF, 'A', 'W'};
        static const uint8_t letters[] = {'a', 'b', 'c', 'd', 'h', 'i', 'l', 'n', 'o', 'p', 'r', 's',
                                          'v', 'w', 'x', 'z', 0x20, 0x2F, 0x30, 0x4F, 0x50, 0x5F, 'q'};
        return RandomPanelCode::text(interesting, letters, 80, 5);
    }

    void config(TOuterPanelConfig& c)
    {
        c.DisplayType = uint8_t(num(0, 6));
        // About half of the panels stay within the 28 by 224 dots the database is built with; the
        // others can have a size of 0 or one far too large.
        c.PanelHeight = uint8_t(num(0, 1) ? num(1, 28) : byte());
        c.PanelLength = uint16_t(num(0, 1) ? num(1, 224) : num(0, 65535));
        // The four bytes are drawn apart, so a window can end before it starts or lie outside the
        // panel.
        for (FieldWindow* w : {&c.LineWindow, &c.DestWindow, &c.StopWindow})
            for (uint8_t& b : *w)
                b = num(0, 2) ? uint8_t(num(0, 40)) : byte();
        for (TFieldPreset* p : {&c.LinePreset, &c.DestPreset, &c.StopPreset})
            *p = TFieldPreset{byte(), byte(), byte(), byte()};
        for (uint8_t& f : c.IbisCommands.Flags)
            f = uint8_t(num(0, 1));
    }

    void fonts(FontSet& f)
    {
        for (int code : {int('A'), int('W'), 0x07, 0xF3, 0xFF})
            for (int font = 0; font < kFontCount; ++font) {
                Glyph g;
                // The first two bytes, the count of column bytes and the height, are random too
                // and need not agree: 7 column bytes do not divide into the 3-byte columns of a
                // 20-row glyph.
                for (uint8_t& b : g.record())
                    b = byte();
                if (num(0, 1))
                    g.record()[1] = uint8_t(num(0, 32));
                f.setGlyph(font, code, g);
            }
    }

    // Entries with random texts, and format strings with masks cut short.
    void records(PanelDatabase& db)
    {
        db.LINKY.clear();
        db.CILE.clear();
        db.ZASTAVKY.clear();
        for (int k = 0; k < 6; ++k) {
            db.LINKY.insert(itemKey(num(0, 20)), text());
            db.CILE.insert(itemKey(num(0, 20)), text());
            db.ZASTAVKY.insert(itemKey(num(0, 20)), text());
        }
        db.FormatStrings.Name = num(0, 1) ? "f" : "";
        for (std::string& s : db.FormatStrings.Strings) {
            s = text();
            // 0xFF parts the text from the mask. A full mask has four digits, as in 0111, so 0 to
            // 3 digits cut it short, and without any 0xFF the digits are plain text.
            if (num(0, 1))
                s += '\xff';
            for (int m = num(0, 5); m > 0; --m)
                s += char(num(0, 1) ? '1' : '0');
        }
        db.FileName = num(0, 1) ? "p.hex" : "";
    }
};

} // namespace

TEST(KezSimulationFuzz, RandomTextsWindowsAndValuesStayInsideTheBuffers)
{
    auto db = std::make_unique<PanelDatabase>(0, 5, 28, 224);
    Fuzzer fz(20261217);
    fz.fonts(db->Fonts);
    for (int round = 0; round < 300; ++round) {
        fz.config(db->Config);
        fz.records(*db);
        PanelSimulation sim(*db);
        sim.ApplyDisplayType();
        IbisValues boxes;
        for (int step = 0; step < 12; ++step) {
            switch (fz.num(0, 6)) {
            case 0: sim.SetLine(fz.text(), -1); break;
            case 1: sim.SetDestination(fz.text(), -1); break;
            case 2: sim.SetStop(fz.text(), fz.num(-1, 2)); break;
            case 3: sim.ConfigurationChanged(); break;
            case 4:
                for (int b = 0; b < kIbisBoxCount; ++b)
                    boxes.upDown(IbisBox(b), fz.num(0, 9999));
                break;
            case 5: { // what an editor may leave in a state
                // The state is written directly, past the Set calls, so negative positions and
                // reversed edges reach the next tick.
                TFieldState& f = sim.field(fz.num(1, 3));
                f.Pos = fz.num(-5, 200);
                f.CycleStart = fz.num(-5, 200);
                f.Left = fz.byte();
                f.Right = fz.byte();
                f.Top = fz.byte();
                f.Bottom = fz.byte();
                f.Font = fz.byte();
                f.Shift = fz.byte();
                f.Spacing = fz.byte();
                break;
            }
            default: sim.ShowLine(fz.num(-1, 12000)); break;
            }
            for (int t = fz.num(0, 6); t > 0; --t) {
                sim.Timer2Timer(boxes);
                sim.Timer1Timer();
            }
            DotBuffer buffer(kDotColumns);
            // Fields 0 and 4 lie just outside the 1 to 3 used above.
            sim.RenderTextForField(fz.text(), fz.num(0, 4), buffer, fz.num(-1, 3));
            for (int r = 0; r < kDotRows; ++r)
                for (int c = 0; c < kDotColumns; ++c) {
                    ASSERT_LE(buffer.at(r, c), 1);
                    ASSERT_LE(sim.ScreenDots.at(r, c), 1);
                }
        }
    }
}
