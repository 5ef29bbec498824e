#pragma once

#include "URLActionDelegate.h"
#include "URLSchemeRouter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/NextStartNotice.h"
#include "storage/Note.h"
#include "vault/VaultKeeper.h"
#include "TessalyCore/PrefixMapping.h"

#include <QDateTime>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AppDatabase;
class Clock;
class DelayScheduler;
class Pasteboard;
class QuickCaptureService;
class VaultManager;

// The meeting point of the window-less automation code (URL actions, files
// opened with the program) and the main windows. It holds the database and
// vault of the window set up last and a weak link to that window's answer
// object, and it keeps requests for a window until one takes them: a note to
// select, a search to show, a note to open in a new window, files waiting
// for a database.
//
// It performs the actions of the tessaly: URL scheme (handle): against the
// database and vault it was given, or as requests the window carries out,
// answering the caller on its "x-success" or "x-error" URL through
// DesktopServices. URLs are not kept: before a window gave it a database,
// every action but "bear-export-step" answers "Database not available".
//
// Reading the clipboard for an action needs the user's consent, asked each
// time through the consent question; without one the action fails with
// "Clipboard access not allowed" and changes nothing.
//
// An answer goes to its URL without a question only in the shape
// "scheme://x-callback-url/...". A URL with any other answer the router lets
// through ("feed:https://...", "maps:q=") runs its action only once the
// question allowed it, asked before anything runs: the action and the
// answer together. Without a question, or when the user does not allow it,
// nothing runs, no note changes, the answer is refused and logged "Refused
// answer URL with scheme <scheme>", and the action fails with "Action not
// allowed", answered where answers go unasked.
//
// A text added to a note no window shows, while the database takes no
// writes (another process holds it), waits for it as typing into a window
// does, without holding the windows still: tried again soon, then less
// often, for at most longestDatabaseWait, then given up, answered "Database
// not available", logged and told to the user. Its answer goes once it ends
// either way; a text given up never lands later, and each one that lands is
// answered as stored. Texts for one note land in the order they came.
//
// The three pending requests signal only a real change; every other field
// signals each assignment.
//
// Main thread only.
class URLActionHandler : public QObject {
    Q_OBJECT
public:
    // Opens one file as a note, given the database.
    using FileOpener = std::function<void(const QUrl &file, AppDatabase &database)>;

    // The one handler of the process, created on first use.
    static URLActionHandler &shared();

    explicit URLActionHandler(QObject *parent = nullptr);

    AppDatabase *appDatabase() const { return m_appDatabase; }
    void setAppDatabase(AppDatabase *database);

    const std::shared_ptr<VaultManager> &vaultManager() const { return m_vaultManager; }
    void setVaultManager(std::shared_ptr<VaultManager> vault);

    // Null once the window's answer object is gone.
    URLActionDelegate *delegate() const { return m_delegate; }
    void setDelegate(URLActionDelegate *delegate);

    // Opens a new main window; unset until a window is set up.
    const std::function<void()> &openNewWindow() const { return m_openNewWindow; }
    void setOpenNewWindow(std::function<void()> open);

    std::optional<qint64> pendingSelectNoteId() const { return m_pendingSelectNoteId; }
    void setPendingSelectNoteId(std::optional<qint64> id);

    const std::optional<QString> &pendingBrowseQuery() const { return m_pendingBrowseQuery; }
    void setPendingBrowseQuery(const std::optional<QString> &query);

    std::optional<qint64> pendingNewWindowNoteId() const { return m_pendingNewWindowNoteId; }
    void setPendingNewWindowNoteId(std::optional<qint64> id);

    // What an action wants the clipboard for: the action's name, the
    // title of the note the text would go to, and whether the caller gets
    // an answer once the text is in (the link names a success address).
    struct ClipboardRequest {
        QString action;
        QString note;
        bool answered = false;
    };
    // Asks the user whether an action may read the clipboard; true when
    // allowed. Runs the event loop while it asks. While one question is up,
    // any other request is refused without a question.
    using ClipboardConsent = std::function<bool(const ClipboardRequest &request)>;
    // What an answer of another shape than "scheme://x-callback-url/..."
    // would do: the action's name, the title of the note it acts on (found
    // before the question, the note the action then uses; for create the
    // title asked for; empty when it acts on none or none was found), and
    // the addresses the answers go to, as given.
    struct AnswerRequest {
        QString action;
        QString note;
        // What "list" looks for in the titles; none when it lists every
        // note, and for the other actions.
        std::optional<QString> query;
        QStringList addresses;
        // Who asks, as far as the program knows.
        QString requester;
        // The note the action names, as the link names it, when no note is
        // that note: the action then changes nothing, and only the failure
        // address (any shape, asked about or not) hears of it.
        bool noteMissing = false;
        std::optional<QString> uuid;
        std::optional<qint64> id;
        std::optional<QString> title;
        std::optional<QString> failureAddress;
    };
    // URLs reach the handler from launches: a program (a browser, the
    // desktop, a script) started Tessaly with the link.
    static QString launchRequester() { return QStringLiteral("A program that started Tessaly with a link"); }
    // Asks the user whether the answers may be sent; true when allowed.
    // Runs the event loop while it asks; refused without a question while
    // another question is up.
    using AnswerConsent = std::function<bool(const AnswerRequest &request)>;
    // One answer of Bear in a running export chain: the note identifier and
    // the token the chain put in its callback (empty when absent).
    using BearExportStep = std::function<void(const QString &identifier, const QString &token)>;

    // The quick-capture service: its prefix mapping and target note.
    // Without one, text goes in with the default mapping and there is no
    // capture target.
    QuickCaptureService *captureService() const { return m_captureService; }
    void setCaptureService(QuickCaptureService *capture) { m_captureService = capture; }
    // Where "clipboard=yes" reads the text, once the consent question said
    // yes. Not owned.
    void setPasteboard(Pasteboard *pasteboard) { m_pasteboard = pasteboard; }
    void setClipboardConsent(ClipboardConsent consent) { m_clipboardConsent = std::move(consent); }
    void setAnswerConsent(AnswerConsent consent) { m_answerConsent = std::move(consent); }
    // Where Bear's answers go: the Bear export's chain unless replaced.
    void setBearExportStep(BearExportStep step) { m_bearExportStep = std::move(step); }
    // Tells the user something they did not ask about and should know: a
    // text from a link that was given up ("Text Not Added"), said in plain
    // words (the database's own error goes to the log), naming the note as
    // the questions name it, with the text itself apart (Notice::text), to
    // copy and add again. Nothing is told without one.
    using TellUser = std::function<void(const NextStartNotice::Notice &notice)>;
    // A text given up: the title of the note it was for, and the text as it
    // would have been added.
    struct DroppedText {
        QString title;
        QString text;
    };
    // The notice told of texts given up, `reason` what the database last
    // said of the last of them.
    static NextStartNotice::Notice notAddedNotice(const QList<DroppedText> &dropped, const QString &reason);
    void setTellUser(TellUser tell) { m_tellUser = std::move(tell); }
    // Where what the user should know goes once the process is ending
    // (finishWaitingTexts): kept for the next start, for no one would see
    // it now. Without one it is told as any other. Either way it is logged.
    void setTellUserAtNextStart(TellUser tell) { m_tellUserAtNextStart = std::move(tell); }
    // The clock and the waits of the texts waiting for the database; the
    // system's unless set (tests hand in a manual pair). Both must outlive
    // the handler.
    void setTimeline(const Clock &clock, const DelayScheduler &scheduler);

    // How long a text added to a note waits for the database at most.
    static constexpr std::chrono::seconds longestDatabaseWait{30};
    // Texts waiting for the database, not yet answered.
    qsizetype waitingTexts() const { return m_waitingTexts.size(); }
    // Tries each waiting text once more, now, letting the database wait as
    // any write does, and answers it: stored, or given up. For the end of
    // the process, which would otherwise drop them unanswered.
    void finishWaitingTexts();

    // Brings the first main window to the front, and the program with it.
    void bringToFront();

    // A text over the text limit (TextLimit), given, from the clipboard or
    // as the note it would make, fails with "Text longer than 100,000
    // lines" (or "larger than 4 MiB") and changes nothing.
    //
    // A URL whose parameters could name more than one note ("title=A&
    // title=B", "Title=A&title=B") fails with "The link names more than one
    // note" without a question, its answer sent only where answers go
    // unasked. A uuid, an id and a title together name one note: the first
    // of them that finds one, in that order.
    //
    // The note an action acts on is found once, before any question: the
    // answer question names it by its title, and the action acts on that
    // note (read again by its id once the question is answered).
    //
    // Performs the action a tessaly: URL names and answers the caller. A URL
    // that names no action is only logged "Could not parse URL: <url>".
    void handle(const QString &url) { handleURL(url); }
    // The same, telling what happened: the URL taken apart (none when it
    // named no action; answers the user did not allow moved to its refused
    // ones), and the action's result or error message, or, for a text that
    // waits for the database, neither but the number of its wait, whose end
    // waitEnded tells.
    struct Outcome {
        std::optional<ParsedURL> parsed;
        std::optional<URLSchemeRouter::Result> result;
        std::optional<QString> error;
        std::optional<quint64> waiting;
    };
    Outcome handleURL(const QString &url);

    // Files that arrived while no file could be opened, in arrival order.
    const QList<QUrl> &pendingFileURLs() const { return m_pendingFileURLs; }

    // The routine that opens one file (openFile in the program), and what
    // brings the first main window to the front, and the program with it,
    // after files were opened and when an action asks for it. Files wait in
    // pendingFileURLs until there is both a database and a routine.
    void setFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }
    void setBringMainWindowToFront(std::function<void()> bring) { m_bringMainWindowToFront = std::move(bring); }

    // Opens each file in order and brings the first main window to the
    // front; without a database, queues them all (one change signal).
    void openFiles(const QList<QUrl> &urls);
    // Takes the queue (one change signal) and opens each file in order;
    // nothing without a database or with an empty queue.
    void openPendingFiles();

    // Makes a note of the file: a file in the vault folder (or below it)
    // whose note exists is only shown; any other file is read as UTF-8
    // (Markdown converted with the default prefixes) and stored, a file
    // from outside the vault under a title no other live note has (as
    // VaultMigrator::availableTitle gives it), written to
    // the vault and opened in a new window. A file that cannot be read as a
    // note (not a regular file, over the text limit, not UTF-8) is only
    // logged "File open failed: <path>: <reason>", and so is Markdown whose
    // converted note would be over the limit ("... longer than 100,000
    // lines once converted"). A note made here is stored with its text
    // alone: the editor that shows it stores its items. True when a note
    // was shown or made.
    bool openFile(const QUrl &file, AppDatabase &database);

Q_SIGNALS:
    void appDatabaseChanged();
    void pendingSelectNoteIdChanged();
    void pendingBrowseQueryChanged();
    void pendingNewWindowNoteIdChanged();
    void pendingFileURLsChanged();
    // A text that waited for the database ended (Outcome::waiting): stored,
    // or not, with the error message its answer carries.
    void waitEnded(quint64 wait, bool stored, const QString &error);

private:
    // A text add-text adds, from when it is tried to its answer:
    //
    //   state           | what happens                    | moves it to
    //   ----------------+---------------------------------+-------------------------------
    //   tried at once   | the keeper takes it (a window   | answered (x-success)
    //                   |   showing the note, or its row) |
    //                   | the note is gone, the text too  | answered (x-error)
    //                   |   large                         |
    //                   | another process holds the       | waiting, unanswered
    //                   |   database, or it refused the   |
    //                   |   write; an earlier text for    |
    //                   |   the note waits                |
    //   waiting         | a try (0.25 s, doubling to 2 s) | answered (x-success)
    //                   |   lands it                      |
    //                   | a try finds the note gone       | answered (x-error)
    //                   | a try past longestDatabaseWait  | given up: "Database not available",
    //                   |   still cannot write            |   logged, told to the user, dropped
    //                   | the process ends                | one last try that lets the database
    //                   |                                 |   wait, then as above, but told to
    //                   |                                 |   the user at the next start
    //
    // A waiting text, with what answers it once it ends.
    struct WaitingText {
        // The number of its wait.
        quint64 wait = 0;
        qint64 noteId = 0;
        // The note's title when the text came, for the user.
        QString title;
        QString markup;
        URLAction::AddTextMode mode = URLAction::AddTextMode::append;
        PrefixMapping mapping;
        std::optional<QUrl> successURL;
        std::optional<QUrl> errorURL;
        bool allowedByUser = true;
        QDateTime giveUpAt;
        // Why it waits, as the database last said.
        QString reason;
    };

    // The action's result items, in their order; throws URLActionError, or
    // the database's error. An add-text whose text must wait for the
    // database leaves it in m_deferred.
    URLSchemeRouter::Result perform(const URLAction &action);

    bool canOpenFiles() const { return m_appDatabase && m_fileOpener; }
    void setPendingFileURLs(QList<QUrl> urls);

    PrefixMapping prefixMapping() const;
    std::optional<qint64> currentNoteId() const;
    // The clipboard's text, once the user allowed it; none without text.
    std::optional<QString> clipboardText(const ClipboardRequest &request);
    QString wrapped(const QString &text, const std::optional<QString> &type) const;
    // Throws textTooLarge for a text over the text limit (TextLimit).
    static void refuseTooLarge(const QString &text);
    Note findNamedNote(const URLAction &action);
    static bool namesANote(const URLAction &action);
    // The note the action acts on: the named note (open, get, add-text,
    // export), or add-text's capture target or current note; none for an
    // action that acts on no note. Throws as the action would.
    std::optional<Note> findTarget(const URLAction &action);
    // The note found for the action being handled, or the failure to find
    // it: the one road to it while the action runs (actedOn).
    struct Found {
        std::optional<Note> note;
        std::exception_ptr failure;
        // The failure is that no note is the one the action names.
        bool missing = false;
    };
    // The note the action acts on: the one found before the question, read
    // again by its id, when one was; found now otherwise.
    std::optional<Note> actedOn(const URLAction &action);
    URLSchemeRouter::Result create(const URLAction &action);
    URLSchemeRouter::Result open(const URLAction &action);
    URLSchemeRouter::Result addText(const URLAction &action);
    URLSchemeRouter::Result get(const URLAction &action);
    URLSchemeRouter::Result list(const URLAction &action);
    URLSchemeRouter::Result exportNote(const URLAction &action);
    // Adds the text to its note through the keeper; none, with why in
    // `waitReason`, when the database takes no writes now: another process
    // holds it (asked without waiting, for a note no window shows, whose
    // row this thread would write), or it refused the write.
    std::optional<VaultKeeper::Appended> addNow(const WaitingText &text, QString *waitReason, bool waitForLock);
    // Whether an earlier text for the note still waits.
    bool hasWaitingText(qint64 noteId) const;
    // Tries the waiting texts again in order, each note's only while its
    // earlier ones landed; answers those that ended and asks for the next
    // try while any waits. With `last`, those that still wait are given up.
    void retryWaitingTexts(bool last = false);
    void scheduleRetry(std::chrono::milliseconds delay);
    // Answers a text that ended and drops it.
    void settle(const WaitingText &text, const std::optional<VaultKeeper::Appended> &added);
    // Whether the user allows the answers the parsed URL holds that need a
    // question; false, with each logged, otherwise.
    bool answersAllowed(const ParsedURL &parsed, const QString &note, bool noteMissing);
    void answer(const std::optional<QUrl> &url, bool allowedByUser);

    QPointer<URLActionDelegate> m_delegate;
    AppDatabase *m_appDatabase = nullptr;
    // The keeper of the database's notes' files, held while the handler uses
    // the database: links reach a note's file and its windows through it.
    std::shared_ptr<VaultKeeper> m_keeper;
    std::shared_ptr<VaultManager> m_vaultManager;
    std::optional<QString> m_pendingBrowseQuery;
    std::optional<qint64> m_pendingSelectNoteId;
    std::optional<qint64> m_pendingNewWindowNoteId;
    std::function<void()> m_openNewWindow;
    QList<QUrl> m_pendingFileURLs;
    FileOpener m_fileOpener;
    std::function<void()> m_bringMainWindowToFront;
    QuickCaptureService *m_captureService = nullptr;
    Pasteboard *m_pasteboard = nullptr;
    ClipboardConsent m_clipboardConsent;
    AnswerConsent m_answerConsent;
    // Whether a question (clipboard or answer) is up.
    bool m_asking = false;
    // Set while handleURL performs an action whose note it found first.
    std::optional<Found> m_found;
    // Set while handleURL performs an action whose link names a success
    // address: the clipboard's question says an answer follows.
    bool m_successAnswered = false;
    BearExportStep m_bearExportStep;
    TellUser m_tellUser;
    TellUser m_tellUserAtNextStart;
    const Clock *m_clock;
    const DelayScheduler *m_scheduler;
    // The text the action being performed leaves to wait, then the texts
    // that wait, in the order they came.
    std::optional<WaitingText> m_deferred;
    QList<WaitingText> m_waitingTexts;
    // The wait before the next try; 0 while none is asked for. Tries asked
    // for, counted: only the last one asked for runs.
    std::chrono::milliseconds m_retryDelay{0};
    quint64 m_retries = 0;
    quint64 m_waits = 0;
};

} // namespace tessaly
