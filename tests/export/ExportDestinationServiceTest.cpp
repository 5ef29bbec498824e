// Sending a note to its destination: a folder, another application's URL,
// and the dispatch of the whole export.

#include "export/ActionFeedback.h"
#include "export/ExportDestination.h"
#include "export/ExportDestinationService.h"
#include "export/ExportPreset.h"
#include "export/NoteExport.h"

#include "LogCapture.h"
#include "RecordingPasteboard.h"
#include "TempSettings.h"

#include "media/MediaLibrary.h"
#include "platform/DesktopServices.h"
#include "platform/FolderBookmark.h"
#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// non-empty bytes also fails when the file was not written at all.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the id as the display name too and leaves the bookmark and the URL template unset. A test
// must add the one its transport needs; left as it is, the destination makes an export fail, which
// some tests rely on.
ExportDestination destination(const QString &id, const QString &transport)
{
    ExportDestination d;
    d.id = id;
    d.displayName = id;
    d.transport = transport;
    d.format = QStringLiteral("markdown");
    d.fileExtension = QStringLiteral("md");
    return d;
}

// The export folder lies one level below the temporary directory, so a name that climbs out with
// ".." lands beside it, where files() shows it. The bookmark in target is filled in by SetUp, once
// the folder exists.
struct FolderExport : ::testing::Test {
    QTemporaryDir dir;
    QString folder;
    ExportDestination target = destination(QStringLiteral("customFolder"), QStringLiteral("folder"));

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // canonicalPath() resolves symbolic links in the temporary path and returns an empty
        // string for a path that does not exist, which is why isValid() is asserted first.
        folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/Export");
        ASSERT_TRUE(QDir().mkpath(folder));
        target.folderBookmark = FolderBookmark::bookmarkData(folder);
    }
    // Lists the parent of the export folder, not the folder itself, so an expected result of just
    // "Export" means that nothing visible was put next to it.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
};

// Replaces the process's opener while it lives.
struct RecordingOpener : RecordingDesktopServices {
    // exportNote() passes no opener, so the dispatch can be observed only by installing one here.
    // The destructor resets the opener to null and does not bring back an earlier one, so two of
    // these must not be nested.
    explicit RecordingOpener(bool accepts = true) : RecordingDesktopServices(accepts) { setCurrent(this); }
    ~RecordingOpener() override { setCurrent(nullptr); }
};

class NoteExportDispatch : public test::TempSettingsTest {
protected:
    // Must run before exportNote(), which finds the destination through the settings. A second
    // call replaces the first destination, so one test can go through several.
    void store(const ExportDestination &d) { settings->setData(QStringLiteral("exportDestination"), d.toJson()); }
    // The HTML is a fixed dummy, because the destinations here use the markdown format and the
    // expected output comes from the markdown argument.
    bool exportNote(const QString &title, const QString &markdown)
    {
        return NoteExport::exportNoteToDestination(title, markdown, QStringLiteral("<p>x</p>"), pasteboard, *settings,
                                                   feedback);
    }
    // Runs even when a failed assertion has left the test body early, so a media folder set by one
    // test cannot change the links in the next.
    void TearDown() override { setActiveExternalMediaURL({}); }

    test::RecordingPasteboard pasteboard;
    // An hour outlasts a test, so a timeout of that length cannot clear the result before
    // exportResult() is read.
    ActionFeedback feedback{std::chrono::hours(1)};
};

} // namespace

// Pins the order of the steps: forbidden characters become one dash apiece, runs are not merged,
// white space is trimmed, an empty result turns into "Untitled", and the cut to 200 characters
// comes last. In the last case 199 letters, a space and "b" make 201 characters, so the "b" goes
// and the space stays at the end.
TEST(ExportDestinationService, FileNamesAreCleanedTrimmedAndCut)
{
    const QString long250 = QString(250, u'x');
    // One visible character made of three emoji and two joiners, 3 * 2 + 2 = 8 UTF-16 units. A cut
    // at 200 units would keep 25 of them, where 200 are expected.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    struct Case {
        QString title;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("a/b:c"), QStringLiteral("a-b-c")},
        {QStringLiteral("//x\\*?\"<>|"), QStringLiteral("--x-------")},
        {QStringLiteral("   "), QStringLiteral("Untitled")},
        {QString(), QStringLiteral("Untitled")},
        {QStringLiteral("../x"), QStringLiteral("..-x")},
        {QStringLiteral(" \n Note \t"), QStringLiteral("Note")},
        {long250, QString(200, u'x')},
        // Characters, not code units, and the cut is not trimmed again.
        {family.repeated(201), family.repeated(200)},
        {QString(199, u'a') + QStringLiteral(" b"), QString(199, u'a') + u' '},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.left(20).toStdString());
        EXPECT_EQ(ExportDestinationService::sanitizeFileName(c.title), c.expected);
    }
}

// The depth is the number of "../" steps put before the path below the root. With root
// /Users/u/Lib and depth 2, /Users/u/Lib/media/a.png becomes ../../media/a.png; with depth 0 the
// bare media path remains.
TEST(ExportDestinationService, MediaLinksUnderTheRootBecomeRelative)
{
    struct Case {
        const char *markdown;
        int depth;
        const char *expected;
    };
    // Percent escapes are decoded in a rewritten link, so a%20b.png turns into "a b.png".
    // /Users/u/Library shares its first letters with the root but is a different folder, so the
    // match has to end at a path separator.
    const Case cases[] = {
        {"![x](file:///Users/u/Lib/media/a.png)", 2, "![x](../../media/a.png)"},
        {"![y](file:///tmp/b.png)", 2, "![y](file:///tmp/b.png)"},
        {"![](file:///Users/u/Lib/media/a%20b.png) and ![z](file:///Users/u/Lib/c.png)", 0,
         "![](media/a b.png) and ![z](c.png)"},
        {"text ![x](https://example.com/a.png) ![q](file:///Users/u/Library/x.png)", 1,
         "text ![x](https://example.com/a.png) ![q](file:///Users/u/Library/x.png)"},
        {"![a](file:///Users/u/Lib/1.png)![b](file:///Users/u/Lib/2.png)", 1, "![a](../1.png)![b](../2.png)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(ExportDestinationService::rewriteMediaLinks(QString::fromUtf8(c.markdown),
                                                              QStringLiteral("/Users/u/Lib"), c.depth),
                  QString::fromUtf8(c.expected));
    }
}

// Both exports clean the title to the same name, a-b-c.md, so the second has to overwrite the
// first without leaving an extra file. The accented letter shows that the text is written as
// UTF-8.
TEST_F(FolderExport, WritesTheNoteAsOneFileInsideTheFolderAndReplacesIt)
{
    ASSERT_TRUE(ExportDestinationService::exportToFolder(QStringLiteral("a/b:c"), QStringLiteral("first"), target));
    ASSERT_TRUE(ExportDestinationService::exportToFolder(QStringLiteral("a/b:c"), QStringLiteral("sécond"), target));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/a-b-c.md")), QStringLiteral("sécond").toUtf8());
    // Titles that would climb out of the folder if used as paths. The slashes become dashes and
    // the extension is appended, so ".." ends up as the harmless name "...md" and "." as "..md".
    for (const char *title : {"../x", "..", ".", "../../etc/passwd"})
        EXPECT_TRUE(ExportDestinationService::exportToFolder(QLatin1String(title), QStringLiteral("t"), target));
    EXPECT_EQ(files(), QStringList{QStringLiteral("Export")});
    // Names that begin with a dot count as hidden on Unix, so without QDir::Hidden four of the
    // five files would be missing from the list.
    QStringList written = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    QStringList expected{QStringLiteral("..-x.md"), QStringLiteral("...md"), QStringLiteral("..md"),
                         QStringLiteral("..-..-etc-passwd.md"), QStringLiteral("a-b-c.md")};
    expected.sort();
    EXPECT_EQ(written, expected);
}

TEST_F(FolderExport, FailuresWriteNothingAndAreLogged)
{
    // Has to exist before the first export, since the checks below count the lines logged from
    // here on.
    const test::LogCapture log(log::exportDestinationService());
    ExportDestination noBookmark = target;
    noBookmark.folderBookmark.reset();
    EXPECT_FALSE(ExportDestinationService::exportToFolder(QStringLiteral("n"), QStringLiteral("t"), noBookmark));
    // A destination without a bookmark fails silently, unlike the failures below. Checking it
    // first keeps the line count equal to the number of cases.
    EXPECT_TRUE(log.lines().isEmpty());

    // A name taken by something that is not a file, and a link planted there.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Taken.md")));
    // The target of the link does not exist. Writing through the link would create it, which the
    // check for outside further down would reveal.
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/Linked.md")));
    ExportDestination escaping = target;
    // Cleaning the title does not cover the extension, so the joined name is checked as well. Used
    // as a path, n.md/../../escaped would end up beside the export folder.
    escaping.fileExtension = QStringLiteral("md/../../escaped");
    struct Case {
        const char *title;
        const ExportDestination *destination;
        const char *logged;
    };
    const Case cases[] = {
        {"Taken", &target, "Export to folder failed: Could not write"},
        {"Linked", &target, "Export to folder failed: Could not write"},
        {"n", &escaping, "Export to folder failed: n.md/../../escaped is not a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_FALSE(ExportDestinationService::exportToFolder(QLatin1String(c.title), QStringLiteral("t"),
                                                              *c.destination));
    }
    const QStringList lines = log.lines();
    // The loop pairs line i with case i, so a differing count must stop the test before it indexes
    // past the end.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(QLatin1String(cases[i].logged))) << lines[i].toStdString();
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_EQ(files(), QStringList{QStringLiteral("Export")});

    // The folder removed: the bookmark no longer resolves.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The bookmark bytes are still set but their folder is gone. The export must fail and must not
    // create the folder again.
    EXPECT_FALSE(ExportDestinationService::exportToFolder(QStringLiteral("n"), QStringLiteral("t"), target));
    EXPECT_EQ(log.lines().last(), QStringLiteral("Export to folder failed: staleBookmark"));
    EXPECT_FALSE(QFile::exists(folder));
}

TEST(ExportDestinationService, URLTemplatesAreFilledEncodedAndOpened)
{
    ExportDestination target = destination(QStringLiteral("drafts"), QStringLiteral("urlScheme"));
    // {title} appears twice to show that all its occurrences are filled. The title used below
    // contains "{content}" itself; its braces are encoded as %7B and %7D, so inserted text is not
    // taken for a placeholder.
    target.urlSchemeTemplate = QStringLiteral("app://x?t={title}&again={title}&c={content}");
    RecordingDesktopServices opener;
    ASSERT_TRUE(ExportDestinationService::exportViaURLScheme(QStringLiteral("R&D {content}"),
                                                             QStringLiteral("a+b=c\n# d"), target, opener));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().front().toEncoded(),
              QByteArray("app://x?t=R%26D%20%7Bcontent%7D&again=R%26D%20%7Bcontent%7D&c=a%2Bb%3Dc%0A%23%20d"));

    // The refusal of the opener becomes the result of the export, after a single attempt to open
    // the URL.
    RecordingDesktopServices refusing(false);
    EXPECT_FALSE(ExportDestinationService::exportViaURLScheme(QStringLiteral("t"), QStringLiteral("c"), target,
                                                              refusing));
    EXPECT_EQ(refusing.opened().size(), 1);

    // No template, a template that fills to plain "t" without a scheme, and one whose scheme
    // contains a space. All three are turned down before the opener is called.
    for (const std::optional<QString> &bad : {std::optional<QString>(), std::optional<QString>(QStringLiteral("{title}")),
                                              std::optional<QString>(QStringLiteral("a b://{title}"))}) {
        target.urlSchemeTemplate = bad;
        RecordingDesktopServices unused;
        EXPECT_FALSE(ExportDestinationService::exportViaURLScheme(QStringLiteral("t"), QStringLiteral("c"), target,
                                                                  unused));
        EXPECT_TRUE(unused.opened().isEmpty());
    }
}

// The id alone would suggest Bear's URL, yet the folder transport writes a file. The id still
// picks the flavour, which drops the blank line after the heading: "# H\n\nText" is written as "#
// H\nText".
TEST_F(NoteExportDispatch, TheTransportDecidesFirstThenTheId)
{
    QTemporaryDir out;
    const QString folder = QDir(out.path()).canonicalPath();
    ExportDestination bearFolder = destination(QStringLiteral("bear"), QStringLiteral("folder"));
    bearFolder.folderBookmark = FolderBookmark::bookmarkData(folder);
    store(bearFolder);
    RecordingOpener opener;
    // Bear's flavour still applies to the text written.
    EXPECT_TRUE(exportNote(QStringLiteral("Note"), QStringLiteral("# H\n\nText")));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/Note.md")), QByteArray("# H\nText"));
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_EQ(feedback.exportResult(), true);

    // The drafts id has no special flavour, so the blank line survives as %0A%0A in the URL.
    ExportDestination drafts = destination(QStringLiteral("drafts"), QStringLiteral("urlScheme"));
    drafts.urlSchemeTemplate = QStringLiteral("drafts://x-callback-url/create?text={content}");
    store(drafts);
    EXPECT_TRUE(exportNote(QStringLiteral("T"), QStringLiteral("# H\n\nText")));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().last().toEncoded(), QByteArray("drafts://x-callback-url/create?text=%23%20H%0A%0AText"));

    // A URL destination without a template opens nothing and fails.
    store(destination(QStringLiteral("customFolder"), QStringLiteral("urlScheme")));
    EXPECT_FALSE(exportNote(QStringLiteral("T"), QStringLiteral("x")));
    // Still the one URL from the drafts export, since the recorder has been collecting from the
    // start of the test. The feedback, in contrast, holds the latest result and has gone from true
    // to false.
    EXPECT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(feedback.exportResult(), false);
    EXPECT_TRUE(pasteboard.types().isEmpty());
}

// The same note is exported twice, before and after a media folder is set. Without one the file
// URL is kept; with /lib as the root, media/a.png remains and gets two "../" steps, matching the
// two parts of the folder /Locations/iCloud/.
TEST_F(NoteExportDispatch, IAWriterLinksBecomeRelativeOnlyWithAnExternalMediaFolder)
{
    ExportDestination writer = destination(QStringLiteral("iaWriter"), QStringLiteral("urlScheme"));
    writer.folder = QStringLiteral("/Locations/iCloud/");
    writer.urlSchemeTemplate = QStringLiteral("ia-writer://new?text={content}");
    store(writer);
    RecordingOpener opener;
    const QString markdown = QStringLiteral("![x](file:///lib/media/a.png)");
    EXPECT_TRUE(exportNote(QStringLiteral("T"), markdown));
    setActiveExternalMediaURL(QUrl::fromLocalFile(QStringLiteral("/lib")));
    EXPECT_TRUE(exportNote(QStringLiteral("T"), markdown));
    ASSERT_EQ(opener.opened().size(), 2);
    EXPECT_EQ(opener.opened()[0].toEncoded(), QByteArray("ia-writer://new?text=!%5Bx%5D(file:///lib/media/a.png)"));
    EXPECT_EQ(opener.opened()[1].toEncoded(), QByteArray("ia-writer://new?text=!%5Bx%5D(../../media/a.png)"));
}

TEST_F(NoteExportDispatch, BearGetsOneURLWhenTheNoteLinksNoLocalImage)
{
    // Uses the preset's own template without tags, so the expected URL also covers how preset and
    // dispatch fit together. The image is remote, so its link stays in the text and one URL
    // carries the whole note.
    ExportDestination bear = destination(QStringLiteral("bear"), QStringLiteral("urlScheme"));
    bear.urlSchemeTemplate = ExportPreset(ExportPreset::bear).urlTemplate(std::nullopt, std::nullopt, std::nullopt);
    store(bear);
    RecordingOpener opener;
    EXPECT_TRUE(exportNote(QStringLiteral("T"), QStringLiteral("![w](https://e.com/a.png)")));
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().front().toEncoded(),
              QByteArray("bear://x-callback-url/create?title=T&text=!%5Bw%5D(https://e.com/a.png)&open_note=no"));
}
