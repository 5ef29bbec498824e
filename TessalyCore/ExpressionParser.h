#pragma once

#include "MathText.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tessaly {

// Recursive-descent reader of one arithmetic expression, evaluating as it
// reads. Internal to MathEvaluator; it reports the first failure by throwing
// ExpressionParser::Error, whose message the evaluator turns into a result.
class ExpressionParser {
public:
    struct Error {
        QString message;
    };

    // Nesting beyond this ("(", unary minus, "^", "sqrt(") is refused: a line
    // of thousands of parentheses, say from a file someone else wrote, must
    // give an error and not exhaust the stack.
    static constexpr int maximumDepth = 256;

    // With no variables no name resolves, constants included.
    ExpressionParser(QStringView text, const QHash<QString, double> *variables);

    // Reads one expression, which must consume the whole text.
    double parseAll();

private:
    friend class DepthGuard;

    double parseExpression();
    double parseTerm();
    double parsePower();
    double parsePrimary();
    double parseIdentifier();
    double parseTicker();
    double parseNumber();

    void skipWhitespace();
    bool atEnd() const { return m_position >= m_text.size(); }
    // First scalar of the character at the current position.
    char32_t peek() const { return m_text.scalarAt(m_position); }
    void advance() { m_position = m_text.characterEnd(m_position); }
    std::optional<double> lookUp(QStringView name) const;

    [[noreturn]] static void fail(const QString &message);

    MathText m_text;
    qsizetype m_position = 0;
    const QHash<QString, double> *m_variables;
    int m_depth = 0;
};

} // namespace tessaly
