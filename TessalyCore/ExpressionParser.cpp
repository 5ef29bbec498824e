#include "ExpressionParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace tessaly {

namespace {

constexpr int maximumExactDigits = 15;

} // namespace

// Counts one level of nesting for as long as the nested part is being read.
class DepthGuard {
public:
    explicit DepthGuard(ExpressionParser &parser)
        : m_parser(parser)
    {
        if (++m_parser.m_depth > ExpressionParser::maximumDepth)
            ExpressionParser::fail(QStringLiteral("Expression nested too deeply"));
    }
    ~DepthGuard() { --m_parser.m_depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    ExpressionParser &m_parser;
};

ExpressionParser::ExpressionParser(QStringView text, const QHash<QString, double> *variables)
    : m_text(text)
    , m_variables(variables)
{
}

void ExpressionParser::fail(const QString &message)
{
    throw Error{message};
}

double ExpressionParser::parseAll()
{
    const double value = parseExpression();
    const QStringView rest = MathText::trimmed(m_text.text().sliced(m_position));
    if (!rest.isEmpty())
        fail(QStringLiteral("Unexpected: ") + rest.toString());
    return value;
}

void ExpressionParser::skipWhitespace()
{
    while (!atEnd() && MathText::isWhitespace(peek()))
        advance();
}

double ExpressionParser::parseExpression()
{
    double value = parseTerm();
    for (;;) {
        skipWhitespace();
        if (atEnd())
            return value;
        const char32_t op = peek();
        if (op != '+' && op != '-')
            return value;
        advance();
        const double right = parseTerm();
        value = op == '+' ? value + right : value - right;
    }
}

double ExpressionParser::parseTerm()
{
    double value = parsePower();
    for (;;) {
        skipWhitespace();
        if (atEnd())
            return value;
        const char32_t op = peek();
        const bool multiply = op == '*' || op == U'\u00D7';
        const bool divide = op == '/' || op == U'\u00F7';
        if (!multiply && !divide)
            return value;
        advance();
        const double right = parsePower();
        if (multiply) {
            value *= right;
        } else {
            if (right == 0) // either zero; a not-a-number divisor divides
                fail(QStringLiteral("Division by zero"));
            value /= right;
        }
    }
}

double ExpressionParser::parsePower()
{
    const double base = parsePrimary();
    skipWhitespace();
    if (atEnd() || peek() != '^')
        return base;
    advance();
    DepthGuard nested(*this);
    return std::pow(base, parsePower());
}

double ExpressionParser::parsePrimary()
{
    skipWhitespace();
    if (atEnd())
        fail(QStringLiteral("Unexpected end of expression"));
    const char32_t c = peek();
    if (c == '-') {
        advance();
        DepthGuard nested(*this);
        return -parsePrimary();
    }
    if (c == '(') {
        advance();
        DepthGuard nested(*this);
        const double value = parseExpression();
        skipWhitespace();
        if (atEnd() || peek() != ')')
            fail(QStringLiteral("Missing closing parenthesis"));
        advance();
        return value;
    }
    if (c == '_' || MathText::isLetter(c))
        return parseIdentifier();
    if (c == '$')
        return parseTicker();
    if (c == '.' || MathText::isNumeric(c))
        return parseNumber();
    const QStringView character = m_text.text().sliced(m_position, m_text.characterEnd(m_position) - m_position);
    fail(QStringLiteral("Unexpected character: ") + character.toString());
}

double ExpressionParser::parseIdentifier()
{
    const qsizetype start = m_position;
    while (!atEnd()) {
        const char32_t c = peek();
        if (c != '_' && !MathText::isLetter(c) && !MathText::isNumeric(c))
            break;
        advance();
    }
    const QStringView name = m_text.text().sliced(start, m_position - start);
    if (name == u"sqrt") {
        skipWhitespace();
        if (!atEnd() && peek() == '(') {
            advance();
            DepthGuard nested(*this);
            const double value = parseExpression();
            skipWhitespace();
            if (atEnd() || peek() != ')')
                fail(QStringLiteral("Missing closing parenthesis for sqrt"));
            advance();
            if (!(value >= 0))
                fail(QStringLiteral("Square root of negative number"));
            return std::sqrt(value);
        }
    }
    if (const auto value = lookUp(name))
        return *value;
    fail(QStringLiteral("Undefined variable: ") + name.toString());
}

double ExpressionParser::parseTicker()
{
    advance(); // "$"
    const qsizetype start = m_position;
    while (!atEnd()) {
        const char32_t c = peek();
        if (c != '.' && !MathText::isLetter(c) && !MathText::isNumeric(c))
            break;
        advance();
    }
    if (m_position == start)
        fail(QStringLiteral("Expected ticker after $"));
    // The variable name is the "$" and the ticker as written; lookUp lower-cases it.
    if (const auto value = lookUp(m_text.text().sliced(start - 1, m_position - start + 1)))
        return *value;
    fail(QStringLiteral("Price unavailable: $") + m_text.text().sliced(start, m_position - start).toString());
}

double ExpressionParser::parseNumber()
{
    const qsizetype start = m_position;
    bool seenPoint = false;
    bool ascii = true;
    // The digits as an integer and the count after the point, for the exact path below.
    quint64 mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    while (!atEnd()) {
        const char32_t c = peek();
        if (c == '.') {
            if (seenPoint)
                fail(QStringLiteral("Invalid number"));
            seenPoint = true;
        } else if (!MathText::isNumeric(c)) {
            break;
        } else if (c <= '9') {
            if (++digits <= maximumExactDigits)
                mantissa = mantissa * 10 + (c - '0');
            fractionDigits += seenPoint;
        }
        const qsizetype next = m_text.characterEnd(m_position);
        ascii = ascii && c < 0x80 && next == m_position + 1;
        m_position = next;
    }
    // Up to 15 digits the integer and the power of ten are exact doubles, so
    // one division gives the correctly rounded value, as strtod would.
    static constexpr double powersOfTen[maximumExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (ascii && digits > 0 && digits <= maximumExactDigits)
        return double(mantissa) / powersOfTen[fractionDigits];
    const QStringView run = m_text.text().sliced(start, m_position - start);
    // Only ASCII digits and one point convert, as the C library's strtod would
    // read them in the C locale; other scripts' digits, "½" or "." alone do not.
    if (ascii) {
        // Runs are short; a long one (thousands of digits) gets a heap copy.
        char small[64];
        std::string large;
        char *begin = small;
        if (run.size() > qsizetype(sizeof small)) {
            large.resize(size_t(run.size()));
            begin = large.data();
        }
        char *const end = std::transform(run.begin(), run.end(), begin, [](QChar c) { return char(c.unicode()); });
        double value = 0;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (stop == end && error == std::errc())
            return value;
        // Out of range the way strtod answers it: infinity for a run of
        // hundreds of digits, zero for a fraction too small for a double.
        if (stop == end && error == std::errc::result_out_of_range) {
            char *const wholeEnd = std::find(begin, end, '.');
            const bool wholePartZero = std::all_of(begin, wholeEnd, [](char c) { return c == '0'; });
            return wholePartZero ? 0.0 : HUGE_VAL;
        }
    }
    fail(QStringLiteral("Invalid number: ") + run.toString());
}

std::optional<double> ExpressionParser::lookUp(QStringView name) const
{
    if (!m_variables)
        return std::nullopt;
    bool lowerAscii = true;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z')) {
            lowerAscii = false;
            break;
        }
    }
    // The common name is plain lower-case ASCII: look it up without a copy.
    const QString key = lowerAscii ? QString::fromRawData(name.data(), name.size()) : name.toString().toLower();
    const auto variable = m_variables->constFind(key);
    if (variable != m_variables->cend())
        return *variable;
    // The constants of MathContext::constants(), compared directly: hashing
    // every name that is no variable would cost more than the rest of the lookup.
    if (key == u"pi")
        return std::numbers::pi;
    if (key == u"e")
        return std::numbers::e;
    return std::nullopt;
}

} // namespace tessaly
