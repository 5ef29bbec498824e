#pragma once

#include "TessalyCore/MathEvaluator.h"
#include "themes/ThemeRoles.h"

#include <QList>
#include <QString>

#include <functional>

namespace tessaly {

// What a math line shows and says for its result: a list of runs, each in a
// colour role, and the spoken label. The number format is handed in (the
// views pick the typographic or the plain one by the settings).
//
// A math item shows its expression with " = " and the value, or for a unit
// conversion only the source and the converted quantity, or its expression
// with the error in parentheses. A block line shows only what it produced:
// an assignment its name and value, an expression its value, a conversion
// its converted side; its expression only when it failed.
class MathPresentation {
public:
    MathPresentation() = delete;

    struct Run {
        enum class Kind {
            // Text as it is.
            text,
            // An expression as written: drawn with its ticker references
            // set apart (in the stock colour, as symbols without the "$").
            expression,
        };
        Kind kind = Kind::text;
        QString text;
        ThemeRoles::Role role = ThemeRoles::secondary;
        double opacity = 1.0;
        bool semibold = false;

        bool operator==(const Run &other) const = default;
    };

    struct Line {
        QList<Run> runs;
        QString accessibleLabel;
        bool isError = false;

        bool operator==(const Line &other) const = default;
    };

    using NumberText = std::function<QString(double)>;

    static Line item(const QString &content, const MathEvaluator::Result &result, const NumberText &number);
    static Line blockLine(const MathEvaluator::BlockLineResult &result, const NumberText &number);
};

} // namespace tessaly
