#pragma once
// Random numbers and random panel code for the renderers' robustness tests (run under the sanitizers).
#include <cstdint>
#include <random>
#include <span>
#include <string>

namespace kezo::test {

class RandomPanelCode {
public:
    explicit RandomPanelCode(uint32_t seed) : m_rng(seed) {}

    int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    uint8_t byte() { return uint8_t(num(0, 255)); }

    // Up to `maxLength` pieces: random bytes, bytes of `interesting`, ESC with a letter of `letters` (followed by a
    // value byte unless 1 in `valueOdds` + 1 times), or "A"/"W".
    std::string text(std::span<const uint8_t> interesting, std::span<const uint8_t> letters, int maxLength,
                     int valueOdds)
    {
        std::string s;
        const int n = num(0, maxLength);
        for (int i = 0; i < n; ++i) {
            switch (num(0, 4)) {
            case 0: s += char(byte()); break;
            case 1: s += char(interesting[size_t(num(0, int(interesting.size()) - 1))]); break;
            case 2:
                s += '\x1b';
                s += char(letters[size_t(num(0, int(letters.size()) - 1))]);
                if (num(0, valueOdds))
                    s += char(byte());
                break;
            default: s += char(num(0, 1) ? 'A' : 'W'); break;
            }
        }
        return s;
    }

private:
    std::mt19937 m_rng;
};

} // namespace kezo::test
