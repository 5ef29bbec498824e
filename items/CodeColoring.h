#pragma once

#include "CodeHighlighter.h"

#include <QCache>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {

// The colours of code blocks as the rendered pane shows them, kept so that
// an unchanged block (the same text, language and theme) is highlighted
// once: redrawing it, or drawing it at another size, asks the highlighter
// nothing. The answer "not coloured" (an unknown language, no highlighter)
// is kept too.
//
// Main thread only, like the highlighter.
class CodeColoring {
public:
    static CodeColoring &shared();

    // Over the shared highlighter.
    CodeColoring();
    explicit CodeColoring(CodeHighlighter &highlighter);

    // Null for the plain form. The theme is set on the highlighter before
    // every highlighting (the highlighter is shared, so it is never assumed
    // to be still set); whether it knew the name is not asked.
    std::shared_ptr<const CodeHighlighter::Highlighted> color(const QString &code,
                                                              const std::optional<QString> &language,
                                                              const QString &theme);

private:
    using Entry = std::shared_ptr<const CodeHighlighter::Highlighted>;

    CodeHighlighter &m_highlighter;
    // Bounded by the length of the texts kept.
    QCache<QString, Entry> m_cache;
};

} // namespace tessaly
