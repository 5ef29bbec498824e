/*
 * Turns captured text into markup and appends it to a note through the keeper, keeping captures in
 * the order they were made. The capture and submit calls wrap their text and meet in route(),
 * which checks the size limit and the target, then calls routeNow() at once or, if m_places holds
 * anything, queues the markup there. fillPlace() and abandonPlace() release a held place, and
 * routeReadyPlaces() then drains the front of the line. Both roads end in routeNow(), whose result
 * decides whether the capture is counted or its typed text is kept or given back.
 */
#include "QuickCaptureService.h"

#include "CapturedText.h"

#include "database/DatabaseError.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "vault/VaultKeeper.h"

#include <algorithm>

namespace tessaly {

QuickCaptureService &QuickCaptureService::shared()
{
    // Allocated once and never deleted, so its destructor does not run at exit.
    static QuickCaptureService *service = new QuickCaptureService(Settings::shared(), &AppDatabase::shared());
    return *service;
}

QuickCaptureService::QuickCaptureService(Settings &settings, AppDatabase *database, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_database(database)
    , m_keeper(database ? VaultKeeper::of(*database) : nullptr)
{
    // A missing setting reads as 0, which the check below treats as no target.
    const qint64 stored = qint64(m_settings.numberValue(targetSettingsKey, 0));
    if (stored <= 0)
        return;
    setTargetNoteId(stored);
    if (!database)
        return;
    try {
        if (const std::optional<Note> note = database->fetchNote(stored))
            m_currentNoteTitle = note->title;
    } catch (const DatabaseError &) {
        // The title stays empty; the id remains the target.
    }
}

void QuickCaptureService::setCurrentNoteTitle(const QString &title)
{
    if (title == m_currentNoteTitle)
        return;
    m_currentNoteTitle = title;
    Q_EMIT currentNoteTitleChanged(m_currentNoteTitle);
}

void QuickCaptureService::setPrefixMapping(const PrefixMapping &mapping)
{
    if (mapping == m_prefixMapping)
        return;
    // Markup already queued keeps the prefix it was wrapped with; only later wrapping uses the new
    // mapping.
    m_prefixMapping = mapping;
    Q_EMIT prefixMappingChanged();
}

void QuickCaptureService::setTargetNoteId(std::optional<qint64> id)
{
    if (id)
        m_settings.setNumber(targetSettingsKey, double(*id));
    else
        m_settings.remove(targetSettingsKey);
    // Compared only after the setting is written, so assigning the same id still stores it. Queued
    // places carry their own note id and are not moved by a new target.
    if (id == m_targetNoteId)
        return;
    m_targetNoteId = id;
    Q_EMIT targetNoteIdChanged();
}

void QuickCaptureService::setInputText(const QString &text)
{
    if (text == m_inputText)
        return;
    m_inputText = text;
    Q_EMIT inputTextChanged(m_inputText);
}

bool QuickCaptureService::capture(const QString &markup)
{
    if (markup.isEmpty())
        return false;
    return route(markup);
}

bool QuickCaptureService::captureTyped(const QString &text, ItemType type)
{
    return captureWithPrefix(text, type.prefix(m_prefixMapping));
}

bool QuickCaptureService::captureWithPrefix(const QString &text, const QString &prefix)
{
    if (text.isEmpty())
        return false;
    return route(wrapCapturedText(text, prefix));
}

bool QuickCaptureService::captureMedia(const QString &path)
{
    // The line holds at least the space after the prefix, so route() never gets empty markup here.
    return route(mediaLine(path));
}

QString QuickCaptureService::mediaLine(const QString &path) const
{
    return ItemType(ItemType::media).prefix(m_prefixMapping) + QLatin1Char(' ') + path;
}

bool QuickCaptureService::submitInput(std::optional<ItemType> type)
{
    const QString text = m_inputText.trimmed();
    if (text.isEmpty())
        return false;
    // The trimmed text is captured, but the untrimmed input goes along as the typed text: "  milk
    // " routes "milk", and a queued capture that fails later gives back "  milk ".
    const bool captured =
        route(type ? wrapCapturedText(text, type->prefix(m_prefixMapping)) : text, m_inputText);
    // True also covers a capture that was only queued. The queue holds its own copy of the typed
    // text, so clearing the input does not lose it.
    if (captured)
        setInputText(QString());
    return captured;
}

bool QuickCaptureService::submitInputWithPrefix(const QString &prefix)
{
    const QString text = m_inputText.trimmed();
    if (text.isEmpty())
        return false;
    const bool captured = route(wrapCapturedText(text, prefix), m_inputText);
    if (captured)
        setInputText(QString());
    return captured;
}

std::optional<quint64> QuickCaptureService::holdPlace()
{
    if (!m_targetNoteId)
        return std::nullopt;
    // Serials start at 1 and are not reused, so a late call with the serial of a place already
    // gone matches nothing.
    m_places.push_back({++m_lastSerial, *m_targetNoteId, false, {}, {}});
    Q_EMIT waitingPlacesChanged(waitingPlaces());
    return m_lastSerial;
}

void QuickCaptureService::fillPlace(quint64 place, const QString &markup)
{
    for (Place &held : m_places) {
        // A place is filled once; an unknown or already filled serial is ignored.
        if (held.serial == place && !held.ready) {
            held.ready = true;
            held.markup = markup;
            Q_EMIT waitingPlacesChanged(waitingPlaces());
            routeReadyPlaces();
            // Leaves the loop because routing pops entries from m_places, which would invalidate
            // the iteration.
            return;
        }
    }
}

void QuickCaptureService::abandonPlace(quint64 place, const QString &why)
{
    const auto held = std::find_if(m_places.begin(), m_places.end(),
                                   [place](const Place &p) { return p.serial == place && !p.ready; });
    if (held == m_places.end())
        return;
    m_places.erase(held);
    qCCritical(log::quickCaptureService, "Capture refused: %s", qUtf8Printable(why));
    Q_EMIT waitingPlacesChanged(waitingPlaces());
    Q_EMIT captureRefused(why);
    // The erased place may have been the one at the front holding back ready captures, so the line
    // is tried again.
    routeReadyPlaces();
}

int QuickCaptureService::waitingPlaces() const
{
    // Ready captures stuck behind a waiting one are not counted: waiting, ready, ready gives 1.
    return int(std::count_if(m_places.begin(), m_places.end(), [](const Place &p) { return !p.ready; }));
}

void QuickCaptureService::routeReadyPlaces()
{
    // A capture routed here may signal a window that captures again: that
    // capture joins the line and is routed by this loop.
    if (m_routing)
        return;
    m_routing = true;
    // Stops at the first place still waiting: with ready, waiting, ready, only the first is routed
    // now.
    while (!m_places.empty() && m_places.front().ready) {
        const Place place = std::move(m_places.front());
        m_places.pop_front();
        // A failure does not stop the line. Places from holdPlace() have no typed text, so for
        // them giveBack() does nothing.
        if (!routeNow(place.noteId, place.markup))
            giveBack(place.typed);
    }
    m_routing = false;
}

void QuickCaptureService::giveBack(const QString &typed)
{
    if (typed.isEmpty())
        return;
    // The returned text goes above what was typed since: "a" given back to an input of "b" makes
    // "a", a line feed, "b".
    setInputText(m_inputText.isEmpty() ? typed : typed + QLatin1Char('\n') + m_inputText);
}

bool QuickCaptureService::route(const QString &markup, const QString &typed)
{
    // Checked before queueing, so oversized markup is refused while the caller can still keep its
    // input.
    if (const std::optional<QString> refusal = TextLimit::refusal(markup)) {
        qCCritical(log::quickCaptureService, "Capture refused: %s", qUtf8Printable(TextLimit::message(*refusal)));
        return false;
    }
    if (!m_targetNoteId) {
        qCCritical(log::quickCaptureService, "captureDirectly: no targetNoteId set");
        return false;
    }
    // Tests for entries of either state, since overtaking even a ready one would break the order.
    if (!m_places.empty()) {
        // Behind a capture still being made: it waits its turn, in the note
        // that is the target now.
        m_places.push_back({++m_lastSerial, *m_targetNoteId, true, markup, typed});
        return true;
    }
    return routeNow(*m_targetNoteId, markup);
}

// Takes the note id as a parameter because a queued capture belongs to the note targeted when it
// was made, which may no longer be m_targetNoteId.
bool QuickCaptureService::routeNow(qint64 id, const QString &markup)
{
    if (!m_database || !m_keeper) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", "no database");
        return false;
    }
    try {
        // A note in the trash takes no captures: the panel keeps the text
        // for another note.
        const std::optional<Note> listed =
            m_database->dbQueue().read([id](Connection &c) { return AppDatabase::fetchListedNote(c, id); });
        // A note that is not found passes this check and is left to the keeper's notFound outcome.
        if (listed && listed->deletedAt) {
            qCCritical(log::quickCaptureService, "captureDirectly: note %lld is in the trash",
                       static_cast<long long>(id));
            return false;
        }
    } catch (const DatabaseError &error) {
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", qUtf8Printable(error.description()));
        return false;
    }
    const VaultKeeper::Appended appended = m_keeper->append(id, markup, m_prefixMapping);
    switch (appended.outcome) {
    case VaultKeeper::Appended::Outcome::stored:
        // A failed file write is only logged: the capture still counts, since reporting failure
        // would leave the text in the panel to be captured twice.
        if (!appended.fileProblem.isEmpty())
            qCCritical(log::quickCaptureService, "captureDirectly: vault write failed: %s",
                       qUtf8Printable(appended.fileProblem));
        if (appended.note)
            qCInfo(log::quickCaptureService, "captureDirectly: appended to note %lld", static_cast<long long>(id));
        else
            qCInfo(log::quickCaptureService, "Captured into note %lld, open in a window", static_cast<long long>(id));
        break;
    case VaultKeeper::Appended::Outcome::taken:
        // The window shows it and stores it as it stores typing.
        qCWarning(log::quickCaptureService, "Captured into note %lld, not stored yet: %s",
                  static_cast<long long>(id), qUtf8Printable(appended.reason));
        break;
    case VaultKeeper::Appended::Outcome::tooLarge:
        qCCritical(log::quickCaptureService, "Capture refused: %s",
                   qUtf8Printable(TextLimit::message(appended.reason)));
        return false;
    case VaultKeeper::Appended::Outcome::notFound:
        qCCritical(log::quickCaptureService, "captureDirectly: note %lld not found", static_cast<long long>(id));
        return false;
    case VaultKeeper::Appended::Outcome::failed:
        qCCritical(log::quickCaptureService, "captureDirectly failed: %s", qUtf8Printable(appended.reason));
        return false;
    }
    // Only the stored and taken outcomes get here; the others have returned false.
    countSuccess(markup);
    return true;
}

void QuickCaptureService::countSuccess(const QString &markup)
{
    // Raised before both signals, so a listener to markupCaptured() already reads the new count.
    ++m_dropSuccessCount;
    Q_EMIT markupCaptured(markup);
    Q_EMIT dropSuccessCountChanged(m_dropSuccessCount);
}

} // namespace tessaly

#include "moc_QuickCaptureService.cpp"
