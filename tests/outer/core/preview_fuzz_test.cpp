// Random panel code, windows, escape values, configurations and fonts through the preview's tick and the print
// rendering. Run again under AddressSanitizer and UBSan: nothing may read or write outside a plane or a buffer.
#include "outer/core/preview.h"

#include "support/randompanelcode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kezo;
using namespace kezo::outer;

namespace {

// Builds its inputs from the base class's draws, so one seed fixes the whole run. A draw added,
// dropped or moved shifts the inputs of the steps after it.
class Fuzzer : public kezo::test::RandomPanelCode {
public:
    explicit Fuzzer(uint32_t seed) : RandomPanelCode(seed) {}

    // Panel code biased towards control bytes, escapes and style codes.
    std::string text()
    {
        static const uint8_t interesting[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x1B, 0xB0, 0xBF, 0xC0, 0xDF, 0xE0, 0xEF, 'A', 'W'};
        static const uint8_t letters[] = {'a', 'b', 'c', 'd', 'h', 'i', 'l', 'n', 'o', 'p', 'r', 's',
                                          'v', 'w', 'x', 'z', 0x20, 0x2F, 0x30, 0x4F, 0x50, 0x5F, 'q'};
        return RandomPanelCode::text(interesting, letters, 80, 5);
    }

    void window(FieldWindow& w)
    {
        // About two in three edges fall in 0 to 40, near the plane's rows; the others take the
        // whole byte range. Edges are drawn independently, so a top below its bottom also turns
        // up.
        for (uint8_t& b : w)
            b = num(0, 2) ? uint8_t(num(0, 40)) : byte();
    }

    void config(TOuterPanelConfig& c)
    {
        c.DisplayType = uint8_t(num(0, 6));
        c.FwVersion = uint8_t(num(0, 7));
        c.PanelHeight = byte();
        // Half the lengths stay within 300, which puts some of them close to the 256 columns the
        // preview clamps to.
        c.PanelLength = uint16_t(num(0, 1) ? num(0, 300) : num(0, 65535));
        window(c.LineWindow);
        window(c.DestWindow);
        window(c.StopWindow);
        for (TFieldPreset* p : {&c.LinePreset, &c.DestPreset, &c.StopPreset})
            *p = TFieldPreset{byte(), byte(), byte(), byte()};
    }

    void fonts(FontSet& f)
    {
        for (int code : {int('A'), int('W'), 0x07, 0xF3})
            for (int font = 0; font < kFontCount; ++font) {
                Glyph g;
                auto& rec = g.record();
                for (uint8_t& b : rec)
                    b = byte();
                // Half the records get 0 to 32 in byte 1; the rest keep any byte value there.
                if (num(0, 1))
                    rec[1] = uint8_t(num(0, 32));
                f.setGlyph(font, code, g);
            }
    }

};

} // namespace

TEST(PreviewFuzz, RandomTextsWindowsAndConfigurationsStayInsideThePlanes)
{
    auto db = std::make_unique<PanelDatabase>();
    Fuzzer fz(20261217);
    fz.fonts(db->Fonts);
    for (int round = 0; round < 400; ++round) {
        // Drawn before the Preview is built, because a new preview already takes its field windows
        // from the configuration.
        fz.config(db->Config);
        Preview preview(*db);
        // The twelve steps share one preview, so a step starts from the states and planes the
        // earlier ones left.
        for (int step = 0; step < 12; ++step) {
            switch (fz.num(0, 6)) {
            case 0: preview.ShowLine(fz.text(), fz.num(-2, 4)); break;
            case 1: preview.ShowDestination(fz.text(), fz.num(-2, 4)); break;
            case 2: preview.ShowStop(fz.text(), fz.num(-2, 4)); break;
            case 3: preview.field(fz.num(1, 3)).EditorView = fz.num(0, 1); break;
            case 4: preview.ClearDestinationField(); break;
            case 5: { // what an editor may leave in a state
                // Written straight into the state, past the Show methods, so a tick can meet a
                // position before the text's start or beyond its end.
                TFieldState& f = preview.field(fz.num(1, 3));
                f.Position = fz.num(-5, 200);
                f.SecondLine = fz.num(-5, 200);
                f.Left = fz.byte();
                f.Right = fz.byte();
                f.Top = fz.byte();
                f.Bottom = fz.byte();
                f.Font = fz.byte();
                f.Shift = fz.byte();
                f.Spacing = fz.byte();
                break;
            }
            default: break;
            }
            // The tick gets its own display type and version, which may differ from the
            // configuration's. With zero ticks the print rendering runs straight after the change.
            for (int t = fz.num(0, 6); t > 0; --t)
                preview.Timer1Timer(uint8_t(fz.num(0, 6)), uint8_t(fz.num(0, 7)));
            DotPlane buffer;
            const std::string text = fz.text();
            switch (fz.num(0, 2)) {
            case 0: preview.RenderLineForPrint(text, fz.num(-1, 3), buffer); break;
            case 1: preview.RenderDestinationForPrint(text, fz.num(-1, 3), buffer); break;
            default: preview.RenderStopForPrint(text, fz.num(-1, 3), buffer); break;
            }
            // A print buffer holds dark and lit dots, so its ceiling is 1; the display plane may
            // also hold the no-field value.
            for (int r = 0; r < kPlaneRows; ++r)
                for (int c = 0; c < kPlaneColumns; ++c) {
                    ASSERT_LE(buffer.at(r, c), 1);
                    ASSERT_LE(preview.DisplayPlane.at(r, c), 2);
                }
        }
    }
}
