#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The fixed fonts of copied rich text, whatever the rendered pane shows:
// body (14 pt), bold (14 pt bold), headings of three levels (24 pt bold,
// 20 pt bold, 17 pt semibold) and code (12 pt monospaced).
enum class RichTextFont { body, bold, h1, h2, h3, code };

// A stretch of rich text with one font. A line break is a run "\n" without
// a font. `indent` is the paragraph's head indent in points (quote lines).
struct RichTextRun {
    QString text;
    std::optional<RichTextFont> font;
    double indent = 0;

    bool operator==(const RichTextRun &other) const = default;
};

// A small Markdown reader for the copy builders' Markdown form: headings,
// task boxes ("☑ ", "☐ "), bullets ("• "), numbers, "**bold**", quotes
// (bold when they held "**", indented 20 pt), tables (cells parted by
// tabs, rule rows dropped) and fenced code. Indentation is not kept, and
// single-star emphasis and code spans stay as typed. Pure.
class RichText {
public:
    RichText() = delete;

    static constexpr double quoteIndent = 20;

    static QList<RichTextRun> richTextFromMarkdown(const QString &text);

    // Appends the text with its "**…**" stretches in the bold font and the
    // rest in the regular one; an unmatched "**" stays as it is.
    static void appendBoldRuns(const QString &text, QList<RichTextRun> &target, RichTextFont regular,
                               RichTextFont bold);

    // Point size, and whether the font is bold (semibold counts as bold).
    static double pointSize(RichTextFont font);
    static bool isBold(RichTextFont font);
    static QString fontName(RichTextFont font);
};

} // namespace tessaly
