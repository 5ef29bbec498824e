#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// Evaluates math lines: arithmetic with variables, constants, stock prices
// ("$AAPL", read from the context) and a final unit conversion ("5 km to mi").
// Nothing here raises: every failure is a result that carries its message,
// which the views show in place of a number.
class MathEvaluator {
public:
    // The result of one expression.
    struct Result {
        enum class Kind { value, converted, error };

        static Result makeValue(double value);
        static Result makeConverted(double value, const QString &fromUnit, double toValue, const QString &toUnit);
        static Result makeError(const QString &message);

        Kind kind = Kind::value;
        // value: the expression's value; converted: the quantity in the source unit.
        double value = 0;
        QString fromUnit;
        double toValue = 0;
        QString toUnit;
        QString message;

        bool operator==(const Result &other) const = default;
    };

    // The result of one line of a block.
    struct BlockLineResult {
        enum class Kind { assignment, assignmentConverted, expression, expressionConverted, error };

        Kind kind = Kind::expression;
        QString name;     // assignments
        double value = 0; // all but error
        QString fromUnit; // converted kinds
        double toValue = 0;
        QString toUnit;
        QString raw;      // error
        QString message;  // error

        // Same kind and equal fields; doubles compare numerically.
        bool operator==(const BlockLineResult &other) const = default;
    };

    // The variables of one evaluation. Ticker prices are variables named "$"
    // plus the ticker.
    struct MathContext {
        QHash<QString, double> variables;

        static const QHash<QString, double> &constants();
        static const QSet<QString> &reservedNames();

        // Lower-cases the name and looks it up in the variables, then the constants.
        std::optional<double> resolve(const QString &name) const;
        // Stores under the lower-cased name; reserved names are not refused here.
        void set(const QString &name, double value);
    };

    // A ticker mention: UTF-16 range from its "$" to the end of its run.
    struct TickerRange {
        qsizetype start = 0;
        qsizetype length = 0;
        QString ticker; // upper-cased, without "$"

        bool operator==(const TickerRange &other) const = default;
    };

    // Without a context no name resolves, not even pi and e, and no ticker has a price.
    Result evaluate(const QString &expression) const;
    Result evaluate(const QString &expression, const MathContext &context) const;

    // One result per line; assignments go into a copy of the context (a fresh
    // one without it), never into the caller's.
    QList<BlockLineResult> evaluateBlock(const QStringList &lines) const;
    QList<BlockLineResult> evaluateBlock(const QStringList &lines, const MathContext &context) const;

    static QSet<QString> extractTickers(const QStringList &lines);
    static QList<TickerRange> tickerRanges(const QString &text);

    // Display text of a number, the same in every locale: "." as the decimal
    // separator, no grouping, whole numbers below 1e15 without decimals and
    // everything else with at most six.
    static QString format(double value);

private:
    static Result evaluateWith(QStringView expression, const QHash<QString, double> *variables);
    static Result convertUnits(QStringView quantity, QStringView target, const QHash<QString, double> *variables);
};

} // namespace tessaly
