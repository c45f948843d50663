#include "outer/core/outermnemo.h"

#include "common/core/outertext.h"

namespace kezo::outer {

namespace {

class Printer {
public:
    void token(const std::string& t)
    {
        if (m_quote) {
            m_row += "' ";
            m_quote = false;
        } else {
            m_row += ' ';
        }
        m_row += t;
    }
    void character(char ch)
    {
        if (!m_quote) {
            m_row += " '";
            m_quote = true;
        }
        m_row += ch;
    }
    void endRow()
    {
        m_rows.push_back(m_row);
        m_row.clear();
    }
    std::vector<std::string> finish()
    {
        if (!m_row.empty())
            endRow();
        return std::move(m_rows);
    }

private:
    std::vector<std::string> m_rows;
    std::string m_row;
    bool m_quote = false;
};

} // namespace

std::vector<std::string> printMnemo(std::string_view code, const CodeMap& keys, bool destination)
{
    using namespace kezo::otext;
    Printer p;
    for (size_t i = 0; i < code.size(); ++i) {
        const auto b = uint8_t(code[i]);
        if (b == LF) {
            p.token("LF");
            p.endRow();
        } else if (b == VT) {
            p.token("VT");
        } else if (b == FF) {
            p.token("FF");
        } else if (b == CR) {
            p.token("CR");
            p.endRow();
            return p.finish();
        } else if (b == ESC) {
            if (i + 1 >= code.size())
                break;
            const auto cmd = uint8_t(code[++i]);
            if (cmd == 'a' || cmd == 'z' || cmd == 'd' || cmd == 'h' || cmd == 'l' || cmd == 'p' || cmd == 's') {
                if (i + 1 >= code.size())
                    break;
                const int v = uint8_t(code[++i]);
                const int offset = (cmd == 'a' || cmd == 'z') ? 16 : 15;
                p.token(std::string(1, char(cmd)) + std::to_string(v - offset));
            } else if (cmd == 'b' || cmd == 'c' || cmd == 'i' || cmd == 'n' || cmd == 'o' || cmd == 'r' ||
                       cmd == 'v' || cmd == 'x' || (destination && cmd == 'w')) {
                p.token(std::string(1, char(cmd)));
            } else if (cmd >= 32 && cmd <= 47) {
                p.token("m" + std::to_string(cmd - 32));
            } else if (cmd >= 48 && cmd <= 79) {
                p.token("y" + std::to_string(cmd - 48));
            } else if (cmd >= 80 && cmd <= 95) {
                p.token("f" + std::to_string(cmd - 80));
            }
        } else if (b == 0x27) {
            p.token("#39");
        } else if (b >= 0xB0 && b <= 0xBF) {
            p.token("m" + std::to_string(b - 0xB0));
        } else if (b >= 0xC0 && b <= 0xDF) {
            p.token("y" + std::to_string(b - 0xC0));
        } else if (b >= 0xE0 && b <= 0xEF) {
            p.token("f" + std::to_string(b - 0xE0));
        } else {
            const uint8_t ch = keyToAnsi(keys, b);
            if (ch == '@')
                p.token("#" + std::to_string(b));
            else
                p.character(char(ch));
        }
    }
    return p.finish();
}

std::string joinMnemoRows(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& r : rows)
        text += r;
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

} // namespace kezo::outer
