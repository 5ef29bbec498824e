#pragma once

#include "CategoryGroup.h"
#include "CopyFormat.h"
#include "RenderedSection.h"

#include "TessalyCore/FindDirective.h"
#include "rendered/CachedQuote.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The text the rendered pane copies: a whole note, a section, a category
// group or one block, as plain text (the items' texts) or in the Markdown
// form (headings, task boxes, quote marks, list markers, fences, table
// rules), which rich text is also made from. Lines are joined with line
// feeds; no text ends with a line feed or an empty line. No typography is
// applied to copies. Pure functions: they read their arguments, and media
// references are resolved to files.
class CopyBuilder {
public:
    CopyBuilder() = delete;

    static QString documentCopyText(const QList<RenderedSection> &sections, const QList<FindDirective> &findDirectives,
                                    const QuoteTable &quotes, CopyFormat format);
    static QString sectionCopyText(const std::optional<QString> &heading, const QList<CategoryGroup> &groups,
                                   const QList<FindDirective> &findDirectives, const QuoteTable &quotes,
                                   CopyFormat format);
    static QString groupCopyText(const CategoryGroup &group, const QList<FindDirective> &findDirectives,
                                 const QuoteTable &quotes, CopyFormat format);
    static QString codeBlockCopyText(const QList<NoteItem> &items, const std::optional<QString> &language,
                                     const std::optional<QString> &name, bool isSummary,
                                     const QList<FindDirective> &findDirectives, CopyFormat format);
    static QString tableBlockCopyText(const QList<NoteItem> &items, const QStringList &columns,
                                      const std::optional<QString> &name, bool isSummary,
                                      const QList<FindDirective> &findDirectives, CopyFormat format);
    static QString mathBlockCopyText(const QList<NoteItem> &items, const std::optional<QString> &name,
                                     CopyFormat format);
    // The copy text of a picture: its source alone in plain text, else the
    // Markdown image of the item's text and the source.
    static QString mediaCopyLine(const QString &content, const QString &source, CopyFormat format);
    // The Markdown line of a loose or named-block item from its display text.
    static QString markdownCopyLine(const NoteItem &item, const QString &text, qint64 number);
};

} // namespace tessaly
