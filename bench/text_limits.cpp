// Big texts through the ways text enters the program, each case in a child
// process of its own, killed after a time limit: the wall time until the
// text was taken (or refused) and the child's peak resident memory.
//   files   the file opened with the program (URLActionHandler::openFile);
//   window  the same file, then a main window showing the note: the
//           editor's text and the rendered pane;
//   dbus    CreateNote as the bus calls it (AutomationService, no bus);
//   paste   the text pasted into the editor of a main window on an empty
//           note.
// Texts: empty lines, one-character lines, 80-character lines and
// 1,000-character lines ("empty", "one", "eighty", "wide"), and texts that
// are hard to lay out: "a\r" ("cr-a"), "\r" ("cr"), "hello world, this is a
// line\r" ("cr-line": old Mac line ends), "a\r\n" ("crlf"), "a" with no
// line end ("nobreak": one line without a break opportunity), "a" with
// combining acute accents after it ("marks": one letter carrying them all),
// and letters of N acute accents each ("marks-N", "marks-30": as many
// letters as fill the size, on one line; "marklines-N": a line each),
// zero-width spaces each with an acute accent ("zwsp-marks": one line),
// Hangul vowel letters, which make one character however many follow one
// another ("hangul-jamo": one line), Tibetan stacks of a letter and 29
// subjoined letters ("tibetan-stacks": one line), emoji joined by
// zero-width joiners ("emoji-zwj": a man and a joiner over and over, one
// character) and family sequences ("emoji-family": man, woman, girl and boy
// joined, a character each), both on one line, and, beside them, "a " on
// one line ("a-space"). The program sees the machine's fonts: with a colour
// emoji font installed (Debian: fonts-noto-color-emoji), emoji are drawn
// from it, as on most desktops.
// Each kind repeats its unit by size ("64K", "1M", "4M": KiB or MiB of
// UTF-8) or by count ("L100000"); "0" is an empty text, the floor of each
// path. --table runs the hard texts at the sizes people met them, and one
// line at the line limit (1 MiB), through the window.
// "emoji" is one line of emoji; "astral" one line of a letter and a
// mathematical letter by turns.
// In the window, once the note is shown, a character is typed over the last
// one of the text and the time until the editor holds it is printed ("key");
// then a short note is chosen and the time until the editor holds it is
// printed ("next": the big text leaves the editor).
// With --before every path does its work without the text limit's check, as
// the entries did before they had one: the file read with the byte cap
// alone and stored, the bus method's note stored, the paste inserted.
//
// Five more paths, run alone (--paths title, marks, check, shape or scan):
//   title   a note made twice under one long title, the second needing a
//           number: kinds "link" (the create action) and "dbus"
//           (CreateNote), sizes the title's length in characters ("30000",
//           "30000000"). --before keeps the title whole and numbers it as
//           before: one character dropped at a time, the rest named again.
//   marks   one letter with many combining marks, drawn by the preview
//           (kind "preview": its window drawn offscreen, in this process)
//           or read by the tools as the desktop runs them ("thumbnailer",
//           "metadata", which need the tools built); sizes the count of
//           marks ("32768", "8388607", a 16 MiB file). --before draws the
//           preview of the text as read, every mark kept.
//   check   the text limit's check alone, of the text as a string and as
//           UTF-8 (the kinds and sizes above): the median time of each.
//   shape   the text laid out alone in one QTextLayout (offscreen), as it
//           comes and with its long runs of marks cut (StackedMarks): the
//           time of each, and per acute accent.
//   scan    what the editor and the rendered pane read of a line at each
//           layout besides shaping it: the cuts of StackedMarks,
//           ZeroWidthMarks and LongClusters, and the stretches no installed
//           font draws (FontCoverage): the median time of each.
// Run by hand:
//   xvfb-run -a build/bench/bench_text_limits [--before] [--limit SECONDS] [--memory MB]
//       [--paths files,window,dbus,paste] [--kinds empty,one,eighty]
//       [--sizes 0,1M,4M,16M]
//   build/bench/bench_text_limits --paths title --kinds link,dbus --sizes 30000,30000000
//   build/bench/bench_text_limits --paths marks --kinds preview,thumbnailer,metadata --sizes 32768,8388607
//   build/bench/bench_text_limits --paths check --kinds eighty,marks-30 --sizes 4M
//   build/bench/bench_text_limits --paths shape --kinds marks-30,marks-1000,marks-10000,marks --sizes 1M
//   build/bench/bench_text_limits --paths scan --kinds a-space,zwsp-marks,hangul-jamo,tibetan-stacks --sizes 1M
//   xvfb-run -a build/bench/bench_text_limits --table [--limit SECONDS]

#include "BenchSupport.h"

#include "TessalyCore/Graphemes.h"
#include "TessalyCore/LongClusters.h"
#include "TessalyCore/StackedMarks.h"
#include "TessalyCore/ZeroWidthMarks.h"

#include "capture/QuickCaptureService.h"
#include "editor/EditorViewModel.h"
#include "editor/IdleHeapRelease.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "export/AutomationNotes.h"
#include "export/AutomationService.h"
#include "documents/PreviewDocumentView.h"
#include "export/URLActionHandler.h"
#include "extensions/common/NoteFile.h"
#include "browser/NoteListViewModel.h"
#include "platform/DesktopAppearance.h"
#include "platform/Logging.h"
#include "platform/OutsideFile.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "platform/TextLimit.h"
#include "shell/MainWindowController.h"
#include "shell/widgets/MainWindow.h"
#include "storage/AppDatabase.h"
#include "themes/FontCoverage.h"
#include "themes/ThemeManager.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// Exit codes of a case.
constexpr int taken = 0;
constexpr int refused = 3;
constexpr int failed = 4;

// Whether the paths skip the text limit's check.
bool before = false;

QString lineOf(const QString &kind)
{
    if (kind == QLatin1String("cr-a"))
        return QStringLiteral("a\r");
    if (kind == QLatin1String("cr"))
        return QStringLiteral("\r");
    if (kind == QLatin1String("cr-line"))
        return QStringLiteral("hello world, this is a line\r");
    if (kind == QLatin1String("crlf"))
        return QStringLiteral("a\r\n");
    if (kind == QLatin1String("nobreak"))
        return QStringLiteral("a");
    if (kind == QLatin1String("marks"))
        return QString(QChar(0x0301));
    // Zero-width spaces each carrying a mark: a break after every one of
    // them, and nothing of any width to fill a line; "a-space" is the same
    // size of letters and spaces that fill lines.
    if (kind == QLatin1String("zwsp-marks"))
        return QString(QChar(0x200B)) + QChar(0x0301);
    if (kind == QLatin1String("a-space"))
        return QStringLiteral("a ");
    // Emoji, each a surrogate pair, on one line: Qt's layout shapes it in
    // pieces of 4,096 units.
    if (kind == QLatin1String("emoji"))
        return QStringLiteral("\U0001F600");
    // A letter and a mathematical letter (a surrogate pair), on one line:
    // Qt's layout would cut every other piece of 4,096 units inside a pair.
    if (kind == QLatin1String("astral"))
        return QStringLiteral("x\U0001D400");
    // Text that is one user-perceived character however long, or a run of
    // letters each carrying the most marks a letter may: the twenty-one
    // Hangul vowel letters one after another (a vowel joins the vowel
    // before it), and Tibetan stacks of a letter and 29 subjoined letters.
    if (kind == QLatin1String("hangul-jamo")) {
        QString vowels;
        for (char16_t vowel = 0x1161; vowel <= 0x1175; ++vowel)
            vowels.append(QChar(vowel));
        return vowels;
    }
    if (kind == QLatin1String("emoji-zwj"))
        return QString::fromUcs4(U"\U0001F468\u200D");
    if (kind == QLatin1String("emoji-family"))
        return QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    if (kind == QLatin1String("tibetan-stacks")) {
        QString stack(QChar(0x0F40));
        // U+0F98 is unassigned.
        for (char16_t letter = 0x0F90; stack.size() < 30; ++letter) {
            if (letter != 0x0F98)
                stack.append(QChar(letter));
        }
        return stack;
    }
    // "marks-N": letters of N marks each, one after another; "marklines-N":
    // each on a line of its own.
    if (kind.startsWith(QLatin1String("marks-")))
        return QLatin1Char('a') + QString(kind.mid(6).toLongLong(), QChar(0x0301));
    if (kind.startsWith(QLatin1String("marklines-")))
        return QLatin1Char('a') + QString(kind.mid(10).toLongLong(), QChar(0x0301)) + QLatin1Char('\n');
    if (kind == QLatin1String("empty"))
        return QStringLiteral("\n");
    if (kind == QLatin1String("one"))
        return QStringLiteral("a\n");
    if (kind == QLatin1String("wide"))
        return QString(999, QLatin1Char('x')) + QLatin1Char('\n');
    return QString(79, QLatin1Char('x')) + QLatin1Char('\n');
}

// The text of one case: whole units of the kind, as many as fit the size,
// or the count asked; a title of "T"s, or one letter with marks.
QString textOf(const QString &kind, const QString &size)
{
    if (kind == QLatin1String("link") || kind == QLatin1String("dbus"))
        return QString(size.toLongLong(), QLatin1Char('T'));
    if (kind == QLatin1String("preview") || kind == QLatin1String("thumbnailer") || kind == QLatin1String("metadata"))
        return QStringLiteral("a") + QString(size.toLongLong(), QChar(0x0301));
    const QString line = lineOf(kind);
    qsizetype lines = 0;
    if (size.startsWith(QLatin1Char('L')))
        lines = size.mid(1).toLongLong();
    else if (size.endsWith(QLatin1Char('M')))
        lines = size.chopped(1).toLongLong() * 1024 * 1024 / line.toUtf8().size();
    else if (size.endsWith(QLatin1Char('K')))
        lines = size.chopped(1).toLongLong() * 1024 / line.toUtf8().size();
    const QString text = line.repeated(lines);
    return kind == QLatin1String("marks") ? QStringLiteral("a") + text.chopped(std::min<qsizetype>(1, text.size()))
                                          : text;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Where a case writes what it has to add to its line: a pipe to the
// parent, whose descriptor the parent passes in the environment.
void report(const QString &text)
{
    const int fd = qEnvironmentVariableIntValue("TESSALY_BENCH_REPORT_FD");
    if (fd <= 0)
        return;
    const QByteArray bytes = text.toUtf8() + ' ';
    if (write(fd, bytes.constData(), size_t(bytes.size())) < 0)
        std::perror("report");
}

class LightDesktop : public DesktopAppearance {
public:
    bool isDark() const override { return false; }
};

// The short note chosen after the big one in the window.
const QString nextText = QStringLiteral("# Next\n+ a task");

struct Services {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase database{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    std::shared_ptr<VaultManager> vault;
    QuickCaptureService capture{settings, &database};
    URLActionHandler urlActions;

    Services()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("vault")));
        vault = std::make_shared<VaultManager>(dir.filePath(QStringLiteral("vault")), std::make_shared<WriteEchoTracker>());
        vault->ensureDirectories();
        urlActions.setAppDatabase(&database);
        urlActions.setVaultManager(vault);
        urlActions.setCaptureService(&capture);
    }

    // The file opened with the program: the new note's id, none when the
    // file was refused.
    std::optional<qint64> openFile(const QString &text)
    {
        const QString path = dir.filePath(QStringLiteral("Big.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            std::exit(failed);
        file.close();
        if (before) {
            const OutsideFile::Text read = OutsideFile::readText(path);
            if (!read.text)
                return std::nullopt;
            return store(*read.text);
        }
        if (!urlActions.openFile(QUrl::fromLocalFile(path), database))
            return std::nullopt;
        return urlActions.pendingNewWindowNoteId();
    }

    // The note made and mirrored as the entries do, without a check.
    qint64 store(const QString &text)
    {
        const Note note = AutomationNotes::createNote(database, QStringLiteral("Big"), text, PrefixMapping::defaults());
        AutomationNotes::mirror(note, database, vault.get(), log::automation());
        return *note.id;
    }
};

// A main window over the services, shown, with the note selected, once it
// settled: the editor holds the note's text, the sync and the rendered
// pane's work after it are done.
int showInWindow(Services &services, ThemeManager &themes, qint64 id, const QString &expected,
                 const std::function<void(MainWindow &)> &act = {}, std::optional<qint64> next = std::nullopt)
{
    MainWindow window(MainWindowServices{services.database, services.settings, themes, services.capture, services.urlActions, nullptr,
                       nullptr, {}},
                      1);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setGeometry(40, 40, 1200, 700);
    window.show();
    spinUntil([&] { return window.controller().hasLoaded() && window.windowHandle() && window.windowHandle()->isExposed(); },
              600000);
    window.controller().noteList().setSelectedNoteId(id);
    auto *editor = window.findChild<MarkupTextEditor *>();
    bool refusedText = false;
    QObject::connect(editor, &MarkupTextEditor::textRefused, [&] { refusedText = true; });
    if (act) {
        spinUntil([&] { return editor->exactText().isEmpty() && !window.controller().editor().isSyncPending(); },
                  600000);
        act(window);
        if (refusedText) {
            window.finish();
            return refused;
        }
    }
    const bool holds = spinUntil([&] { return editor->document()->characterCount() == expected.size() + 1; }, 600000);
    spinUntil([&] { return !window.controller().editor().isSyncPending(); }, 600000);
    spinFor(300);
    const bool exact = holds && editor->exactText() == expected;
    if (exact && !act && !expected.isEmpty()) {
        // A character typed over the last one, until the editor holds it
        // and the events it caused are handled. Over it, not after it: a
        // text at the limit takes no character more.
        editor->setFocus();
        const qsizetype last = Graphemes::edge(expected, expected.size() - 1, false);
        editor->setSelection({last, expected.size() - last});
        const double start = wallSeconds();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor, &release);
        spinUntil([&] {
            return refusedText || (editor->document()->characterCount() == last + 2
                                   && editor->document()->characterAt(int(last)) == QLatin1Char('x'));
        }, 600000);
        QCoreApplication::processEvents();
        report(refusedText ? QStringLiteral("key refused")
                           : QStringLiteral("key %1 ms").arg(1000 * (wallSeconds() - start), 0, 'f', 0));
        if (next) {
            const double chosen = wallSeconds();
            window.controller().noteList().setSelectedNoteId(*next);
            spinUntil([&] { return editor->exactText() == nextText; }, 600000);
            QCoreApplication::processEvents();
            report(QStringLiteral("next %1 ms").arg(1000 * (wallSeconds() - chosen), 0, 'f', 0));
        }
    }
    window.finish();
    if (act && !holds && editor->exactText().isEmpty())
        return refused;
    return exact ? taken : failed;
}

// The title numbered as before: the whole title kept, and for a taken one
// one character dropped at a time until the name with its number fits, the
// rest named again each time.
QString numberedAsBefore(const QString &title, const QSet<QString> &taken)
{
    if (!taken.contains(VaultManager::fileName(title)))
        return title;
    for (qint64 n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        QString shortened = title;
        while (!shortened.isEmpty() && (shortened + suffix).toUtf8().size() > VaultManager::maxFileNameBytes) {
            VaultManager::fileName(shortened + suffix);
            shortened.chop(1);
        }
        if (!taken.contains(VaultManager::fileName(shortened + suffix)))
            return shortened + suffix;
    }
}

// A note made twice under the title: the second one needs a number.
int titleCase(const QString &kind, const QString &title)
{
    Services services;
    AutomationService service{services.database, services.urlActions, [&services] {
                                  return TypeOptionsProvider::Choices::load(services.settings, ItemType::advancedTypes());
                              }};
    for (int made = 0; made < 2; ++made) {
        if (before) {
            QSet<QString> taken;
            for (const Note &note : services.database.fetchNoteList())
                taken.insert(VaultManager::fileName(note.title));
            AutomationNotes::createNote(services.database, numberedAsBefore(title, taken), QString(),
                                        PrefixMapping::defaults());
            continue;
        }
        if (kind == QLatin1String("link")) {
            const QString url = QStringLiteral("tessaly://x-callback-url/create?title=") + title;
            if (!services.urlActions.handleURL(url).result)
                return failed;
            continue;
        }
        std::optional<AutomationService::Reply> reply;
        service.call(QStringLiteral("CreateNote"), {title, QString(), QString()},
                     [&](const AutomationService::Reply &r) { reply = r; });
        while (!reply)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (reply->isError())
            return failed;
    }
    return taken;
}

// One letter with many marks, drawn or read as a desktop tool does.
int marksCase(const QString &kind, const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Marks.tessaly"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return failed;
    file.close();
    if (kind == QLatin1String("preview")) {
        const std::optional<QString> read = before ? OutsideFile::readText(path).text : NoteFile::read(path).text;
        if (!read)
            return refused;
        PreviewDocumentView view(QStringLiteral("Marks"), NoteFile::previewItems(*read));
        return view.renderImage(QSize(600, 400)).isNull() ? failed : taken;
    }
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    if (kind == QLatin1String("thumbnailer"))
        tool.start(QStringLiteral(TESSALY_THUMBNAILER), {QStringLiteral("-s"), QStringLiteral("256"), path, dir.filePath(QStringLiteral("out.png"))});
    else
        tool.start(QStringLiteral(TESSALY_METADATA), {path});
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit)
        return failed;
    return tool.exitCode() == 0 ? taken : refused;
}

// The text limit's check of the text as a string and as UTF-8: the median
// of seven runs of each.
int checkCase(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    bool over = false;
    std::vector<double> asText, asUtf8;
    for (int run = 0; run < 7; ++run) {
        asText.push_back(millis([&] { over = TextLimit::refusal(text).has_value(); }));
        asUtf8.push_back(millis([&] { over = TextLimit::refusal(QByteArrayView(utf8)).has_value() || over; }));
    }
    report(QStringLiteral("check %1 ms text, %2 ms utf-8").arg(median(asText), 0, 'f', 2).arg(median(asUtf8), 0, 'f', 2));
    return over ? refused : taken;
}

// The text laid out alone as one paragraph wrapping anywhere, 600 pixels
// wide: as it comes, and with its runs of marks cut as the views cut those
// of a text kept from before the mark limit.
int shapeCase(const QString &text)
{
    const auto layOut = [&text](bool cut) {
        QTextLayout layout(text);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(option);
        if (cut) {
            QList<QTextLayout::FormatRange> ranges;
            for (const StackedMarks::Cut &piece : StackedMarks::cuts(text))
                ranges.append({int(piece.position), int(piece.length), QTextCharFormat()});
            layout.setFormats(ranges);
        }
        return millis([&] {
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(600);
            layout.endLayout();
        });
    };
    // Fonts are loaded by the first layout.
    layOut(false);
    const QByteArray utf8 = text.toUtf8();
    const double marks = double(utf8.count("\xCC\x81"));
    const double whole = layOut(false), cut = layOut(true);
    report(QStringLiteral("shape %1 ms (%2 us a mark), cut %3 ms (%4 us a mark)")
               .arg(whole, 0, 'f', 0)
               .arg(marks > 0 ? 1000 * whole / marks : 0, 0, 'f', 2)
               .arg(cut, 0, 'f', 0)
               .arg(marks > 0 ? 1000 * cut / marks : 0, 0, 'f', 2));
    return taken;
}

// What the views read of the text at each layout, besides shaping it: the
// median of seven runs of each.
int scanCase(const QString &text)
{
    std::vector<double> stacked, zeroWidth, clusters, fonts;
    qsizetype found = 0, unmerged = 0;
    const QFont font;
    for (int run = 0; run < 7; ++run) {
        stacked.push_back(millis([&] { found += StackedMarks::cuts(text).size(); }));
        zeroWidth.push_back(millis([&] { found += ZeroWidthMarks::cuts(text).size(); }));
        clusters.push_back(millis([&] { found += LongClusters::cuts(text).size(); }));
        fonts.push_back(millis([&] { unmerged = FontCoverage::ranges(text, font).size(); }));
    }
    report(QStringLiteral("scan %1 ms stacked marks, %2 ms zero-width marks, %3 ms long characters (%4 cuts), %5 ms "
                          "font coverage (%6 stretches)")
               .arg(median(stacked), 0, 'f', 2)
               .arg(median(zeroWidth), 0, 'f', 2)
               .arg(median(clusters), 0, 'f', 2)
               .arg(LongClusters::cuts(text).size())
               .arg(median(fonts), 0, 'f', 2)
               .arg(unmerged));
    Q_UNUSED(found);
    return taken;
}

int runCase(const QString &path, const QString &text)
{
    if (path == QLatin1String("files")) {
        Services services;
        return services.openFile(text) ? taken : refused;
    }
    if (path == QLatin1String("dbus")) {
        Services services;
        if (before) {
            services.store(text);
            return taken;
        }
        AutomationService service{services.database, services.urlActions, [&services] {
                                      return TypeOptionsProvider::Choices::load(services.settings,
                                                                                ItemType::advancedTypes());
                                  }};
        std::optional<AutomationService::Reply> reply;
        service.call(QStringLiteral("CreateNote"), {QStringLiteral("Big"), text, QString()},
                     [&](const AutomationService::Reply &r) { reply = r; });
        while (!reply)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (reply->isError())
            std::fprintf(stderr, "%s\n", qPrintable(reply->errorMessage));
        return reply->isError() ? refused : taken;
    }
    Services services;
    LightDesktop desktop;
    PaletteApplicationAppearance appearance{&desktop};
    ThemeManager themes{services.settings, desktop, appearance};
    if (path == QLatin1String("window")) {
        const std::optional<qint64> id = services.openFile(text);
        if (!id)
            return refused;
        Note next(QStringLiteral("Next"));
        next.rawText = nextText;
        services.database.saveNote(next);
        return showInWindow(services, themes, *id, text, {}, next.id);
    }
    if (path == QLatin1String("paste")) {
        Note note(QStringLiteral("Empty"));
        services.database.saveNote(note);
        QGuiApplication::clipboard()->setText(text);
        return showInWindow(services, themes, *note.id, text, [](MainWindow &window) {
            auto *editor = window.findChild<MarkupTextEditor *>();
            editor->setFocus();
            if (!before) {
                editor->paste();
                return;
            }
            // What a paste of plain text did: the clipboard's text inserted
            // at the caret as one step.
            QTextCursor cursor = editor->textCursor();
            cursor.beginEditBlock();
            cursor.insertText(QGuiApplication::clipboard()->text());
            cursor.endEditBlock();
            editor->setTextCursor(cursor);
        });
    }
    return failed;
}

// The resident memory of a process, in MB; 0 once it is gone.
double residentMB(pid_t pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}

// Runs one case in a child, killed past the time or the memory limit;
// prints its outcome, time and peak memory.
void measure(const char *self, const QString &path, const QString &kind, const QString &size, double limit,
             double memoryLimitMB)
{
    const QByteArray pathBytes = path.toUtf8(), kindBytes = kind.toUtf8(), sizeBytes = size.toUtf8();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(failed);
    const double start = wallSeconds();
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        setenv("TESSALY_BENCH_REPORT_FD", QByteArray::number(pipeFds[1]).constData(), 1);
        execl(self, self, before ? "--case-before" : "--case", pathBytes.constData(), kindBytes.constData(),
              sizeBytes.constData(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    bool killed = false;
    const char *why = "";
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (!killed && wallSeconds() - start > limit) {
            kill(child, SIGKILL);
            killed = true;
            why = " (time)";
        } else if (!killed && residentMB(child) > memoryLimitMB) {
            kill(child, SIGKILL);
            killed = true;
            why = " (memory)";
        }
        usleep(20000);
    }
    const double seconds = wallSeconds() - start;
    close(pipeFds[1]);
    QByteArray reported;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        reported.append(buffer, n);
    close(pipeFds[0]);
    const QString text = textOf(kind, size);
    const char *outcome = killed ? "KILLED"
        : !WIFEXITED(status)     ? "CRASHED"
        : WEXITSTATUS(status) == taken   ? "taken"
        : WEXITSTATUS(status) == refused ? "refused"
                                         : "FAILED";
    std::printf("%-6s %-7s %-8s %8lld lines %9lld bytes  %-7s %s%7.1f s  %s%7.0f MB peak%s  %s\n", qPrintable(path),
                qPrintable(kind), qPrintable(size), (long long)(text.isEmpty() ? 0 : text.count(QLatin1Char('\n'))),
                (long long)text.toUtf8().size(), outcome, killed ? ">" : " ", seconds, killed ? ">" : " ",
                double(usage.ru_maxrss) / 1024.0, why, reported.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]).startsWith("--case")) {
        before = QByteArray(argv[1]) == "--case-before";
        const QString path = QString::fromUtf8(argv[2]);
        const QString text = textOf(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]));
        if (path == QLatin1String("files") || path == QLatin1String("dbus")) {
            QCoreApplication app(argc, argv);
            return runCase(path, text);
        }
        if (path == QLatin1String("shape")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return shapeCase(text);
        }
        if (path == QLatin1String("scan")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QGuiApplication app(argc, argv);
            return scanCase(text);
        }
        if (path == QLatin1String("check")) {
            QCoreApplication app(argc, argv);
            return checkCase(text);
        }
        if (path == QLatin1String("title")) {
            QCoreApplication app(argc, argv);
            return titleCase(QString::fromUtf8(argv[3]), text);
        }
        if (path == QLatin1String("marks")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication app(argc, argv);
            return marksCase(QString::fromUtf8(argv[3]), text);
        }
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "needs an X server: xvfb-run -a %s\n", argv[0]);
            return failed;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        IdleHeapRelease::keepLargeBlocksInHeap();
        QApplication app(argc, argv);
        return runCase(path, text);
    }
    double limit = 60;
    double memoryLimitMB = 3000;
    QStringList paths{QStringLiteral("files"), QStringLiteral("window"), QStringLiteral("dbus"), QStringLiteral("paste")};
    QStringList kinds{QStringLiteral("empty"), QStringLiteral("one"), QStringLiteral("eighty")};
    QStringList sizes{QStringLiteral("0"), QStringLiteral("1M"), QStringLiteral("4M"), QStringLiteral("16M")};
    // The hard texts, each at the sizes it was met at.
    QList<std::pair<QString, QString>> table;
    for (int i = 1; i < argc; i += 2) {
        const QByteArray option(argv[i]);
        if (option == "--before") {
            before = true;
            --i;
            continue;
        }
        if (option == "--table") {
            for (const char *kindAndSize : {"cr-a:L500", "cr-a:L2000", "cr-a:L5000", "cr-a:1M", "cr-a:4M", "cr:L5000",
                                            "cr:1M", "cr:4M",
                                            "cr-line:L2000", "cr-line:1M", "cr-line:4M", "nobreak:64K",
                                            "nobreak:256K", "nobreak:1M", "nobreak:4M", "marks:64K", "marks:4M", "crlf:L100000",
                                            "one:L100000", "zwsp-marks:1M", "hangul-jamo:1M", "tibetan-stacks:1M",
                                            "emoji-zwj:1M", "emoji-family:1M",
                                            "a-space:1M"}) {
                const QStringList parts = QString::fromLatin1(kindAndSize).split(QLatin1Char(':'));
                table.append({parts.at(0), parts.at(1)});
            }
            --i;
            continue;
        }
        if (i + 1 >= argc)
            break;
        const QStringList values = QString::fromUtf8(argv[i + 1]).split(QLatin1Char(','));
        if (option == "--limit")
            limit = values.value(0).toDouble();
        else if (option == "--memory")
            memoryLimitMB = values.value(0).toDouble();
        else if (option == "--paths")
            paths = values;
        else if (option == "--kinds")
            kinds = values;
        else if (option == "--sizes")
            sizes = values;
    }
    std::printf("each case in a child process, killed after %.0f s or past %.0f MB%s\n", limit, memoryLimitMB,
                before ? "; without the text limit's check" : "");
    if (!table.isEmpty()) {
        for (const auto &[kind, size] : table)
            measure(argv[0], QStringLiteral("window"), kind, size, limit, memoryLimitMB);
        return 0;
    }
    for (const QString &path : paths) {
        for (const QString &kind : kinds) {
            for (const QString &size : sizes) {
                // The empty text is the same whatever its kind.
                if (size == QLatin1String("0") && kind != kinds.first())
                    continue;
                measure(argv[0], path, kind, size, limit, memoryLimitMB);
            }
        }
    }
    return 0;
}
