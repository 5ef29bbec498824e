#pragma once

#include "RenderedSection.h"
#include "TypographyLocale.h"

#include "TessalyCore/FindDirective.h"
#include "rendered/CachedQuote.h"
#include "storage/NoteItem.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// A note as the rendered pane shows it, written as an HTML fragment for
// export and printing: one line per heading, list tag, item element or
// block, nothing indented, no empty lines, no page around it. Every text
// placed in it is escaped (htmlEscaped); item texts may also get inline
// formatting and smart typography with its marks. Pure.
class RenderedHtml {
public:
    RenderedHtml() = delete;

    struct Options {
        bool inlineFormattingDisabled = true;
        bool smartTypography = true;
        TypographyLocale locale;
    };

    static QString document(const QList<RenderedSection> &sections, const QList<FindDirective> &findDirectives,
                            const QuoteTable &quotes, const Options &options);

    // The element of one item ("<li>…</li>", "<p>…</p>", ...), or none for
    // the kinds that have none and for an empty plain text.
    static std::optional<QString> htmlItemElement(const NoteItem &item, const QList<FindDirective> &findDirectives,
                                                  const QuoteTable &quotes, const Options &options);
    // The text stylized, escaped or inline-formatted, and marked.
    static QString stylizedHTML(const QString &text, bool inlineFormattingDisabled, const TypographyLocale &locale);
};

} // namespace tessaly
