#pragma once

#include "CodeHighlighter.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

// The colours of code blocks as the rendered pane shows them, kept so that
// an unchanged block (the same text, language and theme) is highlighted
// once: redrawing it, or drawing it at another size, asks the highlighter
// nothing. The answer "not coloured" (an unknown language, no highlighter)
// is kept too.
//
// The highlighting is done on the highlighter's own thread
// (CodeHighlightService): color() answers at once from what is kept, and for
// a block not seen yet answers the plain form, asks, and calls the caller
// back once the colours are kept. A block asked for again while its colours
// are on the way is not asked twice.
//
// Used from the thread it was made on.
class CodeColoring : public QObject {
    Q_OBJECT
public:
    using Entry = std::shared_ptr<const CodeHighlighter::Highlighted>;
    using HighlightAnswer = std::function<void(const std::optional<CodeHighlighter::Highlighted> &)>;
    // Asks for the code highlighted in the theme; answers unless the
    // receiver is gone, within the call or later on this thread.
    using Highlighter = std::function<void(const QString &code, const std::optional<QString> &language,
                                           const QString &theme, QObject *receiver, HighlightAnswer answer)>;

    static CodeColoring &shared();

    // Over the shared highlight service.
    CodeColoring();
    explicit CodeColoring(Highlighter highlighter);

    // The colours kept for the block; null for the plain form, and while they
    // are on their way. Then `landed` is called once they are kept, unless
    // the receiver is gone by then; it is never called when the colours were
    // already kept.
    Entry color(const QString &code, const std::optional<QString> &language, const QString &theme,
                QObject *receiver = nullptr, std::function<void()> landed = {});
    // Whether the block's colours have been asked for and not come back yet.
    bool isPending(const QString &code, const std::optional<QString> &language, const QString &theme) const;

private:
    struct Waiter {
        QPointer<QObject> receiver;
        bool hasReceiver = false;
        std::function<void()> landed;
    };

    static QString keyOf(const QString &code, const std::optional<QString> &language, const QString &theme);

    Highlighter m_highlighter;
    // Bounded by the length of the texts kept.
    QCache<QString, Entry> m_cache;
    // The callers waiting for each block on its way.
    QHash<QString, QList<Waiter>> m_waiting;
};

} // namespace tessaly
