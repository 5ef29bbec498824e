/*
 * Holds the state that views share and tells them when it changes. Each setter that signals
 * compares first, stores next and emits last, so a slot reads the new value and an equal one
 * causes no redraw. Quotes, counts and requests go to an injected function when there is one, else
 * to the stock service, else nowhere. Copies and links take the same shape: a replaceable target
 * with the desktop's as the default.
 */
#include "ItemViewContext.h"

#include "CallbackLinkQuestion.h"

#include "items/StockPriceService.h"
#include "platform/ClipboardPasteboard.h"
#include "platform/DesktopServices.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "rendered/CopyToPasteboard.h"
#include "rendered/RenderSettings.h"
#include "rendered/widgets/DesktopRichTextFonts.h"

#include <QWidget>

namespace tessaly {

ItemViewContext::ItemViewContext(Settings &settings, RenderSettings &renderSettings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_renderSettings(renderSettings)
    , m_timerTick(new TimerTick(this))
{
    // The first load is silent; only later changes of the setting go through readCallouts(), which
    // emits.
    m_calloutStore = CalloutStore::load(m_settings);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == CalloutStore::settingsKey)
            readCallouts();
    });
}

ItemViewContext::~ItemViewContext() = default;

void ItemViewContext::setVaultURL(const QUrl &url)
{
    if (url == m_vaultURL)
        return;
    m_vaultURL = url;
    Q_EMIT vaultURLChanged();
}

void ItemViewContext::setTheme(const Theme &theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    Q_EMIT themeChanged();
}

void ItemViewContext::setFindDirectives(const QList<FindDirective> &directives)
{
    if (directives == m_findDirectives)
        return;
    m_findDirectives = directives;
    Q_EMIT findDirectivesChanged();
}

void ItemViewContext::readCallouts()
{
    CalloutStore store = CalloutStore::load(m_settings);
    // The setting can be rewritten with the same definitions; comparing the loaded stores keeps
    // the views from rebuilding for that.
    if (store == m_calloutStore)
        return;
    m_calloutStore = std::move(store);
    Q_EMIT calloutDefinitionsChanged();
}

QuoteTable ItemViewContext::quotes() const
{
    if (m_quotes)
        return m_quotes();
    return m_stockService ? m_stockService->cache() : QuoteTable();
}

qint64 ItemViewContext::unchangedCount(const QString &ticker) const
{
    if (m_unchangedCount)
        return m_unchangedCount(ticker);
    // The counts are stored under the service's own key, so the ticker is converted before the
    // lookup; one without an entry gives 0.
    return m_stockService ? m_stockService->unchangedCount().value(StockPriceService::key(ticker)) : 0;
}

void ItemViewContext::requestQuotes(const QSet<QString> &tickers) const
{
    // An injected requester is called even with an empty set; only the path to the service skips
    // it.
    if (m_requestQuotes)
        m_requestQuotes(tickers);
    else if (m_stockService && !tickers.isEmpty())
        m_stockService->request(QStringList(tickers.cbegin(), tickers.cend()));
}

void ItemViewContext::setStockService(StockPriceService *service)
{
    if (m_stockService == service)
        return;
    // Without this, changes of the replaced service would still reach quotesChanged. The old
    // service must still exist here, since its pointer is used.
    if (m_stockService)
        disconnect(m_stockService, nullptr, this, nullptr);
    m_stockService = service;
    if (!service)
        return;
    // The service names one ticker per signal, while quotesChanged carries a set, so each change
    // goes out as a set of one.
    const auto changed = [this](const QString &key) { notifyQuotesChanged({key}); };
    connect(service, &StockPriceService::cacheChanged, this, changed);
    connect(service, &StockPriceService::unchangedCountChanged, this, changed);
}

CopyFormat ItemViewContext::copyFormat() const
{
    return copyFormatFromSetting(m_renderSettings.copyFormatRaw());
}

Pasteboard &ItemViewContext::pasteboard() const
{
    return m_pasteboard ? *m_pasteboard : ClipboardPasteboard::general();
}

const RtfWriter::Fonts &ItemViewContext::richTextFonts() const
{
    // Looked up on the first copy and then kept for the life of the context; the member is mutable
    // so that const callers can fill it.
    if (!m_richTextFonts)
        m_richTextFonts = desktopRichTextFonts();
    return *m_richTextFonts;
}

void ItemViewContext::copy(const QString &text, CopyFormat format) const
{
    copyToPasteboard(text, format, pasteboard(), richTextFonts());
}

bool ItemViewContext::openUrl(const QUrl &url) const
{
    return DesktopServices::current().openUrl(url);
}

bool ItemViewContext::openLink(const QUrl &url, QWidget *asker) const
{
    // An address that is no callback link skips all of this and is opened without a question. For
    // the others the order matters: refusal first, then the title, since the question shows it.
    if (std::optional<CallbackLink> link = CallbackLink::of(url)) {
        // Its action is refused: no question to ask, nothing to open.
        if (link->namesSeveralNotes) {
            qCWarning(log::urlAction, "Refused a link that names more than one note");
            return false;
        }
        // Named as the user knows it: the title of the note the action
        // will find, by the same steps.
        if (m_linkNoteTitle && link->findsNamedNote()) {
            // An empty title marks the note as missing, which the question needs to know. Without
            // a title function the link keeps the name it came with.
            link->note = m_linkNoteTitle(*link);
            link->noteMissing = link->note.isEmpty();
        }
        // Without an asker the question gets a null window, so either kind of question must accept
        // one.
        QWidget *window = asker ? asker->window() : nullptr;
        const bool allowed = m_linkQuestion ? m_linkQuestion(*link, window) : CallbackLinkQuestion::ask(window, *link);
        if (!allowed)
            return false;
    }
    // The result is the desktop layer's own, so false can also mean that an allowed link failed to
    // open.
    return openUrl(url);
}

} // namespace tessaly

#include "moc_ItemViewContext.cpp"
