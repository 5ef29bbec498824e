#pragma once

#include "TessalyCore/FindDirective.h"
#include "items/CallbackLink.h"
#include "items/TimerTick.h"
#include "platform/Clock.h"
#include "rendered/CachedQuote.h"
#include "rendered/CopyFormat.h"
#include "rendered/RtfWriter.h"
#include "storage/CalloutStore.h"
#include "themes/Theme.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace tessaly {

class Pasteboard;
class RenderSettings;
class Settings;
class StockPriceService;

// What every view of the rendered pane reads from its surroundings instead
// of being given it: the theme, the render settings, the note's find
// directives, the user's callout definitions, the quotes of the stock
// service, and where copies go. The pane owns one and hands it down by
// reference; views follow its signals.
//
// The delays of the copy, link and find flashes live here too, so that tests
// can shorten them instead of waiting.
//
// Main thread only.
class ItemViewContext : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int copyFlashMs = 400;
        int linkFlashMs = 400;
        int findFadeMs = 200;
        // How often a shown stock view asks the stock service again.
        int quoteRefreshMs = 30'000;
        // How long a web picture may stay silent, and take as a whole.
        int remoteMediaTimeoutMs = 30'000;
    };

    // The settings and render settings must outlive the context. The
    // callout definitions are read from "calloutDefinitions" now and after
    // every change of it.
    ItemViewContext(Settings &settings, RenderSettings &renderSettings, QObject *parent = nullptr);
    ~ItemViewContext() override;

    Settings &settings() const { return m_settings; }
    RenderSettings &renderSettings() const { return m_renderSettings; }

    const Theme &theme() const { return m_theme; }
    void setTheme(const Theme &theme);

    const QList<FindDirective> &findDirectives() const { return m_findDirectives; }
    void setFindDirectives(const QList<FindDirective> &directives);

    // The stored definitions, or the built-ins when the setting is missing or
    // unreadable.
    const CalloutStore &calloutStore() const { return m_calloutStore; }

    // The stock service's quotes at this moment: those of the quote source
    // when one is set, else the service's; empty with neither.
    QuoteTable quotes() const;
    void setQuoteSource(std::function<QuoteTable()> source) { m_quotes = std::move(source); }
    // How many fetches in a row brought a ticker (upper-cased) the same
    // price; 0 without a service.
    qint64 unchangedCount(const QString &ticker) const;
    void setUnchangedCountSource(std::function<qint64(const QString &)> source)
    {
        m_unchangedCount = std::move(source);
    }
    // Asks the stock service to bring these (upper-cased) tickers up to
    // date; nothing without a service.
    void requestQuotes(const QSet<QString> &tickers) const;
    void setQuoteRequester(std::function<void(const QSet<QString> &)> requester)
    {
        m_requestQuotes = std::move(requester);
    }
    // Called by the stock service's owner when the quote (or the unchanged
    // count) of these tickers changed; the views that name them redraw.
    void notifyQuotesChanged(const QSet<QString> &tickers) { Q_EMIT quotesChanged(tickers); }

    // The clock the live views read (timers, the age of quotes): the
    // system's unless another is set, which must outlive the context.
    const Clock &clock() const { return m_clock ? *m_clock : Clock::system(); }
    void setClock(const Clock *clock) { m_clock = clock; }
    // Tells the views that read the clock that it jumped.
    void notifyClockMoved() { Q_EMIT clockMoved(); }
    // The one tick all timers on screen redraw on.
    TimerTick &timerTick() const { return *m_timerTick; }

    // The process's stock service, which stock and math views ask for
    // quotes and watch (its signals name the ticker whose entries changed);
    // null without one. Set before the views are made. Without sources of
    // their own, the quotes, unchanged counts and requests above are the
    // service's, and its changes reach quotesChanged.
    StockPriceService *stockService() const { return m_stockService; }
    void setStockService(StockPriceService *service);

    // The copy format chosen under "copyFormat" (unknown text: Markdown).
    CopyFormat copyFormat() const;
    // Where copies go: the desktop clipboard unless another is set.
    Pasteboard &pasteboard() const;
    void setPasteboard(Pasteboard *pasteboard) { m_pasteboard = pasteboard; }
    // The font families copied rich text names: the desktop's.
    const RtfWriter::Fonts &richTextFonts() const;
    // Puts text on the pasteboard in a format, rich text in the desktop's
    // fonts.
    void copy(const QString &text, CopyFormat format) const;

    // Opens a link's address through the desktop layer (its current
    // instance, which tests and tools replace by a recorder).
    bool openUrl(const QUrl &url) const;
    // Opens a link clicked in a note. A tessaly: link that asks for an
    // answer is opened only when the question, asked over the window of
    // `asker`, allows it: false, and nothing opened, otherwise. One whose
    // parameters could name more than one note is never opened.
    bool openLink(const QUrl &url, QWidget *asker) const;
    // The question asked for such a link: the desktop's question unless one
    // is set (tests answer it themselves).
    using LinkQuestion = std::function<bool(const CallbackLink &link, QWidget *window)>;
    void setLinkQuestion(LinkQuestion question) { m_linkQuestion = std::move(question); }
    // The title of the note a link's action would find (a link whose
    // action looks a note up, CallbackLink::findsNamedNote), which the
    // question names instead of the link's uuid or id; empty when none is
    // found, and the question then says the link names a note there is
    // not. Without one the question names the note as the link does.
    using LinkNoteTitle = std::function<QString(const CallbackLink &link)>;
    void setLinkNoteTitle(LinkNoteTitle title) { m_linkNoteTitle = std::move(title); }

    // The window's vault folder, against which media references are
    // resolved; empty without one (the media library then uses its active
    // vault).
    const QUrl &vaultURL() const { return m_vaultURL; }
    void setVaultURL(const QUrl &url);

    const Timings &timings() const { return m_timings; }
    void setTimings(const Timings &timings) { m_timings = timings; }

Q_SIGNALS:
    void themeChanged();
    void findDirectivesChanged();
    void calloutDefinitionsChanged();
    void quotesChanged(const QSet<QString> &tickers);
    void clockMoved();
    void vaultURLChanged();

private:
    LinkQuestion m_linkQuestion;
    LinkNoteTitle m_linkNoteTitle;
    void readCallouts();

    Settings &m_settings;
    RenderSettings &m_renderSettings;
    Theme m_theme = Theme::named(QString());
    QList<FindDirective> m_findDirectives;
    CalloutStore m_calloutStore;
    std::function<QuoteTable()> m_quotes;
    StockPriceService *m_stockService = nullptr;
    std::function<qint64(const QString &)> m_unchangedCount;
    std::function<void(const QSet<QString> &)> m_requestQuotes;
    const Clock *m_clock = nullptr;
    TimerTick *m_timerTick;
    Pasteboard *m_pasteboard = nullptr;
    mutable std::optional<RtfWriter::Fonts> m_richTextFonts;
    Timings m_timings;
    QUrl m_vaultURL;
};

} // namespace tessaly
