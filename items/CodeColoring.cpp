/*
 * Looks a block's colours up under a key of theme, language and text, and runs the highlighter
 * only on a miss.
 */
#include "CodeColoring.h"

namespace tessaly {

CodeColoring &CodeColoring::shared()
{
    static CodeColoring instance;
    return instance;
}

CodeColoring::CodeColoring() : CodeColoring(CodeHighlighter::shared()) {}

CodeColoring::CodeColoring(CodeHighlighter &highlighter)
    : m_highlighter(highlighter)
    , m_cache(4 * 1024 * 1024)
{
}

std::shared_ptr<const CodeHighlighter::Highlighted> CodeColoring::color(const QString &code,
                                                                        const std::optional<QString> &language,
                                                                        const QString &theme)
{
    // Theme and language lengths first, so that no two triples share a
    // key and no language stays apart from an empty one.
    QString key = QString::number(theme.size()) + QLatin1Char(':') + theme;
    // Theme "dark", language "cpp" and code "x" give "4:dark3:cpp:x"; no language gives
    // "4:dark-:x", an empty one "4:dark0::x".
    key += language ? QString::number(language->size()) + QLatin1Char(':') + *language : QStringLiteral("-");
    key += QLatin1Char(':');
    key += code;
    // A kept null Entry is a hit too; only a null pointer means a miss.
    if (const Entry *kept = m_cache.object(key))
        return *kept;

    m_highlighter.setTheme(theme);
    std::optional<CodeHighlighter::Highlighted> highlighted = m_highlighter.highlight(code, language);
    Entry entry = highlighted ? std::make_shared<const CodeHighlighter::Highlighted>(std::move(*highlighted))
                              : Entry();
    // QCache deletes at once an object that costs more than its limit, so the local entry is
    // returned, not the inserted one.
    m_cache.insert(key, new Entry(entry), std::max<qsizetype>(key.size(), 1));
    return entry;
}

} // namespace tessaly
