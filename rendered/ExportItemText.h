#pragma once

#include "CategoryGroup.h"
#include "MarkdownFlavor.h"
#include "TypographyLocale.h"

#include "TessalyCore/FindDirective.h"
#include "TessalyCore/MathEvaluator.h"
#include "rendered/CachedQuote.h"
#include "storage/NoteItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The text forms of single items that the copies and the exports share:
// display texts, outline numbers, table rows, stock quotes, math results and
// the Markdown line of one item. Every rule here is part of what other
// applications receive. Pure functions, no settings read.
class ExportItemText {
public:
    ExportItemText() = delete;

    // The item's content with the note's find directives carried out for it.
    // Computed once per item and written as it is: replaced text is never
    // given to the directives again.
    static QString displayText(const NoteItem &item, const QList<FindDirective> &findDirectives);

    // One number per item, in order: its count within its indent level,
    // which starts again under each shallower item. Every item counts,
    // whatever its kind.
    static QList<qint64> displayNumbers(const QList<NoteItem> &items);

    // The cells of a table line (see SectionBuilder::tableCells).
    static QStringList tableCells(const QString &line);
    // False for a rule row: every cell non-empty and made only of "-" and
    // ":". Decided on the raw content, before find directives.
    static bool isTableDataRow(const NoteItem &item);
    // The cells of a row cut or padded with empty cells to `count`.
    static QStringList fittedCells(const QString &line, qsizetype count);

    // "AAPL (Apple Inc.) — $189.50", "AAPL — $189.50" without a name, or
    // "$AAPL" without a quote. The ticker is the text trimmed of spaces and
    // tabs, in upper case; the price has two decimals and a point whatever
    // the locale.
    static QString stockQuoteText(const QString &text, const QuoteTable &quotes);

    // The text of a math line's value: content + " = " + value, or the
    // converted quantity "5 km = 5000 m"; none for an error.
    static std::optional<QString> mathValueText(const MathEvaluator::Result &result, const QString &content);
    // One result of a math block: "x = 2", "6", "5000 m", or the line with
    // its error in parentheses.
    static QString mathBlockLineText(const MathEvaluator::BlockLineResult &result);

    // False for the kinds the exports write no line or element for:
    // headings, completions, code and table lines (blocks have their own
    // forms), moves, comments, hard breaks and find lines.
    static bool writesItemLine(ItemType type);
    // The Markdown list line of a task ("- [x] ", "- [ ] "), bullet ("- ") or
    // numbered item ("1. "), indented two spaces per level for the latter
    // two; none for other kinds.
    static std::optional<QString> markdownListLine(const NoteItem &item, const QString &text, qint64 number);

    // The item's Markdown line in the exports, or none when the item writes
    // no line: the display text, stylized when smart typography is on, in
    // the form its kind takes in the flavour. `number` counts only for
    // numbered items.
    static std::optional<QString> markdownItemLine(const NoteItem &item, qint64 number, MarkdownFlavor flavor,
                                                   bool includeMedia, const QList<FindDirective> &findDirectives,
                                                   bool smartTypography, const QuoteTable &quotes,
                                                   const TypographyLocale &locale);
    // A math block's result in the exports; iA Writer wraps values in "$$".
    static QString markdownMathLine(const MathEvaluator::BlockLineResult &result, MarkdownFlavor flavor);
    // "> [!kind] title": the first line of an Obsidian callout block. Only
    // the built-in callout definitions are known here.
    static QString markdownCalloutHeader(const CategoryGroup &group, const std::optional<QString> &title);

    // The title of an uplifted group of a built-in kind: "Tasks",
    // "Important", "Open Questions", "Quotations"; none for other kinds.
    static std::optional<QString> builtInSummaryTitle(ItemType type);

    // The title the exports give an uplifted group: the built-in titles, the
    // name of a built-in callout ("Callout" for any other), else the kind's
    // raw name with its first letter up and the rest down ("Loopingtimer").
    static QString exportSummaryTitle(const CategoryGroup &group);

    // From a callout palette colour to the Obsidian callout kind.
    static const QHash<QString, QString> &obsidianCalloutKinds();

    // The file extension of a media reference, lower-cased ("mov").
    static QString mediaExtension(const QString &reference);
};

} // namespace tessaly
