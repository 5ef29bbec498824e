#include "URLActionHandler.h"

#include "AutomationNotes.h"
#include "BearExportManager.h"
#include "URLActionError.h"

#include "capture/CapturedText.h"
#include "capture/QuickCaptureService.h"
#include "database/DatabaseError.h"
#include "platform/Clock.h"
#include "platform/DelayScheduler.h"
#include "platform/DesktopServices.h"
#include "platform/Logging.h"
#include "platform/Pasteboard.h"
#include "platform/QuestionText.h"
#include "platform/TextLimit.h"
#include "storage/AppDatabase.h"
#include "storage/SyncEngine.h"
#include "vault/VaultError.h"
#include "vault/VaultKeeper.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include "TessalyCore/ItemType.h"
#include "TessalyCore/MarkdownToTessaly.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

const QString plainTextType = QStringLiteral("text/plain");

// Another process's hold of the database is mostly short.
constexpr std::chrono::milliseconds firstRetryDelay{250};

URLSchemeRouter::Result noteResult(const Note &note)
{
    return {{QStringLiteral("uuid"), note.uuid}, {QStringLiteral("title"), note.title}};
}

// Why a text could not be stored, in the user's words: what the database
// said (an SQLite error and the statement it broke off) is for the log.
QString plainReasonNotStored(const QString &reason)
{
    if (reason == QLatin1String("no database"))
        return QStringLiteral("the notes' database was not open");
    // SQLite's busy and locked errors, and the wait the handler gave up
    // on before asking, all say "locked" or "busy".
    if (reason.contains(QLatin1String("locked"), Qt::CaseInsensitive)
        || reason.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return QStringLiteral("another program kept the notes' database busy for too long");
    return QStringLiteral("the notes' database refused to store it");
}

bool hasMarkdownExtension(const QString &path)
{
    static const QSet<QString> extensions{QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("mdown")};
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

} // namespace

URLActionHandler &URLActionHandler::shared()
{
    static URLActionHandler *handler = new URLActionHandler;
    return *handler;
}

URLActionHandler::URLActionHandler(QObject *parent)
    : QObject(parent)
    , m_bearExportStep([](const QString &identifier, const QString &token) {
        BearExportManager::shared().handleCallback(identifier, token);
    })
    , m_clock(&Clock::system())
    , m_scheduler(&DelayScheduler::system())
{
}

void URLActionHandler::setTimeline(const Clock &clock, const DelayScheduler &scheduler)
{
    m_clock = &clock;
    m_scheduler = &scheduler;
}

void URLActionHandler::setAppDatabase(AppDatabase *database)
{
    m_appDatabase = database;
    m_keeper = database ? VaultKeeper::of(*database) : nullptr;
    Q_EMIT appDatabaseChanged();
}

void URLActionHandler::setVaultManager(std::shared_ptr<VaultManager> vault)
{
    m_vaultManager = std::move(vault);
}

void URLActionHandler::setDelegate(URLActionDelegate *delegate)
{
    m_delegate = delegate;
}

void URLActionHandler::setOpenNewWindow(std::function<void()> open)
{
    m_openNewWindow = std::move(open);
}

void URLActionHandler::setPendingSelectNoteId(std::optional<qint64> id)
{
    if (id == m_pendingSelectNoteId)
        return;
    m_pendingSelectNoteId = id;
    Q_EMIT pendingSelectNoteIdChanged();
}

void URLActionHandler::setPendingBrowseQuery(const std::optional<QString> &query)
{
    if (query == m_pendingBrowseQuery)
        return;
    m_pendingBrowseQuery = query;
    Q_EMIT pendingBrowseQueryChanged();
}

void URLActionHandler::setPendingNewWindowNoteId(std::optional<qint64> id)
{
    if (id == m_pendingNewWindowNoteId)
        return;
    m_pendingNewWindowNoteId = id;
    Q_EMIT pendingNewWindowNoteIdChanged();
}

void URLActionHandler::setPendingFileURLs(QList<QUrl> urls)
{
    m_pendingFileURLs = std::move(urls);
    Q_EMIT pendingFileURLsChanged();
}

// URL actions --------------------------------------------------------------

URLActionHandler::Outcome URLActionHandler::handleURL(const QString &url)
{
    Outcome outcome;
    outcome.parsed = URLSchemeRouter::parse(url);
    if (!outcome.parsed) {
        qCCritical(log::urlAction, "Could not parse URL: %s", qUtf8Printable(url));
        return outcome;
    }
    ParsedURL &parsed = *outcome.parsed;
    const URLAction &action = parsed.action;
    qCInfo(log::urlAction, "Handling URL action: /%s", qUtf8Printable(action.name()));
    // The note is found once: the question names it, and the action acts on
    // it, even when another note took its title while the question (which
    // runs the event loop) was up. A failure to find it is the action's,
    // thrown when the action comes to its note, after its own checks.
    Found found;
    if (m_appDatabase && action.kind != URLAction::Kind::bearExportStep && !action.namesSeveralNotes) {
        try {
            found.note = findTarget(action);
        } catch (const URLActionError &failure) {
            found.failure = std::current_exception();
            found.missing = failure.kind() == URLActionError::Kind::noteNotFound && namesANote(action);
        } catch (...) {
            found.failure = std::current_exception();
        }
    }
    QString note = found.note ? found.note->title : QString();
    if (action.kind == URLAction::Kind::create)
        note = action.title.value_or(QString());
    // Asked before the action runs, as a link in a note is: the question is
    // whether to run it and send its answer, so a refusal runs nothing. An
    // action that names several notes is refused unasked all the same.
    const bool allowedByUser = answersAllowed(parsed, note, found.missing);
    if (!allowedByUser) {
        parsed.refusedAnswerURLs += parsed.askedAnswerURLs;
        parsed.askedAnswerURLs.clear();
    }
    try {
        if (!allowedByUser && !action.namesSeveralNotes)
            throw URLActionError(URLActionError::Kind::notAllowed);
        const QScopedValueRollback<std::optional<Found>> performing(m_found, std::move(found));
        const QScopedValueRollback answered(m_successAnswered, parsed.successURL.has_value());
        outcome.result = perform(action);
    } catch (const URLActionError &error) {
        qCCritical(log::urlAction, "URL action failed: %s", qUtf8Printable(error.message()));
        outcome.error = error.message();
    } catch (const DatabaseError &error) {
        qCCritical(log::urlAction, "URL action failed: %s", qUtf8Printable(error.description()));
        // What went wrong inside is no business of the caller's.
        outcome.error = QStringLiteral("Internal error");
    }
    if (m_deferred) {
        // Answered once the text lands or is given up.
        WaitingText waiting = *std::exchange(m_deferred, std::nullopt);
        waiting.wait = ++m_waits;
        waiting.successURL = parsed.successURL;
        waiting.errorURL = parsed.errorURL;
        waiting.allowedByUser = allowedByUser;
        qCWarning(log::urlAction, "The text added to note %lld waits for the database: %s",
                  qlonglong(waiting.noteId), qUtf8Printable(waiting.reason));
        outcome.result.reset();
        outcome.waiting = waiting.wait;
        m_waitingTexts.push_back(std::move(waiting));
        if (m_retryDelay.count() == 0)
            scheduleRetry(firstRetryDelay);
        return outcome;
    }
    if (outcome.result && parsed.successURL)
        answer(URLSchemeRouter::successCallbackURL(*parsed.successURL, *outcome.result), allowedByUser);
    else if (outcome.error && parsed.errorURL)
        answer(URLSchemeRouter::errorCallbackURL(*parsed.errorURL, -1, *outcome.error), allowedByUser);
    return outcome;
}

bool URLActionHandler::answersAllowed(const ParsedURL &parsed, const QString &note, bool noteMissing)
{
    if (parsed.askedAnswerURLs.isEmpty())
        return true;
    bool allowed = false;
    // The question runs the event loop: another program's request arriving
    // meanwhile is refused, never stacked over the first. An action refused
    // anyway asks nothing.
    const URLAction &action = parsed.action;
    if (m_answerConsent && !m_asking && !action.namesSeveralNotes) {
        AnswerRequest request;
        request.action = action.name();
        request.note = note;
        request.addresses = parsed.askedAnswerURLs;
        request.requester = launchRequester();
        if (action.kind == URLAction::Kind::list && action.query && !action.query->isEmpty())
            request.query = action.query;
        if (noteMissing) {
            request.noteMissing = true;
            request.uuid = action.uuid;
            request.id = action.id;
            request.title = action.title;
            if (parsed.errorURL)
                request.failureAddress = parsed.errorURL->toString();
        }
        const QScopedValueRollback asking(m_asking, true);
        allowed = m_answerConsent(request);
    }
    if (!allowed) {
        for (const QString &address : parsed.askedAnswerURLs) {
            qCWarning(log::urlAction, "Refused answer URL with scheme %s",
                      qUtf8Printable(address.section(QLatin1Char(':'), 0, 0).toLower()));
        }
    }
    return allowed;
}

void URLActionHandler::answer(const std::optional<QUrl> &url, bool allowedByUser)
{
    // Appending the answer's items keeps the caller's shape; checked again
    // all the same, as nothing else stands between an answer and the desktop.
    if (!url)
        return;
    if (URLSchemeRouter::isFollowedAnswer(*url) || (allowedByUser && URLSchemeRouter::isAllowedAnswer(*url)))
        DesktopServices::current().openUrl(*url);
}

URLSchemeRouter::Result URLActionHandler::perform(const URLAction &action)
{
    if (action.kind == URLAction::Kind::bearExportStep) {
        qCInfo(log::urlAction, "Bear export step callback: identifier=%s",
               action.identifier ? qUtf8Printable(*action.identifier) : "<nil>");
        if (m_bearExportStep)
            m_bearExportStep(action.identifier.value_or(QString()), action.token.value_or(QString()));
        return {};
    }
    // Guessing which note was meant could answer with another's text.
    if (action.namesSeveralNotes)
        throw URLActionError(URLActionError::Kind::severalNotes);
    if (!m_appDatabase)
        throw URLActionError(URLActionError::Kind::noDatabaseAvailable);
    switch (action.kind) {
    case URLAction::Kind::create:
        return create(action);
    case URLAction::Kind::open:
        return open(action);
    case URLAction::Kind::addText:
        return addText(action);
    case URLAction::Kind::get:
        return get(action);
    case URLAction::Kind::list:
        return list(action);
    case URLAction::Kind::search:
        setPendingBrowseQuery(action.query.value_or(QString()));
        bringToFront();
        return {};
    case URLAction::Kind::exportNote:
        return exportNote(action);
    case URLAction::Kind::bearExportStep:
        break;
    }
    return {};
}

void URLActionHandler::bringToFront()
{
    if (m_bringMainWindowToFront)
        m_bringMainWindowToFront();
}

PrefixMapping URLActionHandler::prefixMapping() const
{
    return m_captureService ? m_captureService->prefixMapping() : PrefixMapping::defaults();
}

std::optional<qint64> URLActionHandler::currentNoteId() const
{
    return m_delegate ? m_delegate->currentNoteId() : std::nullopt;
}

std::optional<QString> URLActionHandler::clipboardText(const ClipboardRequest &request)
{
    // The question runs the event loop: another program's request arriving
    // meanwhile is refused, never stacked over the first.
    if (!m_clipboardConsent || m_asking)
        throw URLActionError(URLActionError::Kind::clipboardNotAllowed);
    bool allowed = false;
    {
        const QScopedValueRollback asking(m_asking, true);
        allowed = m_clipboardConsent(request);
    }
    if (!allowed)
        throw URLActionError(URLActionError::Kind::clipboardNotAllowed);
    if (!m_pasteboard || !m_pasteboard->types().contains(plainTextType))
        return std::nullopt;
    return QString::fromUtf8(m_pasteboard->data(plainTextType));
}

QString URLActionHandler::wrapped(const QString &text, const std::optional<QString> &type) const
{
    const std::optional<ItemType> itemType = type ? ItemType::fromRawValue(*type) : std::nullopt;
    if (!itemType)
        return text;
    return wrapCapturedText(text, itemType->prefix(prefixMapping()));
}

void URLActionHandler::refuseTooLarge(const QString &text)
{
    if (const std::optional<QString> refusal = TextLimit::refusal(text))
        throw URLActionError(URLActionError::Kind::textTooLarge, *refusal);
}

bool URLActionHandler::namesANote(const URLAction &action) { return action.uuid || action.id || action.title; }

std::optional<Note> URLActionHandler::findTarget(const URLAction &action)
{
    switch (action.kind) {
    case URLAction::Kind::open:
    case URLAction::Kind::get:
        return findNamedNote(action);
    case URLAction::Kind::exportNote:
        if (namesANote(action))
            return findNamedNote(action);
        return std::nullopt;
    case URLAction::Kind::addText:
        break;
    case URLAction::Kind::create:
    case URLAction::Kind::list:
    case URLAction::Kind::search:
    case URLAction::Kind::bearExportStep:
        return std::nullopt;
    }
    if (namesANote(action))
        return findNamedNote(action);
    std::optional<Note> target;
    if (m_captureService && m_captureService->targetNoteId())
        target = m_appDatabase->fetchNote(*m_captureService->targetNoteId());
    if (!target) {
        if (const std::optional<qint64> current = currentNoteId())
            target = m_appDatabase->fetchNote(*current);
    }
    if (!target)
        throw URLActionError(URLActionError::Kind::noNoteSpecified);
    return target;
}

std::optional<Note> URLActionHandler::actedOn(const URLAction &action)
{
    if (!m_found)
        return findTarget(action);
    if (m_found->failure)
        std::rethrow_exception(m_found->failure);
    if (!m_found->note)
        return std::nullopt;
    // The same note, as it is now: the question ran the event loop.
    if (std::optional<Note> now = m_appDatabase->fetchNote(*m_found->note->id))
        return now;
    throw URLActionError(URLActionError::Kind::noteNotFound);
}

Note URLActionHandler::findNamedNote(const URLAction &action)
{
    if (std::optional<Note> note = m_appDatabase->fetchNamedNote(action.uuid, action.id, action.title))
        return *note;
    throw URLActionError(URLActionError::Kind::noteNotFound);
}

URLSchemeRouter::Result URLActionHandler::create(const URLAction &action)
{
    AppDatabase &database = *m_appDatabase;
    const QString title = VaultMigrator::availableTitle(
        database, AutomationNotes::cleanTitle(action.title.value_or(QStringLiteral("Untitled"))), std::nullopt,
        m_vaultManager.get());
    const std::optional<QString> text = action.clipboard ? clipboardText({action.name(), title, m_successAnswered}) : action.text;
    const QString body = text && !text->isEmpty() ? wrapped(*text, action.type) : QString();
    refuseTooLarge(body);
    const Note note = AutomationNotes::createNote(database, title, body, prefixMapping());
    AutomationNotes::mirror(note, *m_appDatabase, m_vaultManager.get(), log::urlAction());
    if (action.select)
        setPendingSelectNoteId(note.id);
    if (action.open)
        bringToFront();
    return noteResult(note);
}

URLSchemeRouter::Result URLActionHandler::open(const URLAction &action)
{
    const Note note = *actedOn(action);
    setPendingSelectNoteId(note.id);
    bringToFront();
    return noteResult(note);
}

URLSchemeRouter::Result URLActionHandler::addText(const URLAction &action)
{
    std::optional<QString> text = action.text;
    const auto missingText = [&text] { return !text || text->isEmpty(); };
    if (!action.clipboard && missingText())
        throw URLActionError(URLActionError::Kind::missingParameter, QStringLiteral("text"));
    const std::optional<Note> target = actedOn(action);
    // The question names the note the clipboard would go to.
    if (action.clipboard) {
        text = clipboardText({action.name(), target->title, m_successAnswered});
        if (missingText())
            throw URLActionError(URLActionError::Kind::missingParameter, QStringLiteral("text"));
    }
    WaitingText adding;
    adding.noteId = *target->id;
    adding.title = target->title;
    adding.markup = wrapped(*text, action.type);
    adding.mode = action.mode;
    adding.mapping = prefixMapping();
    refuseTooLarge(adding.markup);
    // The keeper gives it to the windows showing the note, as their own edit
    // at its end or start, or to its row and file; the answer waits for the
    // store. A text for a note whose earlier texts still wait goes after
    // them.
    std::optional<VaultKeeper::Appended> added;
    if (hasWaitingText(adding.noteId))
        adding.reason = QStringLiteral("an earlier text for the note waits");
    else
        added = addNow(adding, &adding.reason, false);
    if (!added) {
        adding.giveUpAt = m_clock->now().addMSecs(std::chrono::milliseconds(longestDatabaseWait).count());
        m_deferred = std::move(adding);
        return noteResult(*target);
    }
    AutomationNotes::requireStored(*added, *target->id, log::urlAction());
    return noteResult(added->note ? *added->note : *target);
}

std::optional<VaultKeeper::Appended> URLActionHandler::addNow(const WaitingText &text, QString *waitReason,
                                                              bool waitForLock)
{
    VaultKeeper &keeper = *m_keeper;
    // A note no window shows takes the text in a write of its row on this
    // thread, which, while another process holds the database, would hold
    // every window still in SQLite's busy wait and then fail: asked first,
    // without waiting, the text waits on the event loop instead. A window
    // showing the note takes it as typing and stores it when it can.
    if (!waitForLock && !keeper.isOpen(text.noteId) && m_appDatabase->dbQueue().isWriteLockedElsewhere()) {
        *waitReason = QStringLiteral("database is locked");
        return std::nullopt;
    }
    VaultKeeper::Appended added = text.mode == URLAction::AddTextMode::append
        ? keeper.append(text.noteId, text.markup, text.mapping)
        : keeper.prepend(text.noteId, text.markup, text.mapping);
    if (added.outcome == VaultKeeper::Appended::Outcome::failed) {
        // Nothing changed: the next try adds it once.
        *waitReason = added.reason;
        return std::nullopt;
    }
    return added;
}

bool URLActionHandler::hasWaitingText(qint64 noteId) const
{
    return std::any_of(m_waitingTexts.begin(), m_waitingTexts.end(),
                       [noteId](const WaitingText &text) { return text.noteId == noteId; });
}

void URLActionHandler::scheduleRetry(std::chrono::milliseconds delay)
{
    m_retryDelay = delay;
    // Only the try asked for last runs: one that an early end of the wait
    // left pending finds another counted after it.
    const quint64 retry = ++m_retries;
    m_scheduler->after(delay, this, [this, retry] {
        if (retry == m_retries)
            retryWaitingTexts();
    });
}

void URLActionHandler::retryWaitingTexts(bool last)
{
    // As the editor tries a store again: soon, then less often.
    static constexpr std::chrono::milliseconds longestDelay{2000};
    QSet<qint64> stillWaiting;
    QList<DroppedText> givenUp;
    QString reason;
    // At the end, one text lets the database's busy wait run its course;
    // the others do not wait for it a second time.
    bool waitForLock = last;
    for (qsizetype i = 0; i < m_waitingTexts.size();) {
        WaitingText &text = m_waitingTexts[i];
        if (stillWaiting.contains(text.noteId)) {
            ++i;
            continue;
        }
        std::optional<VaultKeeper::Appended> added;
        if (m_appDatabase && m_keeper) {
            added = addNow(text, &text.reason, waitForLock);
            if (!added)
                waitForLock = false;
        } else {
            text.reason = QStringLiteral("no database");
        }
        if (!added && !last && m_clock->now() < text.giveUpAt) {
            stillWaiting.insert(text.noteId);
            ++i;
            continue;
        }
        const WaitingText ended = m_waitingTexts.takeAt(i);
        if (!added) {
            givenUp << DroppedText{ended.title, ended.markup};
            reason = ended.reason;
        }
        settle(ended, added);
    }
    if (!givenUp.isEmpty()) {
        const NextStartNotice::Notice notice = notAddedNotice(givenUp, reason);
        qCWarning(log::urlAction, "%s (%s)", qUtf8Printable(notice.message), qUtf8Printable(reason));
        // At the end of the process a box would close with it unread.
        const auto &tell = last && m_tellUserAtNextStart ? m_tellUserAtNextStart : m_tellUser;
        if (tell)
            tell(notice);
    }
    if (m_waitingTexts.isEmpty()) {
        m_retryDelay = std::chrono::milliseconds(0);
        ++m_retries;
        return;
    }
    scheduleRetry(std::min(m_retryDelay * 2, longestDelay));
}

NextStartNotice::Notice URLActionHandler::notAddedNotice(const QList<DroppedText> &dropped, const QString &reason)
{
    // The note named as every question names a title from outside: it is
    // the sender's, and the notice must say what happened, whatever the
    // title holds.
    QStringList notes;
    for (const DroppedText &text : dropped)
        notes << QuestionText::quoted(text.title);
    const QString why = plainReasonNotStored(reason);
    NextStartNotice::Notice notice;
    notice.title = QStringLiteral("Text Not Added");
    if (dropped.size() == 1) {
        notice.message = tr("Tessaly could not store the text another program added to the note %1 through a link: "
                            "%2. The text was not added; here it is, to copy and add again.")
                             .arg(notes.first(), why);
        notice.text = dropped.first().text;
        return notice;
    }
    notice.message = tr("Tessaly could not store the texts other programs added to the notes %1 through links: %2. "
                        "The texts were not added; here they are, to copy and add again.")
                         .arg(notes.join(QStringLiteral(", ")), why);
    QStringList texts;
    for (qsizetype i = 0; i < dropped.size(); ++i)
        texts << tr("For the note %1:").arg(notes[i]) + QLatin1Char('\n') + dropped[i].text;
    notice.text = texts.join(QStringLiteral("\n\n"));
    return notice;
}

void URLActionHandler::settle(const WaitingText &text, const std::optional<VaultKeeper::Appended> &added)
{
    std::optional<URLSchemeRouter::Result> result;
    QString error;
    if (added) {
        try {
            AutomationNotes::requireStored(*added, text.noteId, log::urlAction());
            if (added->note) {
                result = noteResult(*added->note);
            } else if (const std::optional<Note> note = m_appDatabase->fetchNote(text.noteId)) {
                result = noteResult(*note);
            } else {
                result = URLSchemeRouter::Result{};
            }
        } catch (const URLActionError &failure) {
            error = failure.message();
        } catch (const DatabaseError &failure) {
            // The text landed: only its answer's read failed.
            qCWarning(log::urlAction, "The note %lld could not be read for its answer: %s", qlonglong(text.noteId),
                      qUtf8Printable(failure.description()));
            result = URLSchemeRouter::Result{};
        }
    } else {
        qCWarning(log::urlAction, "The text added to note %lld is not stored: %s", qlonglong(text.noteId),
                  qUtf8Printable(text.reason));
        error = URLActionError(URLActionError::Kind::noDatabaseAvailable).message();
    }
    if (result) {
        qCInfo(log::urlAction, "The text added to note %lld is stored after its wait", qlonglong(text.noteId));
        if (text.successURL)
            answer(URLSchemeRouter::successCallbackURL(*text.successURL, *result), text.allowedByUser);
    } else {
        qCCritical(log::urlAction, "URL action failed: %s", qUtf8Printable(error));
        if (text.errorURL)
            answer(URLSchemeRouter::errorCallbackURL(*text.errorURL, -1, error), text.allowedByUser);
    }
    Q_EMIT waitEnded(text.wait, result.has_value(), error);
}

void URLActionHandler::finishWaitingTexts()
{
    if (!m_waitingTexts.isEmpty())
        retryWaitingTexts(true);
}

URLSchemeRouter::Result URLActionHandler::get(const URLAction &action)
{
    const Note note = *actedOn(action);
    QString text = note.rawText;
    if (action.format != URLAction::ExportFormat::raw && note.id && note.id == currentNoteId()) {
        // Only the open note has a rendered form.
        if (m_delegate) {
            text = action.format == URLAction::ExportFormat::markdown ? m_delegate->renderedMarkdown()
                                                                       : m_delegate->renderedHTML();
        }
    }
    return {{QStringLiteral("uuid"), note.uuid},
            {QStringLiteral("title"), note.title},
            {QStringLiteral("createdAt"), AutomationNotes::isoDate(note.createdAt)},
            {QStringLiteral("updatedAt"), AutomationNotes::isoDate(note.updatedAt)},
            {QStringLiteral("text"), text}};
}

URLSchemeRouter::Result URLActionHandler::list(const URLAction &action)
{
    QList<Note> notes = m_appDatabase->fetchAllNotes();
    if (action.query && !action.query->isEmpty())
        notes = AutomationNotes::titlesContaining(notes, *action.query);
    return {{QStringLiteral("notes"), AutomationNotes::notesJson(notes, QStringLiteral("uuid"))}};
}

URLSchemeRouter::Result URLActionHandler::exportNote(const URLAction &action)
{
    if (const std::optional<Note> named = actedOn(action))
        setPendingSelectNoteId(named->id);
    if (m_delegate)
        m_delegate->exportCurrentNote(action.destination);
    const std::optional<qint64> current = currentNoteId();
    if (!current)
        return {};
    const std::optional<Note> note = m_appDatabase->fetchNote(*current);
    return note ? noteResult(*note) : URLSchemeRouter::Result();
}

// Opening files --------------------------------------------------------------

void URLActionHandler::openFiles(const QList<QUrl> &urls)
{
    if (!canOpenFiles()) {
        setPendingFileURLs(m_pendingFileURLs + urls);
        return;
    }
    for (const QUrl &url : urls)
        m_fileOpener(url, *m_appDatabase);
    if (m_bringMainWindowToFront)
        m_bringMainWindowToFront();
}

void URLActionHandler::openPendingFiles()
{
    if (!canOpenFiles() || m_pendingFileURLs.isEmpty())
        return;
    const QList<QUrl> urls = m_pendingFileURLs;
    setPendingFileURLs({});
    for (const QUrl &url : urls)
        m_fileOpener(url, *m_appDatabase);
}

bool URLActionHandler::openFile(const QUrl &file, AppDatabase &database)
{
    const QString path = file.toLocalFile();
    const QFileInfo info(path);
    const QString fileTitle = info.completeBaseName();
    const bool markdown = hasMarkdownExtension(path);
    // Converting can make one line several: the note is held to the limit,
    // not only the file. None, logged, over it.
    const auto converted = [markdown, &path](const QString &text) -> std::optional<QString> {
        if (!markdown)
            return text;
        QString note = MarkdownToTessaly::convert(text, PrefixMapping::defaults());
        if (const std::optional<QString> refusal = TextLimit::refusal(note)) {
            qCCritical(log::urlAction, "File open failed: %s: %s once converted", qUtf8Printable(path),
                       qUtf8Printable(*refusal));
            return std::nullopt;
        }
        return note;
    };

    if (m_vaultManager) {
        QString vaultPath = QDir::cleanPath(m_vaultManager->vaultPath());
        if (!vaultPath.endsWith(QLatin1Char('/')))
            vaultPath += QLatin1Char('/');
        if (QDir::cleanPath(info.absoluteFilePath()).startsWith(vaultPath)) {
            // Notes pair with vault files by the file name their title
            // gives: a live note first, else a trashed one.
            std::optional<Note> paired;
            try {
                const QString name = VaultManager::fileName(fileTitle);
                for (const Note &note : database.fetchNoteList()) {
                    if (VaultManager::fileName(note.title) == name)
                        paired = note;
                }
                if (!paired) {
                    for (const Note &note : database.fetchTrashedNotes()) {
                        if (VaultManager::fileName(note.title) == name) {
                            paired = note;
                            break;
                        }
                    }
                }
            } catch (const DatabaseError &error) {
                // Unpaired, the file would become a second note of its own.
                qCCritical(log::urlAction, "File open failed: %s", qUtf8Printable(error.description()));
                return false;
            }
            if (paired) {
                setPendingSelectNoteId(paired->id);
                qCInfo(log::urlAction, "File open: navigating to vault note '%s'", qUtf8Printable(paired->title));
                return true;
            }
            if (const std::optional<QString> text = AutomationNotes::readTextFile(path, nullptr)) {
                const std::optional<QString> noteText = converted(*text);
                if (!noteText)
                    return false;
                Note note;
                try {
                    note = AutomationNotes::importNote(database, fileTitle, *noteText);
                } catch (const DatabaseError &error) {
                    qCCritical(log::urlAction, "File open failed: %s", qUtf8Printable(error.description()));
                    return false;
                }
                // The file is in the vault already: nothing is written there.
                setPendingSelectNoteId(note.id);
                qCInfo(log::urlAction, "File open: imported vault note '%s'", qUtf8Printable(note.title));
                return true;
            }
        }
    }

    QString error;
    const std::optional<QString> text = AutomationNotes::readTextFile(path, &error);
    if (!text) {
        qCCritical(log::urlAction, "File open failed: %s", qUtf8Printable(error));
        return false;
    }
    const std::optional<QString> noteText = converted(*text);
    if (!noteText)
        return false;
    Note note;
    try {
        // A title no live note has, nor any file in the vault, as a note
        // made by a link or the bus gets: a trashed note's leaves it free.
        // A failed read fails the open: a guessed title could be another
        // note's.
        const QString title = VaultMigrator::availableTitle(database, fileTitle, std::nullopt, m_vaultManager.get());
        note = AutomationNotes::importNote(database, title, *noteText);
    } catch (const DatabaseError &failure) {
        qCCritical(log::urlAction, "File open failed: %s", qUtf8Printable(failure.description()));
        return false;
    }
    AutomationNotes::mirror(note, *m_appDatabase, m_vaultManager.get(), log::urlAction());
    setPendingNewWindowNoteId(note.id);
    if (m_openNewWindow)
        m_openNewWindow();
    qCInfo(log::urlAction, "File open: imported external file as '%s' → new window", qUtf8Printable(note.title));
    return true;
}

} // namespace tessaly

#include "moc_URLActionHandler.cpp"
