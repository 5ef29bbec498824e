#pragma once

#include "TessalyCore/RgbaColor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// How one stretch of highlighted code looks.
struct CodeStyle {
    std::optional<RgbaColor> color;
    std::optional<RgbaColor> background;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const CodeStyle &other) const = default;
};

// A highlight.js theme read from its style sheet. Only what code colouring
// needs is read: rules whose selectors are made of class names (".hljs",
// ".hljs-title.function_", ".hljs-meta .hljs-string"), with their colour,
// background, weight, slant, underline and opacity. Element selectors
// ("pre code.hljs"), pseudo-classes and other properties are passed over.
//
// A style is found as a browser would find it: every rule whose last part
// names classes the span carries, and whose earlier parts name classes of
// spans around it, applies, the ones with more classes over the ones with
// fewer and later ones over earlier ones.
class CodeStyleSheet {
public:
    // Reads a style sheet; rules it cannot read are skipped.
    static CodeStyleSheet parse(const QString &css);

    // The themes compiled into the program, by highlight.js name
    // ("atom-one-light"); none for another name.
    static const CodeStyleSheet *named(const QString &name);
    static QStringList builtInNames();

    // The ".hljs" rule: the colour of code outside any span.
    CodeStyle base() const;
    // The style of a span. `scopes` lists the class names of the spans from
    // the outermost to the span itself; the code's root carries "hljs" and
    // the language's name.
    CodeStyle style(const QList<QStringList> &scopes) const;

    bool isEmpty() const { return m_rules.isEmpty(); }

    // A CSS colour: "#rgb", "#rrggbb", "#rrggbbaa", "rgb(...)", "rgba(...)"
    // or one of a few names; none for anything else.
    static std::optional<RgbaColor> parseColor(const QString &text);

private:
    struct Declarations {
        std::optional<RgbaColor> color;
        std::optional<RgbaColor> background;
        std::optional<bool> bold;
        std::optional<bool> italic;
        std::optional<bool> underline;
        std::optional<double> opacity;
    };
    struct Rule {
        // Each part a set of class names; the last is the span's own.
        QList<QStringList> parts;
        int specificity = 0;
        int order = 0;
        Declarations declarations;
    };

    static void apply(const Declarations &declarations, CodeStyle &style, std::optional<double> &opacity);

    QList<Rule> m_rules;
};

} // namespace tessaly
