/*
 * Translates conditions on weekdays, holidays, dates and times from text to a postfix byte code
 * and back. The compiler works by recursive descent: expression handles OR, term handles AND, and
 * factor handles NOT, parentheses, references and comparisons, with each operator written after
 * its operands. These methods share the read position, the code written so far and the first
 * error, all of which compile resets at its start. conditionCodeToText rebuilds the text with a
 * stack of fragments, and there empty code reads as TRUE.
 */
#include "dbmanager/core/condition.h"

#include "dbmanager/core/conditionstrings.h"

#include <array>
#include <vector>

namespace kezo::dkezo {

namespace {

// Keyword index = the byte written for a weekday or holiday.
constexpr std::array<std::string_view, 11> kKeywords = {"NE", "PO", "UT", "ST", "CT", "PA", "SO", "SV", "OR", "AND",
                                                         "NOT"};
// Indexes 0 to 7 may stand as operands; the words after them are operators, which operand and the
// conversion to text refuse as a day.
constexpr int kLastDayKeyword = 7;

// February always allows 29, whatever the year.
constexpr std::array<unsigned, 12> kMonthLength = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The low four bits tell the element, 0 to 9. The three high values are flags combined with a
// comparison to tell what follows it: 0x82 is "<" with a day and a month. A comparison without a
// flag is followed by a keyword index.
enum : uint8_t {
    ccEq = 0,
    ccNe = 1,
    ccLt = 2,
    ccGt = 3,
    ccLe = 4,
    ccGe = 5,
    ccAnd = 6,
    ccOr = 7,
    ccNot = 8,
    ccCall = 9,
    ccDateYear = 0x20,
    ccTime = 0x40,
    ccDate = 0x80,
};

// Indexed by the codes ccEq to ccGe, so both must keep the same order.
constexpr std::array<std::string_view, 6> kSigns = {"=", "#", "<", ">", "<=", ">="};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares exactly, so the word must already be in upper case, as readWord delivers it.
int keywordIndex(const std::string& upper)
{
    for (size_t i = 0; i < kKeywords.size(); ++i)
        if (kKeywords[i] == upper)
            return int(i);
    return -1;
}

bool dateValid(unsigned day, unsigned month)
{
    // The month is tested before it is used as an index. 29.2 passes, 30.2 and 31.4 do not.
    return month >= 1 && month <= 12 && day >= 1 && day <= kMonthLength[month - 1];
}

} // namespace

// ---- Compiler ----------------------------------------------------------------------------------------------------

CompiledCondition ConditionCompiler::compile(int number, std::string_view text)
{
    m_text = text;
    m_pos = 0;
    m_code.clear();
    m_lastNot = std::string::npos;
    m_error = cdOk;
    m_number = number;

    size_t first = text.find_first_not_of(' ');
    if (first != std::string_view::npos) {
        std::string_view trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
        std::string upper(trimmed);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        // TRUE counts only as the whole text, in upper or lower case and with blanks around it.
        // Inside an expression, as in "TRUE AND PO", it is no keyword and ends in a syntax error.
        if (upper == "TRUE")
            return {};
    }

    skipBlanks();
    if (m_pos >= m_text.size())
        fail(cdSyntax);
    else if (expression()) {
        // A complete expression must use up the text: in "PO UT" the parser stops before UT, which
        // is a syntax error.
        skipBlanks();
        if (m_pos < m_text.size())
            fail(cdSyntax);
    }
    if (m_error != cdOk)
        return {m_error, {}};
    return {cdOk, m_code};
}

void ConditionCompiler::skipBlanks()
{
    while (m_pos < m_text.size() && m_text[m_pos] == ' ')
        ++m_pos;
}

std::string ConditionCompiler::readWord()
{
    std::string word;
    // "$" counts as part of a word, so a blank or "(" must separate NOT, AND or OR from a
    // following reference.
    while (m_pos < m_text.size() && (isLetter(m_text[m_pos]) || m_text[m_pos] == '$')) {
        char c = m_text[m_pos++];
        word += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    return word;
}

bool ConditionCompiler::readNumber(unsigned& value)
{
    value = 0;
    size_t start = m_pos;
    while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
        // Saturates: any value this large is out of every range anyway.
        if (value < 1000000)
            value = value * 10 + unsigned(m_text[m_pos] - '0');
        ++m_pos;
    }
    return m_pos > start;
}

bool ConditionCompiler::fail(uint8_t error)
{
    // The first error is kept, so a later one does not hide the cause. The result is false so that
    // callers can return it directly.
    if (m_error == cdOk)
        m_error = error;
    return false;
}

bool ConditionCompiler::append(uint8_t byte)
{
    // Tested before the byte is added, so the code never grows beyond kMaxConditionCode.
    if (m_code.size() >= kMaxConditionCode)
        return fail(cdTooLong);
    m_code.push_back(char(byte));
    // Once another byte follows, a NOT is no longer the last element and must not be cancelled;
    // applyNot sets the mark again after its own append.
    m_lastNot = std::string::npos;
    return true;
}

bool ConditionCompiler::expression()
{
    if (!term())
        return false;
    for (;;) {
        skipBlanks();
        if (peek() != 'O' && peek() != 'o')
            return true;
        if (readWord() != "OR")
            return fail(cdSyntax);
        // Writing OR after each right operand groups from the left: "PO OR UT OR ST" gives the
        // bytes 0 1, 0 2, 7, 0 3, 7.
        if (!term() || !append(ccOr))
            return false;
    }
}

bool ConditionCompiler::term()
{
    if (!factor())
        return false;
    for (;;) {
        skipBlanks();
        if (peek() != 'A' && peek() != 'a')
            return true;
        if (readWord() != "AND")
            return fail(cdSyntax);
        if (!factor() || !append(ccAnd))
            return false;
    }
}

bool ConditionCompiler::factor()
{
    skipBlanks();
    switch (peek()) {
    case '$': {
        ++m_pos;
        unsigned referenced = 0;
        if (!readNumber(referenced))
            return fail(cdSyntax);
        // Conditions up to kLastOCondition may refer to others but not be referred to; those above
        // it the other way round. A reference therefore never leads to a further one, and no cycle
        // can arise.
        if (m_number > kLastOCondition)
            return fail(cdInvalidCall);
        if (referenced <= unsigned(kLastOCondition))
            return fail(cdInvalid);
        // The range is tested first, so m_exists is asked only about numbers within it. Without an
        // m_exists function the reference counts as missing.
        if (referenced > unsigned(kMaxConditionNumber) || !m_exists || !m_exists(int(referenced)))
            return fail(cdMissing);
        return append(ccCall) && append(uint8_t(referenced));
    }
    case '(':
        ++m_pos;
        if (!expression())
            return false;
        skipBlanks();
        if (peek() != ')')
            return fail(cdSyntax);
        ++m_pos;
        return true;
    // "<>" produces the same byte as "#", so after conversion back to text it reads "#".
    case '<': {
        ++m_pos;
        uint8_t cmp = ccLt;
        if (peek() == '=') {
            cmp = ccLe;
            ++m_pos;
        } else if (peek() == '>') {
            cmp = ccNe;
            ++m_pos;
        }
        return append(cmp) && operand();
    }
    case '>': {
        ++m_pos;
        uint8_t cmp = ccGt;
        if (peek() == '=') {
            cmp = ccGe;
            ++m_pos;
        }
        return append(cmp) && operand();
    }
    case '=':
        ++m_pos;
        return append(ccEq) && operand();
    case '#':
        ++m_pos;
        return append(ccNe) && operand();
    case 'N':
    case 'n': {
        size_t start = m_pos;
        std::string word = readWord();
        // NOT takes a single factor and so binds more strongly than AND: "NOT PO AND UT" negates
        // only PO.
        if (word == "NOT")
            return factor() && applyNot();
        if (word == "NE") {
            // NE is a day, not an operator: the position goes back so that operand reads the word
            // itself, with "=" implied as for the other days.
            m_pos = start;
            return append(ccEq) && operand();
        }
        return fail(cdSyntax);
    }
    default:
        return append(ccEq) && operand();
    }
}

bool ConditionCompiler::operand()
{
    // The comparison byte was appended just before; the operand's flag is combined into it.
    const size_t cmpPos = m_code.size() - 1;
    skipBlanks();
    char c = peek();
    if (isLetter(c) || c == '$') {
        int index = keywordIndex(readWord());
        uint8_t cmp = uint8_t(m_code[cmpPos]) & 0x0F;
        // Days can only be equal or different, so "<PO" is a syntax error.
        if (index < 0 || index > kLastDayKeyword || (cmp != ccEq && cmp != ccNe))
            return fail(cdSyntax);
        return append(uint8_t(index));
    }
    unsigned a = 0;
    if (!readNumber(a))
        return fail(cdSyntax);
    if (peek() == '.') {
        ++m_pos;
        unsigned month = 0;
        if (a < 1 || !readNumber(month) || !dateValid(a, month))
            return fail(cdSyntax);
        // A second dot makes the year compulsory: "5.3.24" is accepted, "5.3." is not.
        if (peek() == '.') {
            ++m_pos;
            unsigned year = 0;
            if (!readNumber(year) || year > 99)
                return fail(cdSyntax);
            m_code[cmpPos] = char(uint8_t(m_code[cmpPos]) | ccDateYear);
            return append(uint8_t(a)) && append(uint8_t(month)) && append(uint8_t(year));
        }
        // For "<5.3" the byte 0x02 already written becomes 0x82, and 5 and 3 follow it.
        m_code[cmpPos] = char(uint8_t(m_code[cmpPos]) | ccDate);
        return append(uint8_t(a)) && append(uint8_t(month));
    }
    if (peek() == ':') {
        ++m_pos;
        unsigned minute = 0;
        if (a > 23 || !readNumber(minute) || minute > 59)
            return fail(cdSyntax);
        m_code[cmpPos] = char(uint8_t(m_code[cmpPos]) | ccTime);
        // The minute goes before the hour: "<=12:30" becomes 0x44, 30, 12. The conversion to text
        // relies on this order.
        return append(uint8_t(minute)) && append(uint8_t(a));
    }
    return fail(cdSyntax);
}

// The last byte alone cannot tell whether the code ends with NOT: ccNot is 8, and so is the month
// of "1.8". Hence the position remembered in m_lastNot.
bool ConditionCompiler::applyNot()
{
    // A double negation cancels. The code never holds two NOT elements in a row, so once one is removed the
    // code no longer ends with a NOT element.
    if (m_lastNot != std::string::npos && m_lastNot + 1 == m_code.size()) {
        m_code.pop_back();
        m_lastNot = std::string::npos;
        return true;
    }
    if (!append(ccNot))
        return false;
    // Must come after append, which clears the mark.
    m_lastNot = m_code.size() - 1;
    return true;
}

// ---- Conversion back to text -------------------------------------------------------------------------------------

namespace {

// For operands, the kind names the outermost operator of the text, which decides about parentheses
// when it is joined to another.
enum class EntryKind { Simple = 1, And = 2, Or = 3, Operator = 4 };

struct Entry {
    std::string text;
    EntryKind kind;
};

std::string twoDigits(unsigned v)
{
    // Holds for values up to 99; the callers check their bytes before they come here.
    return {char('0' + v / 10), char('0' + v % 10)};
}

} // namespace

ConditionText conditionCodeToText(int number, std::string_view code)
{
    if (code.empty())
        return {cdOk, "TRUE"};

    auto byte = [&](size_t i) { return unsigned(uint8_t(code[i])); };

    // First pass: every element becomes an entry. One entry per element at most, so no code, however long, runs
    // out of entries.
    std::vector<Entry> elements;
    elements.reserve(code.size());
    for (size_t i = 0; i < code.size();) {
        unsigned first = byte(i);
        unsigned low = first & 0x0F;
        if (elements.size() >= code.size())
            return {cdStackOverflow, {}}; // guard only
        if (low <= ccGe) {
            std::string sign(kSigns[low]);
            switch (first & 0xF0) {
            case ccDateYear:
                // The length is tested first, so an element cut off at the end of the code is
                // refused before its missing bytes are read.
                if (i + 4 > code.size() || !dateValid(byte(i + 1), byte(i + 2)) || byte(i + 3) > 99)
                    return {cdIncorrectCode, {}};
                elements.push_back({sign + twoDigits(byte(i + 1)) + "." + twoDigits(byte(i + 2)) + "." +
                                        twoDigits(byte(i + 3)),
                                    EntryKind::Simple});
                i += 4;
                break;
            case ccTime:
                if (i + 3 > code.size() || byte(i + 1) > 59 || byte(i + 2) > 23)
                    return {cdIncorrectCode, {}};
                elements.push_back({sign + twoDigits(byte(i + 2)) + ":" + twoDigits(byte(i + 1)), EntryKind::Simple});
                i += 3;
                break;
            case ccDate:
                if (i + 3 > code.size() || !dateValid(byte(i + 1), byte(i + 2)))
                    return {cdIncorrectCode, {}};
                elements.push_back({sign + twoDigits(byte(i + 1)) + "." + twoDigits(byte(i + 2)), EntryKind::Simple});
                i += 3;
                break;
            default:
                if (i + 2 > code.size() || low > ccNe || byte(i + 1) > unsigned(kLastDayKeyword))
                    return {cdIncorrectCode, {}};
                elements.push_back({sign + std::string(kKeywords[byte(i + 1)]), EntryKind::Simple});
                i += 2;
                break;
            }
        } else if (low == ccAnd || low == ccOr || low == ccNot) {
            elements.push_back({low == ccAnd ? "AND" : low == ccOr ? "OR" : "NOT", EntryKind::Operator});
            i += 1;
        } else if (low == ccCall) {
            if (i + 2 > code.size())
                return {cdIncorrectCode, {}};
            // The same number rules as in factor, but whether the condition called exists is not
            // checked here.
            if (byte(i + 1) <= unsigned(kLastOCondition))
                return {cdInvalid, {}};
            if (number > kLastOCondition)
                return {cdInvalidCall, {}};
            elements.push_back({"$" + std::to_string(byte(i + 1)), EntryKind::Simple});
            i += 2;
        } else {
            return {cdIncorrectCode, {}};
        }
    }

    // Second pass: operators take their operands off the stack. An operator without its operands, wherever it
    // stands, is incorrect code.
    std::vector<Entry> stack;
    stack.reserve(elements.size());
    for (Entry& e : elements) {
        if (e.kind != EntryKind::Operator) {
            stack.push_back(std::move(e));
            continue;
        }
        if (e.text == "NOT") {
            if (stack.empty())
                return {cdIncorrectCode, {}};
            // The parentheses keep NOT applied to the whole operand, and the result counts as
            // Simple because it needs no further ones.
            stack.back() = {"NOT(" + stack.back().text + ")", EntryKind::Simple};
            continue;
        }
        if (stack.size() < 2)
            return {cdIncorrectCode, {}};
        // Operands were pushed in text order, so the right one is on top; the left one stays on
        // the stack and is overwritten with the joined text.
        Entry right = std::move(stack.back());
        stack.pop_back();
        Entry& left = stack.back();
        const bool isAnd = e.text == "AND";
        // Operators group from the left: a compound right operand keeps its parentheses so that the text compiles
        // to the same code. A left operand of the other operator is put in parentheses too (for OR only for the
        // reader: AND binds more strongly).
        const EntryKind other = isAnd ? EntryKind::Or : EntryKind::And;
        std::string l = (left.kind == other) ? "(" + left.text + ")" : left.text;
        std::string r = (right.kind == EntryKind::And || right.kind == EntryKind::Or) ? "(" + right.text + ")"
                                                                                     : right.text;
        // "PO OR UT AND ST" comes back as "=PO OR (=UT AND =ST)", which compiles to the same
        // bytes.
        left = {l + (isAnd ? " AND " : " OR ") + r, isAnd ? EntryKind::And : EntryKind::Or};
    }
    // Comparisons without an operator to join them are refused here: the bytes 0 1 0 2 leave two
    // entries.
    if (stack.size() != 1)
        return {cdIncorrectCode, {}};
    return {cdOk, std::move(stack.front().text)};
}

const std::string& conditionErrorText(int error)
{
    switch (error) {
    case cdOk:
    case cdSyntax:
    case cdMissing:
    case cdInvalid:
    case cdInvalidCall:
    case cdTooLong:
    case cdIncorrectCode:
    case cdStackOverflow:
        // The error value is the offset from the first error text; values not listed above share
        // the text at offset 99.
        return cdText(kConditionErrorTexts + error);
    default:
        return cdText(kConditionErrorTexts + 99);
    }
}

} // namespace kezo::dkezo
