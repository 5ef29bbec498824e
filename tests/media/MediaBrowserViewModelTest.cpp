// The media browser's model: the scan of the media folders joined with the
// notes, the search, the groupings, the selection and deletion.

#include "media/ImageCache.h"
#include "media/MediaBrowserViewModel.h"
#include "media/MediaLibrary.h"
#include "media/ThumbnailCache.h"

#include "MediaFixtures.h"

#include "platform/AppPaths.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "database/Connection.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using namespace tessaly::test;
using SortMode = MediaBrowserViewModel::SortMode;

namespace {

// Checks the media browser's model in two ways. The MediaScan tests put real files in temporary
// folders and real notes in a database, call loadItems, and look at the list that results; the
// other tests hand made-up records to setAllItems, so they need neither disk nor database. From
// there the list passes through the search and the orphan switch into sections, whose order is the
// one the tests read back by file name. The active folder URLs and the internal media folder are
// shared by the whole process, so the scan fixture resets them around each test.
QStringList names(const QList<MediaFileItem> &items)
{
    QStringList result;
    for (const MediaFileItem &item : items)
        result.append(item.filename);
    return result;
}

QStringList sectionIds(const QList<MediaSection> &sections)
{
    QStringList result;
    for (const MediaSection &section : sections)
        result.append(section.id);
    return result;
}

// Makes a record with no file behind it. The id has the same media/ prefix a scan gives, which the
// selection tests rely on. One date fills all three date fields, no notes means orphaned, and only
// a lower-case .mov ending makes a video.
MediaFileItem record(const QString &name, QList<ReferencingNote> notes = {},
                     QDateTime added = MediaFileItem::distantPast())
{
    MediaFileItem item;
    item.id = QStringLiteral("media/") + name;
    item.path = QStringLiteral("/nowhere/") + name;
    item.filename = name;
    item.isVideo = name.endsWith(QLatin1String(".mov"));
    item.createdDate = item.modifiedDate = item.addedDate = added;
    item.referencingNotes = std::move(notes);
    return item;
}

// Gives each test an empty internal media folder, a fresh database and a model. Vault and external
// folder exist as temporary directories but take part in a scan only after useFolder has activated
// them.
class MediaScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This folder lies outside the temporary directories, so files left in it by another test
        // would turn up in this one's scan.
        QDir(AppPaths::dataDirectory() + QStringLiteral("/media")).removeRecursively();
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        database = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), clock, settings.get());
        model.setThumbnailCache(&thumbnails);
    }
    void TearDown() override
    {
        setActiveVaultURL({});
        setActiveExternalMediaURL({});
        QDir(AppPaths::dataDirectory() + QStringLiteral("/media")).removeRecursively();
    }

    // Takes one of the two URL setters, so the same steps serve the vault and the external folder.
    // Files belong in the returned media subfolder, not in the folder itself.
    QString useFolder(const QTemporaryDir &folder, void (*activate)(const QUrl &))
    {
        activate(QUrl::fromLocalFile(folder.path()));
        QDir().mkpath(folder.filePath(QStringLiteral("media")));
        return folder.filePath(QStringLiteral("media"));
    }
    // ASSERT_TRUE ends only this helper when a write fails: the test is marked as failed but runs
    // on.
    void add(const QString &folder, const QString &name, const QByteArray &bytes = "x")
    {
        ASSERT_TRUE(writeBytes(folder + QLatin1Char('/') + name, bytes)) << name.toStdString();
    }
    // Stores a note with one media item for each line. The note is saved first because the later
    // calls need its id, and it is trashed last, so a trashed note still has items that a scan
    // could wrongly join.
    void note(const QString &title, const QStringList &mediaLines, bool trashed = false)
    {
        Note n(title, clock);
        database->saveNote(n);
        QList<NoteItem> items;
        for (const QString &line : mediaLines) {
            NoteItem item;
            item.type = ItemType::media;
            item.content = line;
            // The size is read before the append, so the items are numbered 0, 1, 2 and so on.
            item.sortOrder = item.lineNumber = items.size();
            items.append(item);
        }
        database->replaceItems(*n.id, items);
        if (trashed)
            database->trashNote(*n.id, 30);
    }
    // Returns null when the scan did not list the name. Otherwise the pointer refers to a record
    // in the model's list, so it must not be used after a call that changes that list.
    const MediaFileItem *find(const QString &name) const
    {
        for (const MediaFileItem &item : model.allItems()) {
            if (item.filename == name)
                return &item;
        }
        return nullptr;
    }

    // Members are destroyed from the last to the first: the model goes before the thumbnail cache
    // it points to, and the database before the settings and clock it was given.
    QTemporaryDir dir;
    QTemporaryDir vault;
    QTemporaryDir external;
    ManualClock clock;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> database;
    ThumbnailCache thumbnails;
    MediaBrowserViewModel model;
};

} // namespace

TEST_F(MediaScan, ListsOnlyRegularMediaFilesAtTheTopOfEachFolder)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    add(media, QStringLiteral("keep.png"));
    // The ending is matched whatever its case, while the name is listed as written.
    add(media, QStringLiteral("UPPER.PNG"));
    add(media, QStringLiteral("clip.mov"));
    add(media, QStringLiteral(".hidden.png"));
    add(media, QStringLiteral("notes.txt"));
    add(media, QStringLiteral("line\nbreak.png"));
    // A folder named like a picture is neither listed itself nor searched, so deep.png must stay
    // out as well.
    QDir(media).mkpath(QStringLiteral("trip.png/inner"));
    add(media + QStringLiteral("/trip.png/inner"), QStringLiteral("deep.png"));
    ASSERT_TRUE(QFile::link(media + QStringLiteral("/keep.png"), media + QStringLiteral("/link.png")));

    model.loadItems(database.get());
    QStringList listed = names(model.allItems());
    // The order of the scan is not under test. This sort compares character codes, which puts
    // upper case before lower case.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("UPPER.PNG"), QStringLiteral("clip.mov"), QStringLiteral("keep.png")}));
    EXPECT_TRUE(find(QStringLiteral("clip.mov"))->isVideo);
    EXPECT_FALSE(find(QStringLiteral("UPPER.PNG"))->isVideo);
    EXPECT_EQ(find(QStringLiteral("keep.png"))->id, QStringLiteral("media/keep.png"));
    EXPECT_EQ(find(QStringLiteral("keep.png"))->path, media + QStringLiteral("/keep.png"));
}

TEST_F(MediaScan, AnEarlierFolderHidesTheSameNameAndTheInternalFolderIsAlwaysScanned)
{
    // No vault or external folder is active here, and SetUp removed the internal folder, so the
    // load itself must have created it by the check below.
    model.loadItems(database.get());
    EXPECT_TRUE(model.allItems().isEmpty());
    EXPECT_TRUE(QDir(AppPaths::dataDirectory() + QStringLiteral("/media")).exists());

    const QString outer = useFolder(external, setActiveExternalMediaURL);
    const QString inVault = useFolder(vault, setActiveVaultURL);
    // The two copies differ in length, 8 and 10 bytes, so the size checked below shows which file
    // was read as well as which path was kept.
    add(outer, QStringLiteral("photo.png"), "external");
    add(inVault, QStringLiteral("photo.png"), "vault copy");
    add(inVault, QStringLiteral("only-vault.png"));
    add(internalMediaDirectory(), QStringLiteral("inside.png"));
    model.loadItems(database.get());
    // Four files were written, but the two named photo.png count as one, taken from the external
    // folder.
    EXPECT_EQ(model.allItems().size(), 3);
    EXPECT_EQ(find(QStringLiteral("photo.png"))->path, outer + QStringLiteral("/photo.png"));
    EXPECT_EQ(find(QStringLiteral("photo.png"))->fileSize, 8);
    EXPECT_NE(find(QStringLiteral("inside.png")), nullptr);
}

TEST_F(MediaScan, JoinsFilesWithTheLiveNotesNamingThemExactly)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    for (const char *name : {"beach.png", "Case.png", "trash.png", "twice.png", "caf\u00e9.png"})
        add(media, QString::fromUtf8(name));
    // Only the first of these lines may match: white space around a reference is ignored, the
    // no-break space included. The others differ in case, in folder, or by being a full path.
    note(QStringLiteral("Trip"), {QStringLiteral(" \tmedia/beach.png\u00a0"), QStringLiteral("media/case.png"),
                                  QStringLiteral("images/beach.png"), media + QStringLiteral("/beach.png")});
    note(QStringLiteral("Twice"), {QStringLiteral("media/twice.png"), QStringLiteral("media/twice.png")});
    note(QStringLiteral("Gone"), {QStringLiteral("media/trash.png")}, true);
    // Written decomposed, stored composed: the same text.
    note(QStringLiteral("Cafe"), {QStringLiteral("media/cafe\u0301.png")});
    model.loadItems(database.get());

    // One reference out of the four lines in the note: each of the other three would raise this
    // count if it matched.
    ASSERT_EQ(find(QStringLiteral("beach.png"))->referencingNotes.size(), 1);
    EXPECT_EQ(find(QStringLiteral("beach.png"))->referencingNotes.first().noteTitle, QStringLiteral("Trip"));
    EXPECT_TRUE(find(QStringLiteral("Case.png"))->isOrphaned());
    EXPECT_TRUE(find(QStringLiteral("trash.png"))->isOrphaned());
    // A note naming a file on two lines counts twice; references are not merged by note.
    EXPECT_EQ(find(QStringLiteral("twice.png"))->referencingNotes.size(), 2);
    EXPECT_EQ(find(QStringLiteral("caf\u00e9.png"))->referencingNotes.size(), 1);
}

TEST_F(MediaScan, AFailedDatabaseReadLeavesEveryFileOrphaned)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    add(media, QStringLiteral("a.png"));
    note(QStringLiteral("N"), {QStringLiteral("media/a.png")});
    // Without this table the note items cannot be read. The files must still be listed, only with
    // no notes joined to them.
    database->dbQueue().write([](Connection &c) { c.execute(QStringLiteral("DROP TABLE noteItem")); });
    model.loadItems(database.get());
    ASSERT_EQ(model.allItems().size(), 1);
    EXPECT_TRUE(model.allItems().first().isOrphaned());
    // A missing database is treated like a failed read: the folders are scanned all the same.
    model.loadItems(nullptr);
    EXPECT_EQ(model.allItems().size(), 1);
}

// Linux keeps no "date added": the scan takes what the reader gives, the
// creation date standing in for it, the distant past for what is unknown.
TEST_F(MediaScan, DatesComeFromTheReaderWithTheirFallbacks)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    for (const char *name : {"dated.png", "added.png", "unreadable.png"})
        add(media, QString::fromLatin1(name));
    const QDateTime created(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);
    const QDateTime added(QDate(2025, 4, 1), QTime(8, 0), Qt::UTC);
    // Stands in for the file system. It never sets a modification date, sets an added date for one
    // file only, and returns nothing at all for another, so each fallback is met once.
    model.setAttributeReader([&](const QString &path) -> std::optional<MediaBrowserViewModel::FileAttributes> {
        if (path.endsWith(QLatin1String("unreadable.png")))
            return std::nullopt;
        MediaBrowserViewModel::FileAttributes attributes;
        attributes.size = 42;
        attributes.created = created;
        if (path.endsWith(QLatin1String("added.png")))
            attributes.added = added;
        return attributes;
    });
    model.loadItems(database.get());
    EXPECT_EQ(find(QStringLiteral("dated.png"))->addedDate, created);
    EXPECT_EQ(find(QStringLiteral("dated.png"))->modifiedDate, MediaFileItem::distantPast());
    EXPECT_EQ(find(QStringLiteral("added.png"))->addedDate, added);
    // A file whose attributes cannot be read stays in the list, with size 0 and the distant past
    // for its dates.
    const MediaFileItem *unreadable = find(QStringLiteral("unreadable.png"));
    EXPECT_EQ(unreadable->fileSize, 0);
    EXPECT_EQ(unreadable->createdDate, MediaFileItem::distantPast());
    EXPECT_EQ(unreadable->addedDate, MediaFileItem::distantPast());
}

TEST_F(MediaScan, TheFileSystemReaderUsesBirthOrModificationTime)
{
    const QString path = dir.filePath(QStringLiteral("f.png"));
    ASSERT_TRUE(writeBytes(path, "12345"));
    const auto attributes = MediaBrowserViewModel::fileSystemAttributes(path);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->size, 5);
    ASSERT_TRUE(attributes->created && attributes->modified);
    // The file was written a moment ago, so the two times agree within seconds whether the
    // creation date is a true birth time or the modification time in its place.
    EXPECT_LE(qAbs(attributes->created->secsTo(*attributes->modified)), 5);
    EXPECT_FALSE(attributes->added);
    // A path that does not exist gives no attributes at all, rather than a set of empty ones.
    EXPECT_FALSE(MediaBrowserViewModel::fileSystemAttributes(dir.filePath(QStringLiteral("none"))));
}

TEST_F(MediaScan, DeletingRemovesTheFileEverywhereAndRepairsTheSelection)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    // Real pictures, not the one-byte default, because the image cache and the thumbnail cache
    // both have to decode them.
    add(media, QStringLiteral("a.png"), encoded(filledImage({4, 4}), "PNG"));
    add(media, QStringLiteral("b.png"), encoded(filledImage({4, 4}), "PNG"));
    model.loadItems(database.get());
    // Both caches are filled before the deletion; otherwise finding nothing in them afterwards
    // would prove nothing. Calling result() waits for the thumbnail to be ready.
    ASSERT_FALSE(cachedImage(QStringLiteral("media/b.png")).isNull());
    ASSERT_FALSE(thumbnails.thumbnail(media + QStringLiteral("/b.png"), false).result().isNull());
    model.setSelectedItemId(QStringLiteral("media/b.png"));

    // A copy, since the record leaves the model's list on deletion while its path is still needed
    // for the checks below.
    const MediaFileItem b = *find(QStringLiteral("b.png"));
    EXPECT_TRUE(model.deleteItem(b));
    EXPECT_FALSE(QFile::exists(b.path));
    EXPECT_EQ(names(model.allItems()), QStringList{QStringLiteral("a.png")});
    // The selected file was the one deleted, so the selection moves to the file that remains.
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/a.png"));
    EXPECT_TRUE(imageCache().find(imageCacheKey(b.path)).isNull());
    EXPECT_TRUE(thumbnails.thumbnail(b.path, false).result().isNull());

    // Deleting the last file leaves nothing to select, so the selection becomes empty instead of
    // keeping a stale id.
    EXPECT_TRUE(model.deleteItem(*find(QStringLiteral("a.png"))));
    EXPECT_FALSE(model.selectedItemId());
    EXPECT_TRUE(model.items().isEmpty());
}

TEST_F(MediaScan, ADeletionThatCannotRemoveAFileChangesNothing)
{
    const QString media = useFolder(vault, setActiveVaultURL);
    add(media, QStringLiteral("gone.png"));
    model.loadItems(database.get());
    const MediaFileItem gone = model.allItems().first();
    // The file vanishes without the model knowing. The deletion then reports failure and the
    // record stays listed until the next load.
    QFile::remove(gone.path);
    EXPECT_FALSE(model.deleteItem(gone));
    EXPECT_EQ(model.allItems().size(), 1);

    // Records naming a folder or a link (never listed, but handed in) never
    // remove the folder's tree or the link's target.
    QDir(media).mkpath(QStringLiteral("tree.png/inside"));
    add(media, QStringLiteral("target.png"));
    ASSERT_TRUE(QFile::link(media + QStringLiteral("/target.png"), media + QStringLiteral("/link.png")));
    // Only the path is changed, so these records look like listed ones and the refusal has to come
    // from what lies at the path.
    MediaFileItem folder = gone;
    folder.path = media + QStringLiteral("/tree.png");
    MediaFileItem link = gone;
    link.path = media + QStringLiteral("/link.png");
    EXPECT_FALSE(model.deleteItem(folder));
    EXPECT_FALSE(model.deleteItem(link));
    EXPECT_TRUE(QDir(media + QStringLiteral("/tree.png/inside")).exists());
    EXPECT_TRUE(QFile::exists(media + QStringLiteral("/target.png")));
}

TEST(MediaSearchQuery, ParsesFiltersNotesAndText)
{
    using Filter = MediaBrowserViewModel::SearchFilter;
    struct Case {
        const char *query;
        std::optional<Filter> filter;
        std::optional<QString> note;
        std::optional<QString> text;
    };
    // Keywords match in any case, but the note's name keeps its own. An unknown or empty filter
    // stays as search text, while an empty note: is dropped. Of several filters or notes the last
    // one wins, and a bare note: does not undo an earlier name. Spaces separate words and runs of
    // them shrink to one; a tab is part of a word.
    const Case cases[] = {
        {"", {}, {}, {}},
        {"filter:orphaned", Filter::orphaned, {}, {}},
        {"FILTER:Referenced", Filter::referenced, {}, {}},
        {"filter:foo", {}, {}, QStringLiteral("filter:foo")},
        {"Filter:", {}, {}, QStringLiteral("Filter:")},
        {"note:", {}, {}, {}},
        {"NOTE:Trip beach", {}, QStringLiteral("Trip"), QStringLiteral("beach")},
        {"red  car", {}, {}, QStringLiteral("red car")},
        {"a\tb", {}, {}, QStringLiteral("a\tb")},
        {"filter:orphaned filter:referenced note:a note:b note:", Filter::referenced, QStringLiteral("b"), {}},
    };
    MediaBrowserViewModel model;
    for (const Case &c : cases) {
        model.setSearchQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(model.parseSearchQuery(), (MediaBrowserViewModel::SearchQuery{c.filter, c.note, c.text})) << c.query;
    }
}

TEST(MediaBrowserFilters, SearchAndOrphanSwitchRestrictTheList)
{
    MediaBrowserViewModel model;
    // Two files have notes and two are orphaned, and the two beach names differ in case, so each
    // filter picks a different pair.
    model.setAllItems({record(QStringLiteral("beach.png"), {{1, QStringLiteral("Summer trip")}}),
                       record(QStringLiteral("red car.png"), {{2, QStringLiteral("Cars")}}),
                       record(QStringLiteral("lonely.png")), record(QStringLiteral("Beach-2.png"))});
    struct Case {
        const char *query;
        bool searching;
        bool orphanedOnly;
        QStringList expected;
    };
    // The first row shows that a query has no effect until searching is on. Conditions add up:
    // note:TRIP beach needs a note title containing trip and a file name containing beach. In the
    // last row the filter and the orphan switch exclude each other, so nothing is left. The order
    // of the full list is kept.
    const Case cases[] = {
        {"beach", false, false, {"beach.png", "red car.png", "lonely.png", "Beach-2.png"}},
        {"BEACH", true, false, {"beach.png", "Beach-2.png"}},
        {"filter:orphaned", true, false, {"lonely.png", "Beach-2.png"}},
        {"filter:referenced", true, false, {"beach.png", "red car.png"}},
        {"note:TRIP beach", true, false, {"beach.png"}},
        {"note:", true, false, {"beach.png", "red car.png", "lonely.png", "Beach-2.png"}},
        {"red  car", true, false, {"red car.png"}},
        {"", false, true, {"lonely.png", "Beach-2.png"}},
        {"filter:referenced", true, true, {}},
    };
    for (const Case &c : cases) {
        // One model serves all rows, so each row sets the query and both switches; otherwise a
        // value from the row before would carry over.
        model.setSearchQuery(QString::fromUtf8(c.query));
        model.setSearching(c.searching);
        model.setShowOrphanedOnly(c.orphanedOnly);
        EXPECT_EQ(names(model.filteredItems()), c.expected) << c.query;
    }
}

TEST(MediaBrowserSections, NoteGroupingUsesTheFirstNoteAndEndsWithTheOrphans)
{
    MediaBrowserViewModel model;
    EXPECT_TRUE(model.sections().isEmpty());
    // b.png belongs to two notes but appears once, under Beta, its first. Notes 1 and 3 are
    // different notes that share the title Beta, and their files share one section: groups go by
    // title, not by note id.
    model.setAllItems({record(QStringLiteral("b.png"), {{1, QStringLiteral("Beta")}, {2, QStringLiteral("Alpha")}}),
                       record(QStringLiteral("z.png")), record(QStringLiteral("a.png"), {{2, QStringLiteral("Alpha")}}),
                       record(QStringLiteral("c.png"), {{3, QStringLiteral("Beta")}}),
                       record(QStringLiteral("y.png"))});
    const QList<MediaSection> &sections = model.sections();
    EXPECT_EQ(sectionIds(sections), (QStringList{"note-Alpha", "note-Beta", "orphaned"}));
    EXPECT_EQ(sections[1].title, QStringLiteral("Beta"));
    EXPECT_EQ(names(sections[1].items), (QStringList{"b.png", "c.png"}));
    EXPECT_EQ(sections[2].title, QStringLiteral("Orphaned"));
    // Files within a section are sorted by name: z.png was handed in before y.png.
    EXPECT_EQ(names(sections[2].items), (QStringList{"y.png", "z.png"}));
    EXPECT_EQ(names(model.sectionOrderedItems()), (QStringList{"a.png", "b.png", "c.png", "y.png", "z.png"}));
}

TEST(MediaBrowserSections, UngroupedAndTypeGroupingSortByName)
{
    MediaBrowserViewModel model;
    model.setSortMode(std::nullopt);
    // Without grouping there is one section even when the list is empty, whereas grouping by note
    // gives none for an empty list.
    ASSERT_EQ(model.sections().size(), 1);
    EXPECT_EQ(model.sections().first().id, QStringLiteral("all"));
    EXPECT_TRUE(model.sections().first().items.isEmpty());

    model.setAllItems({record(QStringLiteral("b.png")), record(QStringLiteral("A.png")), record(QStringLiteral("a.png")),
                       record(QStringLiteral("img2.png")), record(QStringLiteral("img10.png")),
                       record(QStringLiteral("Clip.mov"))});
    // Case does not separate names, so Clip.mov falls between b.png and img10.png. Digits are
    // compared one by one, not as numbers, which puts img10.png before img2.png.
    EXPECT_EQ(names(model.sectionOrderedItems()),
              (QStringList{"A.png", "a.png", "b.png", "Clip.mov", "img10.png", "img2.png"}));
    EXPECT_TRUE(model.sections().first().title.isEmpty());

    model.setSortMode(SortMode::type);
    EXPECT_EQ(sectionIds(model.sections()), (QStringList{"images", "videos"}));
    EXPECT_EQ(model.sections().last().title, QStringLiteral("Videos"));
    EXPECT_EQ(names(model.sections().last().items), QStringList{"Clip.mov"});
}

TEST(MediaBrowserSections, DateGroupingStandsOnEveryBoundary)
{
    // Local noon on Wednesday 2025-06-18.
    ManualClock clock(QDateTime(QDate(2025, 6, 18), QTime(12, 0)));
    const QDate today = clock.now().date();
    const auto at = [](QDate day, QTime time = QTime(0, 0)) { return QDateTime(day, time); };
    MediaBrowserViewModel model;
    model.setClock(&clock);
    model.setSortMode(SortMode::date);
    // Pairs of files stand on either side of the limits. Today takes in anything later as well;
    // the week reaches back 7 days to 11 June, the month 30 days to 19 May. 18 May, 31 days back,
    // falls under the year, which ends at 1 January. Files without a date come under the earlier
    // ones.
    model.setAllItems({
        record(QStringLiteral("tomorrow.png"), {}, at(today.addDays(1))),
        record(QStringLiteral("midnight.png"), {}, at(today)),
        record(QStringLiteral("late-yesterday.png"), {}, at(today).addMSecs(-1)),
        record(QStringLiteral("yesterday.png"), {}, at(today.addDays(-1))),
        record(QStringLiteral("week.png"), {}, at(today.addDays(-7))),
        record(QStringLiteral("eight.png"), {}, at(today.addDays(-8))),
        record(QStringLiteral("month.png"), {}, at(today.addDays(-30))),
        record(QStringLiteral("thirty-one.png"), {}, at(today.addDays(-31))),
        record(QStringLiteral("new-year.png"), {}, at(QDate(2025, 1, 1))),
        record(QStringLiteral("last-year.png"), {}, at(QDate(2024, 12, 31), QTime(23, 59))),
        record(QStringLiteral("undated.png")),
    });
    // Each section becomes one string of its id and file names, so a single comparison checks the
    // sections, their order and the order within them, newest first.
    QStringList placed;
    for (const MediaSection &section : model.sections())
        placed.append(section.id + QLatin1Char(':') + names(section.items).join(QLatin1Char(',')));
    EXPECT_EQ(placed, (QStringList{
                          "date-today:tomorrow.png,midnight.png",
                          "date-yesterday:late-yesterday.png,yesterday.png",
                          "date-week:week.png",
                          "date-month:eight.png,month.png",
                          "date-year:thirty-one.png,new-year.png",
                          "date-earlier:last-year.png,undated.png",
                      }));
    EXPECT_EQ(model.sections()[4].title, QStringLiteral("This Year"));

    // The groups follow the day: a day later, yesterday's files have moved.
    clock.advance(86400);
    // Nothing is set or refreshed after the clock moves, so the sections must be worked out
    // against the new day. tomorrow.png now fills today's section, which keeps yesterday at index
    // 1, and the two files that were there have moved on to the week.
    EXPECT_EQ(names(model.sections()[1].items), (QStringList{"midnight.png"}));
}

TEST(MediaBrowserSections, EqualAddedDatesKeepScanOrder)
{
    const QDateTime same(QDate(2020, 5, 5), QTime(5, 5), Qt::UTC);
    MediaBrowserViewModel model;
    model.setSortMode(SortMode::date);
    // z.png comes before a.png here and must stay so: equal dates are not settled by name. old.png
    // has no date and goes last although it was handed in first.
    model.setAllItems({record(QStringLiteral("old.png")), record(QStringLiteral("z.png"), {}, same),
                       record(QStringLiteral("a.png"), {}, same)});
    EXPECT_EQ(names(model.sectionOrderedItems()), (QStringList{"z.png", "a.png", "old.png"}));
}

TEST(MediaBrowserSelection, MovesClampedAndRepairsAfterRefresh)
{
    MediaBrowserViewModel model;
    model.setSortMode(std::nullopt);
    QList<MediaFileItem> items;
    for (int i = 0; i < 10; ++i)
        items.append(record(QStringLiteral("f%1.png").arg(i)));
    model.setAllItems(items);
    // A refresh with nothing selected does not select anything by itself.
    model.refreshItems();
    EXPECT_FALSE(model.selectedItemId());

    struct Step {
        int delta;
        const char *selected;
    };
    // With no selection the first move lands on the first file, even when it goes backwards. Later
    // moves stop at the ends: from f8, 3 more would be index 11 and gives f9, and 20 back from f9
    // gives f0.
    const Step steps[] = {{-3, "f0.png"}, {3, "f3.png"}, {5, "f8.png"}, {3, "f9.png"}, {1, "f9.png"}, {-20, "f0.png"}};
    for (const Step &step : steps) {
        model.moveSelection(step.delta);
        EXPECT_EQ(model.selectedItem()->filename, QString::fromLatin1(step.selected)) << step.delta;
    }

    model.setSelectedItemId(QStringLiteral("media/f5.png"));
    model.setSearching(true);
    model.setSearchQuery(QStringLiteral("f7"));
    EXPECT_FALSE(model.selectedItem()); // hidden, yet still the selection
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f5.png"));
    // The selected file is not in the visible list, so there is no place to count from. The move
    // picks from what is visible, here f7.png alone.
    model.moveSelection(-1);
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f7.png"));

    model.setSelectedItemId(QStringLiteral("media/f5.png"));
    // A refresh also replaces a selection that the search hides, where changing the query alone
    // left it in place.
    model.refreshItems();
    EXPECT_EQ(model.selectedItemId(), QStringLiteral("media/f7.png"));
    // No file name contains this text, so the refresh has nothing to select and clears the
    // selection.
    model.setSearchQuery(QStringLiteral("none"));
    model.refreshItems();
    EXPECT_FALSE(model.selectedItemId());
}

TEST(MediaBrowserHeader, CountsAndTotalSize)
{
    MediaBrowserViewModel model;
    QList<MediaFileItem> items;
    for (int i = 0; i < 12; ++i) {
        // f0 to f9 have a note; f10 and f11 are the two orphans counted below.
        items.append(record(QStringLiteral("f%1.png").arg(i), i < 10 ? QList<ReferencingNote>{{1, "N"}}
                                                                     : QList<ReferencingNote>{}));
        items.last().fileSize = 250'000;
    }
    model.setAllItems(items);
    EXPECT_EQ(model.countText(), QStringLiteral("12 files"));
    // 12 * 250,000 = 3,000,000 bytes, shown in decimal megabytes.
    EXPECT_EQ(model.totalSizeText(), QStringLiteral("3 MB"));
    model.setSearching(true);
    // Matches f1, f10 and f11.
    model.setSearchQuery(QStringLiteral("f1"));
    EXPECT_EQ(model.countText(), QStringLiteral("3 of 12 files"));
    // The query text stays set, but it no longer restricts the count once searching is off.
    model.setSearching(false);
    model.setShowOrphanedOnly(true);
    EXPECT_EQ(model.countText(), QStringLiteral("2 orphaned files"));
    // The size covers all files, not just those shown: the two orphans alone would be 500,000
    // bytes.
    EXPECT_EQ(model.totalSizeText(), QStringLiteral("3 MB"));
}

TEST(MediaBrowserNotifications, ScalarsNotifyOnlyOnChangeListsAlways)
{
    MediaBrowserViewModel model;
    QSignalSpy sort(&model, &MediaBrowserViewModel::sortModeChanged);
    QSignalSpy query(&model, &MediaBrowserViewModel::searchQueryChanged);
    QSignalSpy all(&model, &MediaBrowserViewModel::allItemsChanged);
    QSignalSpy items(&model, &MediaBrowserViewModel::itemsChanged);
    // A new model already groups by note, so this call changes nothing and must stay silent; only
    // the change to date counts.
    model.setSortMode(SortMode::note);
    model.setSortMode(SortMode::date);
    // The query starts out empty, so of these three calls only the first one setting x is a
    // change.
    model.setSearchQuery(QString());
    model.setSearchQuery(QStringLiteral("x"));
    model.setSearchQuery(QStringLiteral("x"));
    // The list is empty before and after, yet both calls notify: lists are not compared with their
    // old contents.
    model.setAllItems({});
    model.setAllItems({});
    model.refreshItems();
    model.refreshItems();
    EXPECT_EQ(sort.count(), 1);
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(all.count(), 2);
    // Two refreshes, two signals: setting the sort mode, the query or the full list adds none of
    // its own.
    EXPECT_EQ(items.count(), 2);
}

TEST(MediaBrowserSortModes, NamesRoundTripExactly)
{
    // Runs over the model's own list of modes, so a mode added there is checked here too.
    for (SortMode mode : MediaBrowserViewModel::sortModes())
        EXPECT_EQ(MediaBrowserViewModel::sortModeFromName(MediaBrowserViewModel::sortModeName(mode)), mode);
    EXPECT_EQ(MediaBrowserViewModel::sortModeName(SortMode::date), QStringLiteral("Date"));
    // Names are matched with their case, unlike the keywords of the search.
    EXPECT_FALSE(MediaBrowserViewModel::sortModeFromName(QStringLiteral("date")));
}
