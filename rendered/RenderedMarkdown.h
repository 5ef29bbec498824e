#pragma once

#include "MarkdownFlavor.h"
#include "RenderedSection.h"
#include "TypographyLocale.h"

#include "TessalyCore/FindDirective.h"
#include "rendered/CachedQuote.h"

#include <QList>
#include <QString>

namespace tessaly {

// A note as the rendered pane shows it, written as one Markdown document:
// sections under "# " headings, uplifted groups under their titles, blocks
// as fenced code, tables and named paragraphs. The Obsidian flavour writes
// callout groups and named blocks as callout blocks ("> [!warning]"). Item
// lines get smart typography when it is on; block lines only the note's
// find directives. Lines are joined with line feeds, no trailing empty
// lines. Pure.
class RenderedMarkdown {
public:
    RenderedMarkdown() = delete;

    struct Options {
        MarkdownFlavor flavor;
        bool includeMedia = true;
        bool smartTypography = true;
        TypographyLocale locale;
    };

    static QString document(const QList<RenderedSection> &sections, const QList<FindDirective> &findDirectives,
                            const QuoteTable &quotes, const Options &options);
};

} // namespace tessaly
