#include "CodeColoring.h"

#include "CodeHighlightService.h"

#include <algorithm>

namespace tessaly {

namespace {
// Total key length the cache holds, in UTF-16 units.
constexpr qsizetype cacheCapacity = 4 * 1024 * 1024;
} // namespace

CodeColoring &CodeColoring::shared()
{
    static CodeColoring instance;
    return instance;
}

CodeColoring::CodeColoring()
    : CodeColoring([](const QString &code, const std::optional<QString> &language, const QString &theme,
                      QObject *receiver, HighlightAnswer answer) {
        CodeHighlightService::shared().highlight(code, language, theme, receiver, std::move(answer));
    })
{
}

CodeColoring::CodeColoring(Highlighter highlighter)
    : m_highlighter(std::move(highlighter))
    , m_cache(cacheCapacity)
{
}

QString CodeColoring::keyOf(const QString &code, const std::optional<QString> &language, const QString &theme)
{
    // Theme and language lengths first, so that no two triples share a
    // key and no language stays apart from an empty one.
    QString key = QString::number(theme.size()) + QLatin1Char(':') + theme;
    key += language ? QString::number(language->size()) + QLatin1Char(':') + *language : QStringLiteral("-");
    key += QLatin1Char(':');
    key += code;
    return key;
}

bool CodeColoring::isPending(const QString &code, const std::optional<QString> &language, const QString &theme) const
{
    return m_waiting.contains(keyOf(code, language, theme));
}

CodeColoring::Entry CodeColoring::color(const QString &code, const std::optional<QString> &language,
                                        const QString &theme, QObject *receiver, std::function<void()> landed)
{
    const QString key = keyOf(code, language, theme);
    if (const Entry *kept = m_cache.object(key))
        return *kept;

    const auto waiting = m_waiting.find(key);
    const bool asked = waiting != m_waiting.end();
    if (landed)
        m_waiting[key].append(Waiter{receiver, receiver != nullptr, std::move(landed)});
    else if (!asked)
        m_waiting.insert(key, {});
    if (asked)
        return Entry();

    m_highlighter(code, language, theme, this, [this, key](const std::optional<CodeHighlighter::Highlighted> &answer) {
        const Entry entry = answer ? std::make_shared<const CodeHighlighter::Highlighted>(*answer) : Entry();
        // Never above the capacity, which the cache would refuse: colours
        // not kept would be asked for again at every redraw.
        m_cache.insert(key, new Entry(entry), std::clamp<qsizetype>(key.size(), 1, cacheCapacity));
        const QList<Waiter> waiters = m_waiting.take(key);
        for (const Waiter &waiter : waiters) {
            if (!waiter.hasReceiver || waiter.receiver)
                waiter.landed();
        }
    });
    // A highlighter may have answered within the call.
    if (const Entry *kept = m_cache.object(key))
        return *kept;
    return Entry();
}

} // namespace tessaly

#include "moc_CodeColoring.cpp"
