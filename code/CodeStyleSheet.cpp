/*
 * Turns theme CSS into a flat list of class rules and answers how a nested span of highlighted
 * code looks. Parsing strips comments, cuts the text at braces, keeps the selectors made purely of
 * class names and sorts them from weakest to strongest. Looking up a style walks the spans from
 * the outermost inwards and lets each matching rule overwrite the ones before it, so the lookup
 * depends on that sorted order. The compiled-in themes are parsed together on the first request by
 * name and then kept for the life of the process.
 */
#include "CodeStyleSheet.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace tessaly {

namespace {

// The highlight.js themes the colour themes name, compiled in from the
// library's style folder (some of them live in its "base16" folder).
const char *const builtInThemes[] = {
    "atom-one-light", "atom-one-dark", "solarized-light", "solarized-dark",
    "tomorrow-night", "dracula",       "github-dark",     "monokai",
};

QString withoutComments(QString css)
{
    // The lazy match ends at the first closing mark, so rules between two comments survive.
    // Comments must go before the text is cut at braces, since a brace or comma inside one would
    // be taken for CSS.
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return css.remove(comment);
}

// A compound of class names (".a.b"), or none for anything else.
std::optional<QStringList> classCompound(const QString &part)
{
    static const QRegularExpression compound(QStringLiteral(R"(^(\.[A-Za-z0-9_-]+)+$)"));
    if (!compound.match(part).hasMatch())
        return std::nullopt;
    // The empty piece before the leading dot is skipped: ".hljs-title.function_" gives
    // "hljs-title" and "function_".
    return part.split(QLatin1Char('.'), Qt::SkipEmptyParts);
}

// Each call overwrites `ok`, so a caller reading several channels must test it before the next
// call, or a later good digit would hide an earlier bad one.
int hexDigits(QStringView text, bool &ok)
{
    return text.toInt(&ok, 16);
}

// Expects a lower-case value. None means the weight is not understood, and the weight passed down
// from the enclosing span then stays.
std::optional<bool> boldFrom(const QString &value)
{
    if (value == QLatin1String("bold") || value == QLatin1String("bolder"))
        return true;
    bool ok = false;
    const int weight = value.toInt(&ok);
    if (ok)
        return weight >= 600;
    if (value == QLatin1String("normal") || value == QLatin1String("lighter"))
        return false;
    return std::nullopt;
}

// A subset test: the span may carry more classes than the rule asks for, and their order does not
// matter.
bool contains(const QStringList &classes, const QStringList &required)
{
    return std::all_of(required.begin(), required.end(),
                       [&classes](const QString &name) { return classes.contains(name); });
}

} // namespace

std::optional<RgbaColor> CodeStyleSheet::parseColor(const QString &text)
{
    const QString value = text.trimmed().toLower();
    if (value.startsWith(QLatin1Char('#'))) {
        const QStringView hex = QStringView(value).sliced(1);
        bool ok = true;
        RgbaColor color;
        if (hex.size() == 3 || hex.size() == 4) {
            // One digit stands for the same digit twice, which is a multiplication by 17: "a" is
            // 10 and gives 170, the value of "aa".
            color.red = hexDigits(hex.sliced(0, 1), ok) * 17;
            color.green = ok ? hexDigits(hex.sliced(1, 1), ok) * 17 : 0;
            color.blue = ok ? hexDigits(hex.sliced(2, 1), ok) * 17 : 0;
            if (ok && hex.size() == 4)
                color.alpha = hexDigits(hex.sliced(3, 1), ok) * 17 / 255.0;
        } else if (hex.size() == 6 || hex.size() == 8) {
            color.red = hexDigits(hex.sliced(0, 2), ok);
            color.green = ok ? hexDigits(hex.sliced(2, 2), ok) : 0;
            color.blue = ok ? hexDigits(hex.sliced(4, 2), ok) : 0;
            if (ok && hex.size() == 8)
                color.alpha = hexDigits(hex.sliced(6, 2), ok) / 255.0;
        } else {
            return std::nullopt;
        }
        return ok ? std::optional<RgbaColor>(color) : std::nullopt;
    }
    // Takes comma-separated whole numbers with an optional fourth for alpha, which stays 1.0 when
    // absent. Percentages do not match and end as none.
    static const QRegularExpression function(
        QStringLiteral(R"(^rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([0-9.]+)\s*)?\)$)"));
    if (const QRegularExpressionMatch match = function.match(value); match.hasMatch()) {
        RgbaColor color{std::min(match.captured(1).toInt(), 255), std::min(match.captured(2).toInt(), 255),
                        std::min(match.captured(3).toInt(), 255), 1.0};
        if (match.hasCaptured(4))
            color.alpha = std::clamp(match.captured(4).toDouble(), 0.0, 1.0);
        return color;
    }
    // Looked up with the lower-cased text. "transparent" is a colour with alpha 0, unlike none,
    // which sets nothing and leaves the inherited colour.
    static const QHash<QString, RgbaColor> names{
        {QStringLiteral("white"), {255, 255, 255, 1.0}}, {QStringLiteral("black"), {0, 0, 0, 1.0}},
        {QStringLiteral("gray"), {128, 128, 128, 1.0}},  {QStringLiteral("grey"), {128, 128, 128, 1.0}},
        {QStringLiteral("red"), {255, 0, 0, 1.0}},       {QStringLiteral("green"), {0, 128, 0, 1.0}},
        {QStringLiteral("blue"), {0, 0, 255, 1.0}},      {QStringLiteral("navy"), {0, 0, 128, 1.0}},
        {QStringLiteral("purple"), {128, 0, 128, 1.0}},  {QStringLiteral("orange"), {255, 165, 0, 1.0}},
        {QStringLiteral("yellow"), {255, 255, 0, 1.0}},  {QStringLiteral("transparent"), {0, 0, 0, 0.0}},
    };
    const auto named = names.constFind(value);
    return named == names.constEnd() ? std::nullopt : std::optional<RgbaColor>(*named);
}

CodeStyleSheet CodeStyleSheet::parse(const QString &css)
{
    CodeStyleSheet sheet;
    int order = 0;
    const QString text = withoutComments(css);
    // Each piece holds selectors, an opening brace and declarations; the rest after the last
    // closing brace has no opening one and is skipped.
    for (const QString &block : text.split(QLatin1Char('}'))) {
        const qsizetype open = block.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        Declarations declarations;
        for (const QString &declaration : block.sliced(open + 1).split(QLatin1Char(';'))) {
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            const QString name = declaration.first(colon).trimmed().toLower();
            const QString value = declaration.sliced(colon + 1).trimmed().toLower();
            if (name == QLatin1String("color")) {
                declarations.color = parseColor(value);
            } else if (name == QLatin1String("background-color") || name == QLatin1String("background")) {
                declarations.background = parseColor(value);
            } else if (name == QLatin1String("font-weight")) {
                declarations.bold = boldFrom(value);
            } else if (name == QLatin1String("font-style")) {
                declarations.italic = value == QLatin1String("italic") || value == QLatin1String("oblique");
            } else if (name == QLatin1String("text-decoration")) {
                declarations.underline = value.contains(QLatin1String("underline"));
            } else if (name == QLatin1String("opacity")) {
                bool ok = false;
                const double opacity = value.toDouble(&ok);
                if (ok)
                    declarations.opacity = std::clamp(opacity, 0.0, 1.0);
            }
        }
        // Every selector of a comma list becomes a rule of its own with a copy of the
        // declarations, because the specificities may differ: ".a, .b .c" gives one rule of 1 and
        // one of 2.
        for (const QString &selector : block.first(open).split(QLatin1Char(','))) {
            Rule rule;
            bool readable = true;
            for (const QString &part : selector.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const std::optional<QStringList> classes = classCompound(part);
                if (!classes) {
                    // Drops this selector only; the others in the same list are still kept.
                    readable = false;
                    break;
                }
                rule.parts.append(*classes);
                rule.specificity += int(classes->size());
            }
            // A blank selector, as after a trailing comma, has no parts, and style() takes the
            // last part of each rule without checking.
            if (!readable || rule.parts.isEmpty())
                continue;
            rule.order = order++;
            rule.declarations = declarations;
            sheet.m_rules.append(rule);
        }
    }
    // Applied in cascade order: fewer classes first, then as written.
    std::stable_sort(sheet.m_rules.begin(), sheet.m_rules.end(), [](const Rule &a, const Rule &b) {
        return a.specificity != b.specificity ? a.specificity < b.specificity : a.order < b.order;
    });
    return sheet;
}

QStringList CodeStyleSheet::builtInNames()
{
    QStringList names;
    for (const char *name : builtInThemes)
        names.append(QString::fromLatin1(name));
    return names;
}

// The table never changes once built, so the returned pointer stays valid and may be held. A theme
// whose file cannot be opened gets no entry and answers null like an unknown name.
const CodeStyleSheet *CodeStyleSheet::named(const QString &name)
{
    static const QHash<QString, CodeStyleSheet> sheets = [] {
        QHash<QString, CodeStyleSheet> read;
        for (const QString &theme : builtInNames()) {
            QFile file(QStringLiteral(":/highlightjs/styles/") + theme + QStringLiteral(".css"));
            if (file.open(QIODevice::ReadOnly))
                read.insert(theme, parse(QString::fromUtf8(file.readAll())));
        }
        return read;
    }();
    const auto found = sheets.constFind(name);
    return found == sheets.constEnd() ? nullptr : &*found;
}

// Overwrites only what the rule declares. Opacity is handed back apart from the style because
// within one span a later rule replaces it, while across nested spans it multiplies.
void CodeStyleSheet::apply(const Declarations &declarations, CodeStyle &style, std::optional<double> &opacity)
{
    if (declarations.color)
        style.color = declarations.color;
    if (declarations.background)
        style.background = declarations.background;
    if (declarations.bold)
        style.bold = *declarations.bold;
    if (declarations.italic)
        style.italic = *declarations.italic;
    if (declarations.underline)
        style.underline = *declarations.underline;
    if (declarations.opacity)
        opacity = declarations.opacity;
}

CodeStyle CodeStyleSheet::base() const
{
    return style({{QStringLiteral("hljs")}});
}

CodeStyle CodeStyleSheet::style(const QList<QStringList> &scopes) const
{
    // Colour, weight and slant pass from a span to the spans inside it;
    // each level's own rules then override them.
    CodeStyle style;
    double opacity = 1.0;
    for (qsizetype depth = 0; depth < scopes.size(); ++depth) {
        std::optional<double> own;
        for (const Rule &rule : m_rules) {
            if (!contains(scopes.at(depth), rule.parts.last()))
                continue;
            // The earlier parts must name enclosing spans, in order.
            qsizetype part = rule.parts.size() - 2;
            // Matches the remaining parts from right to left while moving outwards, and spans
            // between them may be passed over. For ".hljs-meta .hljs-string" on a string span
            // inside a meta span, `part` starts at 0 and drops to -1 at the meta span, so the rule
            // applies. A rule of one part starts at -1 and needs no enclosing span.
            for (qsizetype outer = depth - 1; outer >= 0 && part >= 0; --outer) {
                if (contains(scopes.at(outer), rule.parts.at(part)))
                    --part;
            }
            if (part >= 0)
                continue;
            apply(rule.declarations, style, own);
        }
        // Nested opacities combine: 0.5 inside 0.5 leaves 0.25.
        if (own)
            opacity *= *own;
        // The root's background is the page the theme was made for; the
        // card draws its own.
        if (depth == 0)
            style.background.reset();
    }
    // The combined opacity goes into the alpha of the text colour alone, once all levels are done,
    // so that a colour set by an inner span is faded by the outer ones too.
    if (style.color && opacity < 1.0)
        style.color = style.color->withAlpha(style.color->alpha * opacity);
    return style;
}

} // namespace tessaly
