/*
 * Runs the jobs of the media storage model on real directories: choosing an external folder,
 * changing it, going back to internal storage and clearing internal files. A typical test writes
 * files, scripts the folder chooser's next reply, starts a job and waits for the runner to go idle
 * before it looks at the outcome. That outcome has four parts that must agree: the result line,
 * the stored bookmark, the change signal and the files on disk. The active external folder URL is
 * shared state outside the model, and jobs take their source from it, so tests set it by hand
 * where a window would. The text functions are tested apart from this, as plain tables without the
 * fixture.
 */
#include "DataFolderFixture.h"

#include "media/MediaLibrary.h"
#include "platform/MediaStorageConfiguration.h"
#include "settings/MediaStorageModel.h"

#include <QSignalSpy>

#include <sys/stat.h>

using namespace tessaly;

namespace {

using Job = MediaStorageModel::Job;
using Counts = MediaFolderPass::CopyCounts;

// A stored value under this key is what makes an external folder the configured one, so tests
// check that it is absent as often as they check its value.
const QString mediaKey = MediaStorageConfiguration::settingsKey;

class MediaStorageModelTest : public test::DataFolderFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the lines below already use the paths and settings it
        // provides.
        DataFolderFixture::SetUp();
        // The media folder sits one level below "internal", so that the parent can play the data
        // folder in the test about shared storage.
        internal = path(QStringLiteral("internal/media"));
        QDir().mkpath(internal);
        model = std::make_unique<MediaStorageModel>(*settings, runner);
        model->setFolderChooser(chooser());
        // The callback reads the member when it is called, not now, so the fixture has to outlive
        // the model.
        model->setInternalFolder([this] { return internal; });
        // The URL does not belong to the model or the settings, so a new fixture does not reset
        // it. It is emptied before and after each test to keep one test's folder from becoming the
        // next one's copy source.
        setActiveExternalMediaURL({});
    }
    void TearDown() override { setActiveExternalMediaURL({}); }

    // The external state on `folder`, as the window leaves it after a choose.
    void useExternal(const QString &folder)
    {
        // Media files already in the internal folder are copied by this choose. Tests that want
        // full control over both sides write their files after calling this.
        answer(folder);
        model->chooseExternalFolder();
        runner.waitForIdle();
        // canonicalPath() gives an empty string for a folder that does not exist, so this can only
        // run once the folder is there.
        setActiveExternalMediaURL(QUrl::fromLocalFile(QDir(folder).canonicalPath()));
    }
    // A missing result turns into text that no real message equals, so a comparison fails readably
    // instead of dereferencing an empty optional.
    QString resultText() const { return model->result().value_or(QStringLiteral("<none>")); }

    QString internal;
    // Declared after the folder path that its callback reads, so it is destroyed before that path.
    std::unique_ptr<MediaStorageModel> model;
};

// The texts follow a fixed precedence. A failure count wins over everything; then copied files or
// conflicts give the "copied N" form; only then comes "all N already there". A conflict count is
// appended to whichever sentence was picked.
TEST(MediaStorageResultText, EachJobPicksTheFirstRowThatHolds)
{
    // The last member is true for each row built here. The bare Counts{} in the second table is
    // the one value that does not go through this helper.
    auto counts = [](qint64 copied, qint64 present, qint64 conflicts, qint64 failed) {
        return Counts{copied, present, conflicts, failed, true};
    };
    // With nothing to report the two jobs differ: four zeros give "all 0 media files" for a choose
    // but "Switched to new external folder." for a change. Counts of 0, 2, 1, 0 must not say
    // "all", since one file was left out, so they take the "copied 0" form with the conflict at
    // the end.
    const struct {
        Job job;
        Counts counts;
        // Plain UTF-8 bytes, because the texts contain a long dash; fromUtf8 decodes them for the
        // comparison.
        const char *expected;
    } rows[] = {
        {Job::chooseExternal, counts(2, 0, 0, 1), "Synced 2 files. 1 failed to copy."},
        {Job::chooseExternal, counts(1, 0, 0, 0), "Synced — copied 1 media files. 0 already present."},
        {Job::chooseExternal, counts(0, 0, 0, 0), "Synced — all 0 media files already in external folder."},
        {Job::chooseExternal, counts(0, 4, 0, 0), "Synced — all 4 media files already in external folder."},
        {Job::chooseExternal, counts(0, 2, 1, 0),
         "Synced — copied 0 media files. 2 already present. 1 not copied: a different file of that name is already "
         "there."},
        {Job::chooseExternal, counts(3, 0, 2, 1),
         "Synced 3 files. 1 failed to copy. 2 not copied: a different file of that name is already there."},
        {Job::changeFolder, counts(0, 0, 0, 2), "Synced 0 files. 2 failed to copy."},
        {Job::changeFolder, counts(5, 1, 0, 0), "Synced — copied 5 media files. 1 already present."},
        {Job::changeFolder, counts(0, 4, 0, 0), "Synced — all 4 media files already in new folder."},
        {Job::changeFolder, counts(0, 0, 0, 0), "Switched to new external folder."},
        {Job::changeFolder, counts(0, 0, 1, 0),
         "Synced — copied 0 media files. 0 already present. 1 not copied: a different file of that name is already "
         "there."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MediaStorageModel::copyResultText(row.job, row.counts), QString::fromUtf8(row.expected)) << row.expected;

    // Going back to internal storage can end with no text at all, so the expected value is
    // optional here and the last row asks for exactly that.
    const struct {
        Counts counts;
        std::optional<const char *> expected;
    } internalRows[] = {
        {counts(1, 0, 0, 2), "Synced 1 files to internal storage. 2 failed to copy."},
        {counts(2, 3, 0, 0), "Synced — copied 2 media files to internal storage. 3 already present."},
        {counts(0, 3, 0, 0), "Synced — all media files already in internal storage."},
        {counts(0, 1, 1, 0),
         "Synced — copied 0 media files to internal storage. 1 already present. 1 not copied: a different file of "
         "that name is already there."},
        {Counts{}, std::nullopt},
    };
    for (const auto &row : internalRows) {
        // The row's optional C string becomes an optional QString, so that "no text" and "empty
        // text" stay different in the comparison.
        const std::optional<QString> expected = row.expected ? std::optional(QString::fromUtf8(*row.expected))
                                                             : std::nullopt;
        EXPECT_EQ(MediaStorageModel::useInternalResultText(row.counts), expected);
    }

    // The counts are deleted, failed and kept, in that order. Three kept files and nothing deleted
    // still give "Cleared 0 media files", because "No media files" is only right when all three
    // are zero.
    const struct {
        MediaFolderPass::ClearCounts counts;
        const char *expected;
    } clearRows[] = {
        {{0, 0, 0}, "No media files in internal storage."},
        {{2, 1, 0}, "Cleared 2 files. 1 failed to delete."},
        {{5, 0, 0}, "Cleared 5 media files from internal storage."},
        {{0, 0, 3}, "Cleared 0 media files from internal storage. 3 kept: no identical copy in the external folder."},
        {{1, 1, 1}, "Cleared 1 files. 1 failed to delete. 1 kept: no identical copy in the external folder."},
    };
    for (const auto &row : clearRows)
        EXPECT_EQ(MediaStorageModel::clearResultText(row.counts), QString::fromUtf8(row.expected)) << row.expected;
}

// Of the four files written, two count. The suffix is matched without regard to case, so B.JPG is
// taken; list.txt is no media file, and sub is not descended into. Neither of those shows up as a
// failure.
TEST_F(MediaStorageModelTest, ChooseCopiesTheInternalMediaFilesAndSwitchesOver)
{
    write(internal + QStringLiteral("/a.png"), "a");
    write(internal + QStringLiteral("/B.JPG"), "b");
    write(internal + QStringLiteral("/list.txt"), "t");
    write(internal + QStringLiteral("/sub/c.png"), "c");
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);
    answer(path(QStringLiteral("Chosen")));
    model->chooseExternalFolder();

    // The copy runs on the worker; the section shows it running meanwhile.
    EXPECT_TRUE(model->isCopying());
    EXPECT_EQ(model->progressMessage(), QStringLiteral("Syncing media files…"));
    EXPECT_FALSE(model->jobsEnabled());
    // Listeners hear of the switch only after the copy has ended, so they never turn to a folder
    // that is still being filled.
    EXPECT_EQ(told.count(), 0);
    runner.waitForIdle();

    // The temporary directory may itself lie behind a link, so the expected path is resolved the
    // same way as the one the model reports.
    const QString chosen = QDir(path(QStringLiteral("Chosen"))).canonicalPath();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — copied 2 media files. 0 already present."));
    EXPECT_TRUE(model->isExternalActive());
    EXPECT_EQ(model->externalPath(), chosen);
    EXPECT_FALSE(model->isCopying());
    EXPECT_TRUE(model->jobsEnabled());
    EXPECT_EQ(told.count(), 1);
    // The setting holds the folder's bookmark, not its plain path.
    EXPECT_EQ(settings->dataValue(mediaKey), FolderBookmark::bookmarkData(chosen));
    EXPECT_EQ(read(chosen + QStringLiteral("/media/a.png")), QByteArray("a"));
    EXPECT_EQ(read(chosen + QStringLiteral("/media/B.JPG")), QByteArray("b"));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral("/media/list.txt")));
    EXPECT_FALSE(QFile::exists(chosen + QStringLiteral("/media/sub")));
    EXPECT_TRUE(QFile::exists(internal + QStringLiteral("/a.png"))); // copies, never moves

    // The panel shown again finds the stored folder.
    MediaStorageModel reopened(*settings, runner);
    reopened.load();
    EXPECT_TRUE(reopened.isExternalActive());
    EXPECT_EQ(reopened.externalPath(), chosen);
}

// Four names exist on both sides. Only same.png has equal bytes and counts as present; the other
// three are conflicts, and the files already in the target must survive untouched.
TEST_F(MediaStorageModelTest, AFileOfTheSameNameIsPresentOnlyWithTheSameBytes)
{
    const QString target = path(QStringLiteral("Chosen/media"));
    write(internal + QStringLiteral("/same.png"), "same");
    write(target + QStringLiteral("/same.png"), "same");
    write(internal + QStringLiteral("/other.png"), "mine");
    write(target + QStringLiteral("/other.png"), "theirs");
    // The target begins with all the bytes of the source, so a comparison that stops at the end of
    // the shorter file would wrongly call them equal.
    write(internal + QStringLiteral("/longer.gif"), "mine");
    write(target + QStringLiteral("/longer.gif"), "mine, and more");
    // The same size is not enough.
    write(internal + QStringLiteral("/swapped.jpg"), "abcd");
    write(target + QStringLiteral("/swapped.jpg"), "dcba");
    answer(path(QStringLiteral("Chosen")));
    model->chooseExternalFolder();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — copied 0 media files. 1 already present. 3 not copied: a "
                                           "different file of that name is already there."));
    EXPECT_EQ(read(target + QStringLiteral("/swapped.jpg")), QByteArray("dcba"));
    EXPECT_EQ(read(target + QStringLiteral("/other.png")), QByteArray("theirs"));
    EXPECT_EQ(read(target + QStringLiteral("/longer.gif")), QByteArray("mine, and more"));
}

// The link, the directory and the pipe have media suffixes, so they are counted as failed, giving
// 2 copied and 3 failed. An entry without such a suffix is passed over without being counted.
TEST_F(MediaStorageModelTest, EntriesThatAreNoRegularFilesAreNeverCopied)
{
    write(path(QStringLiteral("elsewhere/secret.png")), "secret");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/secret.png")), internal + QStringLiteral("/link.png")));
    ASSERT_TRUE(QDir().mkpath(internal + QStringLiteral("/album.png")));
    // A plain blocking open of a pipe for reading waits until someone writes to it. The copy has
    // to look at the file type first, or the worker would hang and waitForIdle() would not return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(internal + QStringLiteral("/pipe.mp4")).constData(), 0600), 0);
    // Directory listings in Qt leave out dot files unless asked for them, so this name checks that
    // hidden media is not lost.
    write(internal + QStringLiteral("/.hidden.webp"), "h");
    write(internal + QStringLiteral("/odd name ü.avif"), "o");
    answer(path(QStringLiteral("Chosen")));
    model->chooseExternalFolder();
    runner.waitForIdle();
    const QString target = path(QStringLiteral("Chosen/media"));
    EXPECT_EQ(resultText(), QStringLiteral("Synced 2 files. 3 failed to copy."));
    EXPECT_EQ(read(target + QStringLiteral("/.hidden.webp")), QByteArray("h"));
    EXPECT_EQ(read(target + QStringLiteral("/odd name ü.avif")), QByteArray("o"));
    // exists() follows links and is false for a dangling one, so a copied link needs its own
    // isSymLink() check.
    for (const char *name : {"link.png", "album.png", "pipe.mp4"})
        EXPECT_FALSE(QFileInfo(target + QLatin1Char('/') + QLatin1String(name)).isSymLink()
                     || QFileInfo::exists(target + QLatin1Char('/') + QLatin1String(name)))
            << name;
}

TEST_F(MediaStorageModelTest, ACancelledChooserOrARefusedFolderChangesNothingElse)
{
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);
    // Refused: the folder is gone by the time access is tried.
    answer(path(QStringLiteral("Gone")), true);
    model->chooseExternalFolder();
    // The refusal happens within the call and starts no job, which is why the checks below do not
    // wait for the runner.
    EXPECT_FALSE(runner.isBusy());
    EXPECT_EQ(resultText(), QStringLiteral("Failed to access folder."));
    EXPECT_FALSE(settings->contains(mediaKey));
    EXPECT_FALSE(model->isExternalActive());
    EXPECT_FALSE(model->isCopying());

    answer(std::nullopt);
    model->chooseExternalFolder();
    // Cancelling leaves the earlier message standing: it neither clears the line nor reports an
    // error of its own.
    EXPECT_EQ(resultText(), QStringLiteral("Failed to access folder."));
    EXPECT_FALSE(settings->contains(mediaKey));
    EXPECT_EQ(told.count(), 0);
    // Both calls really reached the chooser, so the cancelled one was not simply ignored.
    EXPECT_EQ(chooserOpened, 2);

    // A file where a folder was chosen is refused the same way.
    const QString file = path(QStringLiteral("plain-file"));
    write(file, "x");
    // This chooser answers at once with a path to a file, using the path's bytes as the bookmark,
    // in place of the scripted replies.
    model->setFolderChooser([file](auto done) { done(ExportSettingsModel::ChosenFolder{file, file.toUtf8()}); });
    model->chooseExternalFolder();
    EXPECT_FALSE(settings->contains(mediaKey));
    EXPECT_EQ(told.count(), 0);
}

// A change has more to lose than a first choose, since a working folder is already in use. The
// bookmark, the active URL and the external state are compared with what they were before the
// refused pick.
TEST_F(MediaStorageModelTest, ChangeKeepsTheFolderInUseWhenTheNewOneIsRefused)
{
    useExternal(path(QStringLiteral("Old")));
    const QByteArray oldBookmark = *settings->dataValue(mediaKey);
    const QUrl inUse = activeExternalMediaURL();
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);
    answer(path(QStringLiteral("New")), true);
    model->changeFolder();
    EXPECT_EQ(resultText(), QStringLiteral("Failed to access folder."));
    EXPECT_EQ(settings->dataValue(mediaKey), oldBookmark);
    EXPECT_EQ(activeExternalMediaURL(), inUse);
    EXPECT_TRUE(model->isExternalActive());
    EXPECT_EQ(told.count(), 0);
}

// A change copies from the external folder in use, not from internal storage, which stays empty
// throughout this test.
TEST_F(MediaStorageModelTest, ChangeCopiesFromTheFolderInUseAndTakesTheNewOne)
{
    useExternal(path(QStringLiteral("Old")));
    write(path(QStringLiteral("Old/media/a.png")), "a");
    write(path(QStringLiteral("Old/media/b.png")), "b");
    answer(path(QStringLiteral("New")));
    model->changeFolder();
    EXPECT_FALSE(model->result().has_value()); // cleared while it runs
    runner.waitForIdle();
    const QString fresh = QDir(path(QStringLiteral("New"))).canonicalPath();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — copied 2 media files. 0 already present."));
    // Nothing in the test sets the URL here: a change that succeeds moves it to the new folder
    // itself, whereas after a choose useExternal() has to do so.
    EXPECT_EQ(activeExternalMediaURL(), QUrl::fromLocalFile(fresh));
    EXPECT_EQ(model->externalPath(), fresh);
    EXPECT_EQ(settings->dataValue(mediaKey), FolderBookmark::bookmarkData(fresh));
    EXPECT_EQ(read(path(QStringLiteral("Old/media/a.png"))), QByteArray("a")); // the old files stay

    // The folder already in use: everything is there.
    answer(path(QStringLiteral("New")));
    model->changeFolder();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — all 2 media files already in new folder."));

    // No folder in use (the window found none): nothing to copy from.
    setActiveExternalMediaURL({});
    answer(path(QStringLiteral("Third")));
    model->changeFolder();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Switched to new external folder."));
}

// new.png is missing from internal storage and gets copied; kept.png has the same bytes on both
// sides and counts as present, hence 1 and 1.
TEST_F(MediaStorageModelTest, UseInternalCopiesBackForgetsTheFolderAndTellsTheWindows)
{
    useExternal(path(QStringLiteral("Ext")));
    write(path(QStringLiteral("Ext/media/new.png")), "new");
    write(path(QStringLiteral("Ext/media/kept.png")), "kept");
    write(internal + QStringLiteral("/kept.png"), "kept");
    const QUrl inUse = activeExternalMediaURL();
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);
    // An open clear question must not survive the move back to internal storage, so one is opened
    // first to see it dropped.
    model->requestClear();
    ASSERT_TRUE(model->isConfirmingClear());
    model->useInternalStorage();
    EXPECT_FALSE(model->isConfirmingClear());
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — copied 1 media files to internal storage. 1 already present."));
    EXPECT_FALSE(settings->contains(mediaKey));
    EXPECT_FALSE(model->isExternalActive());
    EXPECT_EQ(model->externalPath(), QString());
    EXPECT_EQ(activeExternalMediaURL(), inUse); // left to the windows
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(read(internal + QStringLiteral("/new.png")), QByteArray("new"));
    // The external files are copied, not moved, so the folder stays complete after it is
    // forgotten.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Ext/media/new.png"))));

    // Without a folder in use the result line goes away.
    useExternal(path(QStringLiteral("Ext")));
    // The key is stored but the active URL is empty, so there is nothing to copy from. The job
    // still removes the key.
    setActiveExternalMediaURL({});
    model->useInternalStorage();
    runner.waitForIdle();
    EXPECT_FALSE(model->result().has_value());
    EXPECT_FALSE(settings->contains(mediaKey));
}

// copied.png is the only file deleted. The three kept ones are differs.png with other bytes,
// missing.png with no counterpart and linked.png as a link; notes.txt is no media file and is left
// out of both counts.
TEST_F(MediaStorageModelTest, ClearRemovesOnlyFilesWithAnIdenticalExternalCopy)
{
    useExternal(path(QStringLiteral("Ext")));
    const QString external = path(QStringLiteral("Ext/media"));
    // useExternal copied nothing: the internal folder was empty.
    write(internal + QStringLiteral("/copied.png"), "same");
    write(external + QStringLiteral("/copied.png"), "same");
    write(internal + QStringLiteral("/differs.png"), "mine");
    write(external + QStringLiteral("/differs.png"), "theirs");
    write(internal + QStringLiteral("/missing.png"), "only here");
    write(internal + QStringLiteral("/notes.txt"), "text");
    write(external + QStringLiteral("/linked.png"), "l");
    // Read through the link, the bytes equal the external file's, so comparing contents alone
    // would count this as a copied file. The link must be kept all the same.
    ASSERT_TRUE(QFile::link(external + QStringLiteral("/linked.png"), internal + QStringLiteral("/linked.png")));
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);

    // Clearing takes two steps: the request only opens the question, and the confirmation starts
    // the job.
    model->requestClear();
    model->confirmClear();
    EXPECT_EQ(model->progressMessage(), QStringLiteral("Clearing media files…"));
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Cleared 1 media files from internal storage. 3 kept: no identical copy "
                                           "in the external folder."));
    EXPECT_FALSE(QFile::exists(internal + QStringLiteral("/copied.png")));
    for (const char *name : {"differs.png", "missing.png", "notes.txt"})
        EXPECT_TRUE(QFile::exists(internal + QLatin1Char('/') + QLatin1String(name))) << name;
    EXPECT_TRUE(QFileInfo(internal + QStringLiteral("/linked.png")).isSymLink());
    EXPECT_EQ(read(external + QStringLiteral("/linked.png")), QByteArray("l"));
    // Clearing does not change which storage is in use, so there is no signal and the bookmark
    // stays.
    EXPECT_EQ(told.count(), 0);
    EXPECT_TRUE(settings->contains(mediaKey));

    // With no external folder in use nothing is deleted.
    setActiveExternalMediaURL({});
    // missing.png now has an identical external copy and would qualify for deletion. Only the
    // empty active URL keeps it.
    write(external + QStringLiteral("/missing.png"), "only here");
    model->requestClear();
    model->confirmClear();
    runner.waitForIdle();
    EXPECT_TRUE(QFile::exists(internal + QStringLiteral("/missing.png")));

    // An internal folder that no longer exists is reported as holding no media, not as a failure.
    QDir(internal).removeRecursively();
    model->requestClear();
    model->confirmClear();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("No media files in internal storage."));
}

// Two separate barriers are tested. Choosing or changing to a folder that overlaps internal
// storage is refused, and clearing keeps files even if such a folder is already in use, since a
// file compared with itself would look like a perfect copy.
TEST_F(MediaStorageModelTest, AFolderSharingTheInternalStorageIsRefusedAndClearNeverDeletesTheOnlyCopy)
{
    write(internal + QStringLiteral("/a.png"), "a");
    write(internal + QStringLiteral("/b.jpg"), "b");
    const QString dataFolder = path(QStringLiteral("internal"));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("LinkedMedia"))));
    ASSERT_TRUE(QFile::link(internal, path(QStringLiteral("LinkedMedia/media"))));
    ASSERT_TRUE(QFile::link(dataFolder, path(QStringLiteral("DataLink"))));
    ASSERT_TRUE(QDir().mkpath(internal + QStringLiteral("/inner")));
    // In the first three shapes the folder's "media" entry resolves to the internal media folder
    // itself. The last two overlap it by lying inside it or around it.
    const struct {
        const char *shape;
        QString folder;
    } shapes[] = {
        {"the data folder", dataFolder},
        {"a folder whose media is a link to the internal media", path(QStringLiteral("LinkedMedia"))},
        {"a link to the data folder", path(QStringLiteral("DataLink"))},
        {"a folder inside the internal storage", internal + QStringLiteral("/inner")},
        {"a folder holding the data folder", dir.path()},
    };
    // The chooser hands the path as picked, links and all.
    QString picked;
    model->setFolderChooser([&picked](auto done) {
        done(ExportSettingsModel::ChosenFolder{picked, FolderBookmark::bookmarkData(picked)});
    });
    QSignalSpy told(model.get(), &MediaStorageModel::mediaStorageChanged);
    // Compares contents rather than existence, so a file that was emptied or overwritten fails as
    // well.
    const auto internalIntact = [this] {
        return read(internal + QStringLiteral("/a.png")) == "a" && read(internal + QStringLiteral("/b.jpg")) == "b";
    };

    for (const auto &row : shapes) {
        picked = row.folder;
        model->chooseExternalFolder();
        runner.waitForIdle();
        EXPECT_EQ(resultText(), MediaStorageModel::internalFolderText) << row.shape;
        EXPECT_FALSE(model->isExternalActive()) << row.shape;
        EXPECT_FALSE(settings->contains(mediaKey)) << row.shape;
    }
    EXPECT_EQ(told.count(), 0);

    // A separate folder is taken; changing to any of the shapes is refused
    // and keeps it.
    const QString separate = path(QStringLiteral("Separate"));
    ASSERT_TRUE(QDir().mkpath(separate));
    picked = QDir(separate).canonicalPath();
    model->chooseExternalFolder();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Synced — copied 2 media files. 0 already present."));
    // The test stands in for the window here; without this the changes below would have no folder
    // in use.
    setActiveExternalMediaURL(QUrl::fromLocalFile(picked));
    const QByteArray separateBookmark = settings->dataValue(mediaKey).value_or(QByteArray());
    // The value_or above hides a missing bookmark. Without this check the loop could compare one
    // empty value with another.
    ASSERT_FALSE(separateBookmark.isEmpty());
    for (const auto &row : shapes) {
        picked = row.folder;
        model->changeFolder();
        runner.waitForIdle();
        EXPECT_EQ(resultText(), MediaStorageModel::internalFolderText) << row.shape;
        EXPECT_EQ(settings->dataValue(mediaKey), separateBookmark) << row.shape;
        EXPECT_EQ(model->externalPath(), QDir(separate).canonicalPath()) << row.shape;
    }
    // The single signal comes from the successful choose; none of the refused changes adds one.
    EXPECT_EQ(told.count(), 1);

    // A folder in use that an older version let through: each file's
    // "copy" is the file itself, and clearing keeps it.
    for (const auto &row : shapes) {
        // Setting the URL directly goes around the refusal at the chooser, so only the check made
        // while clearing protects the files.
        setActiveExternalMediaURL(QUrl::fromLocalFile(row.folder));
        model->requestClear();
        model->confirmClear();
        runner.waitForIdle();
        EXPECT_TRUE(internalIntact()) << row.shape;
    }

    // The separate folder holds real copies: those internal files go.
    setActiveExternalMediaURL(QUrl::fromLocalFile(QDir(separate).canonicalPath()));
    model->requestClear();
    model->confirmClear();
    runner.waitForIdle();
    EXPECT_EQ(resultText(), QStringLiteral("Cleared 2 media files from internal storage."));
    EXPECT_FALSE(QFile::exists(internal + QStringLiteral("/a.png")));
    EXPECT_EQ(read(separate + QStringLiteral("/media/a.png")), QByteArray("a"));
    EXPECT_EQ(read(separate + QStringLiteral("/media/b.jpg")), QByteArray("b"));
}

// The first half starts other jobs while a copy is running; the second destroys the model in the
// middle of a job.
TEST_F(MediaStorageModelTest, OneJobAtATimeAndAClosedPanelIsLeftAlone)
{
    useExternal(path(QStringLiteral("Ext")));
    write(path(QStringLiteral("Ext/media/a.png")), "a");
    // The question has to be open before the copy starts. Starting a change leaves it open, unlike
    // a return to internal storage, which closes it.
    model->requestClear();
    answer(path(QStringLiteral("New")));
    model->changeFolder();
    ASSERT_TRUE(runner.isBusy());
    // "Are you sure?" waits while the copy runs.
    model->confirmClear();
    EXPECT_TRUE(model->isConfirmingClear());
    EXPECT_EQ(model->progressMessage(), QStringLiteral("Syncing media files…"));
    // Another job's button does nothing either.
    model->useInternalStorage();
    // A return to internal storage would have removed this key, so its presence shows that the
    // call had no effect.
    EXPECT_TRUE(settings->contains(mediaKey));
    runner.waitForIdle();

    // The panel closes while its job runs: the job ends, nothing is called
    // on the gone model.
    answer(path(QStringLiteral("Later")));
    // The first change made New the folder in use and put a.png there, so this job copies from New
    // to Later.
    model->changeFolder();
    ASSERT_TRUE(runner.isBusy());
    // The runner belongs to the fixture and outlives the model, so the job's end arrives with no
    // model left to receive it.
    model.reset();
    runner.waitForIdle();
    EXPECT_FALSE(runner.isBusy());
    // Closing the panel does not cancel the copy: the file still arrives.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Later/media/a.png"))));
}

} // namespace
