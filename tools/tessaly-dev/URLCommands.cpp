// The roads by which other programs reach the notes, run in one process
// without the desktop: tessaly: URLs, files handed to the program, and the
// automation interface's methods. A stand-in window answers for a main
// window; the desktop's opener and clipboard are recorded instead of used.

#include "DevCommand.h"
#include "RecordingNoteView.h"

#include "capture/QuickCaptureService.h"
#include "export/ActionFeedback.h"
#include "export/AutomationService.h"
#include "export/NoteExport.h"
#include "export/URLActionHandler.h"
#include "platform/AppPaths.h"
#include "platform/DesktopServices.h"
#include "platform/Pasteboard.h"
#include "platform/Settings.h"
#include "rendered/MarkdownFlavor.h"
#include "rendered/RenderedViewModel.h"
#include "export/ExportDestination.h"
#include "storage/ItemSettings.h"
#include "shell/URLActionBridge.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"
#include "vault/WriteEchoTracker.h"

#include "TessalyCore/JsonWriter.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <iostream>
#include <limits>

namespace tessaly::dev {
namespace {

// The desktop's opener as far as a handler can tell: it takes what one
// program argument can hold.
class AcceptingOpener : public DesktopServices {
public:
    // The URL is recorded before its length is judged, so one that is too long still shows up
    // among the opened ones although the caller gets false. The length counts the bytes of the
    // fully encoded form, where a single ü already takes six (%C3%BC).
    bool openUrl(const QUrl &url) override
    {
        opened.push_back(url.toString(QUrl::FullyEncoded));
        return url.toString(QUrl::FullyEncoded).toUtf8().size() <= SystemDesktopServices::maxUrlLength;
    }
    void revealFile(const QString &) override {}
    QStringList opened;
};

// A clipboard in memory that tells whether anything was written to it.
class MemoryPasteboard : public Pasteboard {
public:
    // Clearing counts as a write too, so a handler that only empties the clipboard is reported
    // with empty texts and not with null.
    void clearContents() override
    {
        forms.clear();
        written = true;
    }
    // Goes through setData(), which also sets the written flag. The type used here is the one
    // report() looks up for the text.
    void setString(const QString &text) override { setData(QStringLiteral("text/plain"), text.toUtf8()); }
    void setData(const QString &mimeType, const QByteArray &data) override
    {
        forms.insert(mimeType, data);
        written = true;
    }
    // The picture itself is not kept; only the fact that something was written is.
    void setImage(const QImage &) override { written = true; }
    QStringList types() const override { return forms.keys(); }
    QByteArray data(const QString &mimeType) const override { return forms.value(mimeType); }

    QMap<QString, QByteArray> forms;
    // Reset after each report while the forms stay, so a text written by one URL can still be read
    // by the next.
    bool written = false;
};

// These helpers return finished JSON for addRaw(). A missing value becomes a bare null, while an
// empty string becomes a quoted empty one, so the two stay distinct in the output.
QString jsonString(const std::optional<QString> &text) { return text ? JsonWriter::quoted(*text) : QStringLiteral("null"); }
QString jsonId(const std::optional<qint64> &id) { return id ? QString::number(*id) : QStringLiteral("null"); }
// Three-valued for fields that may be undecided, such as the export result. A plain bool converts
// to a filled optional and therefore never prints null.
QString jsonBool(const std::optional<bool> &value)
{
    return value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
}

std::optional<qint64> noteIdOption(Args &args)
{
    const std::optional<QString> text = args.option(QStringLiteral("--current"));
    if (!text)
        return std::nullopt;
    // The parsed number is unsigned, so the limit handed over is the largest qint64,
    // 9223372036854775807. With a higher limit the cast could turn a large number into a negative
    // id.
    return qint64(parseWholeNumber(*text, quint64(std::numeric_limits<qint64>::max()), QStringLiteral("--current")));
}

// What the program around the handler is made of: the database and
// settings of the data folders, the vault given, a capture service, a
// stand-in window with a note open, the recording opener and clipboard.
class UrlSession {
public:
    struct Options {
        std::optional<QString> vault;
        std::optional<qint64> current;
        bool editor = false;
        // When false, the handler is left without database, vault and bridge, as when no main
        // window is open.
        bool window = true;
        std::optional<QString> clipboard;
        // Unset means that no consent callback is installed at all; false installs one that
        // answers no.
        std::optional<bool> consent;
    };

    // The database has to come first in the initialisers, because the capture service and the
    // window context are built on it, and the rendered model on the context. What the handler
    // needs with or without a window is wired before the early return below; the rest belongs to
    // the window.
    explicit UrlSession(const Options &options)
        : m_options(options)
        , m_db(AppDatabase::openOrExit(AppPaths::databaseFile()))
        , m_capture(Settings::shared(), m_db.get())
        , m_context(*m_db, Settings::shared())
        , m_rendered(m_context)
    {
        // The opener is a process-wide setting, so it is replaced before any URL is handled;
        // otherwise an action could reach the real desktop.
        DesktopServices::setCurrent(&m_opener);
        if (options.vault) {
            if (!QFileInfo(*options.vault).isDir())
                throw UsageError(QStringLiteral("--vault: not a folder: %1").arg(*options.vault));
            m_vault = std::make_shared<VaultManager>(QDir(*options.vault).absolutePath(),
                                                     std::make_shared<WriteEchoTracker>());
            m_vault->ensureDirectories();
        }
        if (options.clipboard)
            m_pasteboard.setString(*options.clipboard);
        m_handler.setCaptureService(&m_capture);
        m_handler.setPasteboard(&m_pasteboard);
        // Failures are only counted here. runOpenFiles() reads the count at the end to choose its
        // exit code.
        m_handler.setFileOpener([this](const QUrl &file, AppDatabase &db) {
            if (!m_handler.openFile(file, db))
                ++m_failedFiles;
        });
        m_handler.setBringMainWindowToFront([this] { m_activated = true; });
        m_capture.setPrefixMapping(m_context.prefixMapping());
        // The window's editor shows the current note and takes the text
        // appended to it.
        if (options.editor)
            m_editorView = std::make_unique<RecordingNoteView>(m_context.keeper(), options.current);
        // The requests are recorded as they are made; the window takes them
        // once the action is done.
        QObject::connect(&m_handler, &URLActionHandler::pendingSelectNoteIdChanged, [this] {
            // An empty pending value is ignored, so taking the request later does not erase the id
            // noted for the report. If one action asks for several notes, the last one is
            // reported.
            if (m_handler.pendingSelectNoteId())
                m_select = m_handler.pendingSelectNoteId();
        });
        QObject::connect(&m_handler, &URLActionHandler::pendingBrowseQueryChanged, [this] {
            if (m_handler.pendingBrowseQuery())
                m_browse = m_handler.pendingBrowseQuery();
        });
        // From here on everything belongs to the window. Without one, the current note stays unset
        // too, even if --current was given.
        if (!options.window)
            return;
        m_context.setVault(m_vault);
        m_handler.setAppDatabase(m_db.get());
        m_handler.setVaultManager(m_vault);
        m_handler.setDelegate(&m_bridge);
        m_handler.setOpenNewWindow([this] {
            // The id is read before the request is cleared, or nothing would be left to report.
            m_newWindow = m_handler.pendingNewWindowNoteId();
            m_handler.setPendingNewWindowNoteId(std::nullopt);
        });
        if (options.consent) {
            // The callback runs long after the constructor has returned, so it reads the session's
            // own copy of the options and not the parameter, which may be gone by then.
            m_handler.setClipboardConsent([this](const URLActionHandler::ClipboardRequest &) {
                m_clipboardAsked = true;
                return *m_options.consent;
            });
        }
        m_current = options.current;
        if (m_current)
            m_rendered.startObserving(*m_current);
        m_bridge.currentNoteIdHandler = [this] { return m_current; };
        m_bridge.renderedMarkdownHandler = [this] {
            // Reloaded on every request, since an earlier action may have changed the note after
            // the model began observing it.
            m_rendered.reload();
            const std::optional<ExportDestination> destination = ExportDestination::saved(Settings::shared());
            // Without a saved destination the flavour falls back to 0 and media are included.
            return m_rendered.renderedMarkdown(
                MarkdownFlavor{destination ? ExportDestination::markdownFlavor(destination->id) : 0},
                destination ? destination->includeMedia : true);
        };
        m_bridge.renderedHTMLHandler = [this] {
            m_rendered.reload();
            return m_rendered.renderedHTML();
        };
        m_bridge.exportCurrentNoteHandler = [this](const std::optional<QString> &) {
            // An action may select a note and export it in one go. The pending selection is taken
            // first, so with note 5 open and note 8 requested, it is note 8 that is exported. The
            // report still shows the selection, because m_select was filled when the request was
            // made.
            takeSelection();
            // Leaves m_exported unset, so the report says null for an export that had no note, as
            // opposed to false for one that was tried and failed.
            if (!m_current)
                return;
            // The note may be missing from the database although its id is current; the export
            // then goes ahead with an empty title.
            const std::optional<Note> note = m_db->fetchNote(*m_current);
            const QString title = note ? note->title : QString();
            m_exported = NoteExport::exportNoteToDestination(title, m_bridge.renderedMarkdown(),
                                                            m_bridge.renderedHTML(), m_pasteboard,
                                                            Settings::shared(), m_feedback);
        };
    }
    // The opener is a member and ends with the session, so the process-wide pointer to it must be
    // taken back here.
    ~UrlSession() { DesktopServices::setCurrent(nullptr); }

    URLActionHandler &handler() { return m_handler; }

    // Files whose opening failed so far.

    int failedFiles() const { return m_failedFiles; }
    AppDatabase &database() { return *m_db; }

    // One JSON line for what the handler did with one URL or file.
    QString report(const std::optional<QString> &action, const std::optional<ParsedURL> &parsed,
                   const std::optional<URLSchemeRouter::Result> &result, const std::optional<QString> &error,
                   bool waited = false)
    {
        // Null stands for no result at all; a result without entries is still written as an
        // object.
        QString resultJson = QStringLiteral("null");
        if (result) {
            JsonWriter items;
            for (const auto &[name, value] : *result)
                items.add(name, value);
            resultJson = items.toString();
        }
        // The appended text is fetched only now, because the editor view collects it while the
        // action runs and sends no notice of it here.
        if (m_editorView)
            m_insert = m_editorView->appended();
        QString clipboard = QStringLiteral("null");
        // Decided by the flag and not by the stored forms, which may date from an earlier URL. A
        // form that was not written, often the HTML, comes out as an empty string.
        if (m_pasteboard.written) {
            clipboard = JsonWriter()
                            .add(QStringLiteral("text"), QString::fromUtf8(m_pasteboard.data(QStringLiteral("text/plain"))))
                            .add(QStringLiteral("html"), QString::fromUtf8(m_pasteboard.data(QStringLiteral("text/html"))))
                            .toString();
        }
        // Every value is already JSON at this point, hence addRaw() throughout; add() would quote
        // it a second time.
        const QString line = JsonWriter()
                                 .addRaw(QStringLiteral("parsed"), jsonBool(parsed.has_value()))
                                 .addRaw(QStringLiteral("action"), jsonString(action))
                                 .addRaw(QStringLiteral("result"), resultJson)
                                 .addRaw(QStringLiteral("error"), jsonString(error))
                                 .addRaw(QStringLiteral("opened"), JsonWriter::array(m_opener.opened))
                                 .addRaw(QStringLiteral("refused"),
                                         JsonWriter::array(parsed ? parsed->refusedAnswerURLs : QStringList()))
                                 .addRaw(QStringLiteral("select"), jsonId(m_select))
                                 .addRaw(QStringLiteral("browse"), jsonString(m_browse))
                                 .addRaw(QStringLiteral("insert"), jsonString(m_insert))
                                 .addRaw(QStringLiteral("newWindow"), jsonId(m_newWindow))
                                 .addRaw(QStringLiteral("activated"), jsonBool(m_activated))
                                 .addRaw(QStringLiteral("clipboardAsked"), jsonBool(m_clipboardAsked))
                                 .addRaw(QStringLiteral("exported"), jsonBool(m_exported))
                                 .addRaw(QStringLiteral("clipboard"), clipboard)
                                 .addRaw(QStringLiteral("waited"), jsonBool(waited))
                                 .toString();
        // Must follow the building of the line: it empties the very records the line is made from,
        // so that the next report starts afresh.
        takeRequests();
        return line;
    }

private:
    // What the window does with the requests: the note to select becomes
    // its open note, the rest is taken and dropped.
    void takeSelection()
    {
        // The selected note stays current for later URLs: after one that selects note 12, the next
        // finds note 12 open. The editor and the rendered model are moved along with m_current, so
        // that all three refer to the same note.
        if (const std::optional<qint64> id = m_handler.pendingSelectNoteId()) {
            m_handler.setPendingSelectNoteId(std::nullopt);
            m_current = id;
            if (m_editorView)
                m_editorView->show(id);
            m_rendered.startObserving(*id);
        }
    }
    void takeRequests()
    {
        // Without a window nobody takes the requests, so they stay pending in the handler; only
        // the records below are emptied.
        if (m_options.window) {
            takeSelection();
            m_handler.setPendingBrowseQuery(std::nullopt);
            if (m_editorView)
                m_editorView->clear();
        }
        m_opener.opened.clear();
        m_pasteboard.written = false;
        m_select.reset();
        m_browse.reset();
        m_insert.reset();
        m_newWindow.reset();
        m_activated = false;
        m_clipboardAsked = false;
        m_exported.reset();
    }

    // The order of these members matters. Each is built after those it refers to and destroyed
    // before them: the database comes ahead of the capture service and the context, and the
    // handler comes after the clipboard, the capture service and the bridge whose addresses it is
    // given. Moving the handler up would let it outlive objects it points to.
    Options m_options;
    std::unique_ptr<AppDatabase> m_db;
    QuickCaptureService m_capture;
    WindowContext m_context;
    RenderedViewModel m_rendered;
    std::shared_ptr<VaultManager> m_vault;
    AcceptingOpener m_opener;
    MemoryPasteboard m_pasteboard;
    ActionFeedback m_feedback;
    URLActionBridge m_bridge;
    URLActionHandler m_handler;
    // The window's open note. Unlike the records that follow, it carries over from one report to
    // the next.
    std::optional<qint64> m_current;
    std::optional<qint64> m_select;
    std::optional<QString> m_browse;
    std::optional<QString> m_insert;
    std::unique_ptr<RecordingNoteView> m_editorView;
    std::optional<qint64> m_newWindow;
    bool m_activated = false;
    bool m_clipboardAsked = false;
    std::optional<bool> m_exported;
    // Runs over the whole session and is not reset between reports.
    int m_failedFiles = 0;
};

// Reads the options the three commands share. With urlOptions false the remaining ones are left
// unread and keep their defaults: a window is there, the clipboard is not preset and no consent
// answer is installed.
UrlSession::Options sessionOptions(Args &args, bool urlOptions)
{
    UrlSession::Options options;
    options.vault = args.option(QStringLiteral("--vault"));
    options.current = noteIdOption(args);
    options.editor = args.flag(QStringLiteral("--editor"));
    if (urlOptions) {
        options.clipboard = args.option(QStringLiteral("--clipboard"));
        if (const std::optional<QString> consent = args.option(QStringLiteral("--consent"))) {
            // The comparison is exact, so Allow or yes is refused instead of being taken for a
            // denial.
            if (*consent != QLatin1String("allow") && *consent != QLatin1String("deny"))
                throw UsageError(QStringLiteral("--consent: allow or deny, not %1").arg(*consent));
            options.consent = *consent == QLatin1String("allow");
        }
        options.window = !args.flag(QStringLiteral("--no-window"));
    }
    return options;
}

int runUrl(Args &args)
{
    const UrlSession::Options options = sessionOptions(args, true);
    QStringList urls;
    while (const std::optional<QString> url = args.optionalPositional())
        urls.push_back(*url);
    args.finish();
    if (urls.isEmpty())
        throw UsageError(QStringLiteral("give at least one URL, or - to read them from standard input"));
    // A dash means standard input only when it is the sole argument; next to others it is handled
    // as a URL.
    const bool fromStdin = urls == QStringList{QStringLiteral("-")};
    // One session serves all the URLs, so a note selected by one is the open note for those after
    // it.
    UrlSession session(options);
    const auto run = [&session](const QString &url) {
        URLActionHandler::Outcome outcome = session.handler().handleURL(url);
        // A URL that could not be parsed has no action name, and the report then shows null for
        // it.
        const std::optional<QString> action =
            outcome.parsed ? std::optional<QString>(outcome.parsed->action.name()) : std::nullopt;
        // A text waiting for the database is reported once it ended: this
        // process would drop it on its way out.
        if (const std::optional<quint64> wait = outcome.waiting) {
            QEventLoop loop;
            // The loop is the connection's context object, so the connection ends with it.
            // Otherwise the lambda, which holds references to this call's locals, would still be
            // called for later URLs.
            QObject::connect(&session.handler(), &URLActionHandler::waitEnded, &loop,
                             [&](quint64 ended, bool stored, const QString &error) {
                                 // The end of some other wait must not release this one, so the
                                 // number is compared first.
                                 if (ended != *wait)
                                     return;
                                 if (!stored)
                                     outcome.error = error;
                                 loop.quit();
                             });
            loop.exec();
        }
        writeLine(session.report(action, outcome.parsed, outcome.result, outcome.error, outcome.waiting.has_value()));
        // Flushed after each line, because output to a pipe is buffered and a caller waiting for
        // the answer before sending its next URL would hang.
        std::fflush(stdout);
    };
    if (!fromStdin) {
        for (const QString &url : urls)
            run(url);
        // The exit code stays 0 even when a URL failed; its error is in its own line.
        return 0;
    }
    // One URL a line, each answered before the next is read.
    std::string line;
    while (std::getline(std::cin, line)) {
        // getline() removes only the line feed, so input with CRLF endings would leave a carriage
        // return at the end of the URL. An empty line is not skipped: it is handled as an empty
        // URL and gets its report.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run(QString::fromUtf8(line.data(), qsizetype(line.size())));
    }
    return 0;
}

// Goes through all the files even if one fails, and returns 1 at the end if at least one did.
int runOpenFiles(Args &args)
{
    const UrlSession::Options options = sessionOptions(args, false);
    QStringList files;
    while (const std::optional<QString> file = args.optionalPositional())
        files.push_back(*file);
    args.finish();
    if (files.isEmpty())
        throw UsageError(QStringLiteral("give at least one file"));
    UrlSession session(options);
    for (const QString &file : files) {
        // Handed over one at a time so that each gets a line of its own. A relative path is
        // resolved against the working directory first, as a file URL needs an absolute one.
        session.handler().openFiles({QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())});
        writeLine(session.report(QStringLiteral("open-file"), std::nullopt, std::nullopt, std::nullopt));
        std::fflush(stdout);
    }
    // The reason of each failure was logged on standard error.
    return session.failedFiles() > 0 ? 1 : 0;
}

int runAutomation(Args &args)
{
    const UrlSession::Options options = sessionOptions(args, false);
    const QString method = args.positional(QStringLiteral("METHOD"));
    QStringList arguments;
    while (const std::optional<QString> argument = args.optionalPositional())
        arguments.push_back(*argument);
    args.finish();
    UrlSession session(options);
    Settings &settings = Settings::shared();
    // The choices are loaded inside the callback, so each time the service asks, it sees the
    // settings as they are then.
    AutomationService service(session.database(), session.handler(), [&settings] {
        return TypeOptionsProvider::Choices::load(settings, loadDisabledPrefixes(settings));
    });
    std::optional<AutomationService::Reply> reply;
    // The reply may arrive during the call or only later from the event loop; the loop below copes
    // with both, as it does not run when the reply is already there.
    service.call(method, arguments, [&reply](const AutomationService::Reply &r) { reply = r; });
    while (!reply)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (reply->isError()) {
        // The message alone, as the bus client prints it.
        std::fflush(stdout);
        std::fputs(qUtf8Printable(reply->errorMessage + QLatin1Char('\n')), stderr);
        return 1;
    }
    // A method that returns no text prints nothing and still succeeds.
    if (reply->text) {
        // Note content is written with writeOut() so that the output is the note's own text, while
        // other replies are printed as lines.
        if (method == QLatin1String("GetNoteContent"))
            writeOut(*reply->text);
        else
            writeLine(*reply->text);
    }
    return 0;
}

const CommandRegistrar urlCommands{
    {QStringLiteral("url"),
     QStringLiteral("url [--vault DIR] [--current ID] [--editor] [--clipboard TEXT] [--consent allow|deny] "
                    "[--no-window] URL... | -"),
     runUrl},
    {QStringLiteral("open-files"), QStringLiteral("open-files [--vault DIR] [--current ID] FILE..."), runOpenFiles},
    {QStringLiteral("automation"), QStringLiteral("automation [--vault DIR] [--current ID] [--editor] METHOD ARG..."),
     runAutomation},
};

} // namespace
} // namespace tessaly::dev
