/*
 * Lists the media files of the program's media folders with the notes that refer to them, and
 * serves that list searched, grouped, sorted and with a selection. loadItems() reads the folders
 * and the note references into m_allItems; from there filteredItems() picks what the search and
 * the orphan switch let through, and derived() groups it into sections and caches the result.
 * Whatever changes an input of that result goes through inputsChanged(), which drops the cache, so
 * the next reader rebuilds it. m_items is a separate, published copy that only refreshItems()
 * renews: a setter alone changes sections() but neither m_items nor the selection.
 */
#include "MediaBrowserViewModel.h"

#include "ImageCache.h"
#include "MediaExtensions.h"
#include "MediaFormatting.h"
#include "MediaLibrary.h"
#include "MediaOrderings.h"
#include "ThumbnailCache.h"

#include "TessalyCore/LineText.h"
#include "platform/Clock.h"
#include "storage/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tessaly {

namespace {

// Text equality here is canonical equivalence: a name written by one system
// in decomposed form matches the same name composed.
QString canonical(const QString &text) { return text.normalized(QString::NormalizationForm_C); }

// Covers the Unicode category Cc, thus line breaks, tabs and the C1 range as well as NUL to 0x1F.
// loadItems() leaves out a file with such a name.
bool holdsControlCharacter(const QString &name)
{
    return std::any_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Maps each referenced line's text, trimmed and in composed form, to the notes holding it, in the
// order of the rows. That order matters later: sorting by note groups a file under its first entry
// here. Without a database the table is empty and every file counts as orphaned.
QHash<QString, QList<ReferencingNote>> referenceTable(AppDatabase *database)
{
    QHash<QString, QList<ReferencingNote>> table;
    if (!database)
        return table;
    QList<AppDatabase::MediaReference> rows;
    try {
        rows = database->fetchMediaReferences();
    } catch (const std::exception &) {
        return table; // every file shows as orphaned
    }
    // The key must be built as loadItems() builds its lookup, "media/" and the canonical name; a
    // difference in form on either side would make a referenced file look orphaned.
    for (const AppDatabase::MediaReference &row : std::as_const(rows))
        table[canonical(LineText::trimmedSpacesAndTabs(row.content).toString())].append(
            {row.noteId, row.noteTitle});
    return table;
}

} // namespace

// One finished grouping, valid for the inputs of its generation. It is built aside and replaced as
// a whole, never edited in place.
struct MediaBrowserViewModel::Derived {
    quint64 generation = 0;
    QDateTime todayStart; // the date groups' day, when they were formed
    QList<MediaSection> sections;
    // The items of all sections one after another, the order in which moveSelection() steps.
    QList<MediaFileItem> ordered;
};

namespace {

// The nanoseconds count forward from the second even before 1970, so the sum holds for negative
// times too: -1 s and 500,000,000 ns give -500 ms. Anything finer than a millisecond is cut off.
QDateTime utcTime(const struct statx_timestamp &time)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

// One statx call, relative to `folder` (a descriptor, or AT_FDCWD for a
// path): the size, the modification time and the birth time where the file
// system keeps one, else the modification time again. The times are built
// in UTC straight from the seconds, never through the local zone. Nothing
// when the entry cannot be read, or when `regularOnly` and it is not a
// regular file (a link then counts as itself, never as its target).
std::optional<MediaBrowserViewModel::FileAttributes> statAttributes(int folder, const char *name, bool regularOnly)
{
    struct statx st;
    // With no flags a link is followed, which is what a lookup by path wants; the listing must see
    // the link itself in order to leave it out.
    const int flags = regularOnly ? AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT : 0;
    if (::statx(folder, name, flags, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0)
        return std::nullopt;
    // The check is made on the entry just read, so it also settles entries whose type the folder
    // did not tell.
    if (regularOnly && !S_ISREG(st.stx_mode))
        return std::nullopt;
    MediaBrowserViewModel::FileAttributes attributes;
    attributes.size = qint64(st.stx_size);
    // A successful call may still lack a field, and stx_mask says which were filled in. Without
    // the modification time `modified` stays unset, and a missing birth time then leaves `created`
    // unset as well.
    if (st.stx_mask & STATX_MTIME)
        attributes.modified = utcTime(st.stx_mtime);
    if (st.stx_mask & STATX_BTIME)
        attributes.created = utcTime(st.stx_btime);
    else
        attributes.created = attributes.modified;
    return attributes;
}

// A name with the status read during the listing, carried along so that loadItems() need not ask
// for it a second time.
struct ListedFile {
    QString name;
    std::optional<MediaBrowserViewModel::FileAttributes> attributes;
};

// The regular files of a folder with their attributes, in the folder's own
// order: no hidden entries, no folders, no links (deleting a listed file
// must never remove a tree or what a link points to), nothing from a folder
// that cannot be read. Each entry costs one statx relative to the open
// folder, which spares the walk down its path.
QList<ListedFile> regularFiles(const QString &folder)
{
    QList<ListedFile> files;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    // The descriptor belongs to `dir` and is closed by closedir(); closing it separately would
    // break the reading.
    const int folderFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        // Skips "." and ".." along with the hidden files.
        if (entry->d_name[0] == '.')
            continue;
        // Some file systems do not report a type here. Those entries pass as DT_UNKNOWN and are
        // decided by the statx below; known folders and links are dropped without that call.
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG)
            continue;
        std::optional<MediaBrowserViewModel::FileAttributes> attributes =
            statAttributes(folderFd, entry->d_name, true);
        // Also the way out for a file that vanished between the reading of the folder and this
        // call.
        if (!attributes)
            continue;
        files.append({QFile::decodeName(entry->d_name), std::move(attributes)});
    }
    ::closedir(dir);
    return files;
}

} // namespace

// The default reader, for a single path. Unlike the listing it follows links and accepts any kind
// of entry. It never fills in `added`, so loadItems() uses the creation date for that.
std::optional<MediaBrowserViewModel::FileAttributes> MediaBrowserViewModel::fileSystemAttributes(const QString &path)
{
    return statAttributes(AT_FDCWD, QFile::encodeName(path).constData(), false);
}

QString MediaBrowserViewModel::sortModeName(SortMode mode)
{
    switch (mode) {
    case SortMode::note:
        return QStringLiteral("Note");
    case SortMode::date:
        return QStringLiteral("Date");
    case SortMode::type:
        return QStringLiteral("Type");
    }
    return {};
}

// The inverse of sortModeName(), by exact comparison: "Date" is found, "date" is not.
std::optional<MediaBrowserViewModel::SortMode> MediaBrowserViewModel::sortModeFromName(const QString &name)
{
    for (SortMode mode : sortModes()) {
        if (sortModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

// Also the list sortModeFromName() searches, so a mode left out here could not be found by its
// name.
QList<MediaBrowserViewModel::SortMode> MediaBrowserViewModel::sortModes()
{
    return {SortMode::note, SortMode::date, SortMode::type};
}

MediaBrowserViewModel::MediaBrowserViewModel(QObject *parent)
    : QObject(parent), m_clock(&Clock::system()), m_readAttributes(&fileSystemAttributes),
      m_thumbnails(nullptr)
{
}

// Defined here because Derived is complete only in this file, and destroying the cached one needs
// the complete type.
MediaBrowserViewModel::~MediaBrowserViewModel() = default;

// Null goes back to the system clock. Only the pointer is kept, so the clock must live as long as
// it is in use here.
void MediaBrowserViewModel::setClock(const Clock *clock)
{
    m_clock = clock ? clock : &Clock::system();
    inputsChanged();
}

// An empty reader goes back to the file system. The flag must be set before `reader` is moved
// from. Items already loaded keep their attributes until the next loadItems().
void MediaBrowserViewModel::setAttributeReader(AttributeReader reader)
{
    m_readsFileSystem = !reader;
    m_readAttributes = reader ? std::move(reader) : AttributeReader(&fileSystemAttributes);
}

void MediaBrowserViewModel::setThumbnailCache(ThumbnailCache *cache) { m_thumbnails = cache; }

// Replaces the full list and drops the cache before the signal, so a slot that reads sections()
// gets the new items. m_items stays as it was until refreshItems(), which both callers here run
// afterwards.
void MediaBrowserViewModel::setAllItems(QList<MediaFileItem> items)
{
    m_allItems = std::move(items);
    inputsChanged();
    Q_EMIT allItemsChanged();
}

// The id is taken as given, without a check that such an item is shown; repairSelection() does
// that after a refresh.
void MediaBrowserViewModel::setSelectedItemId(const std::optional<QString> &id)
{
    if (m_selectedItemId == id)
        return;
    m_selectedItemId = id;
    Q_EMIT selectedItemIdChanged();
}

void MediaBrowserViewModel::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    inputsChanged();
    Q_EMIT searchQueryChanged();
}

// The query filters only while this is on, so switching it off shows all again without clearing
// the text.
void MediaBrowserViewModel::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    inputsChanged();
    Q_EMIT isSearchingChanged();
}

// No mode means one untitled section with everything, sorted by file name.
void MediaBrowserViewModel::setSortMode(std::optional<SortMode> mode)
{
    if (m_sortMode == mode)
        return;
    m_sortMode = mode;
    inputsChanged();
    Q_EMIT sortModeChanged();
}

void MediaBrowserViewModel::setShowOrphanedOnly(bool orphanedOnly)
{
    if (m_showOrphanedOnly == orphanedOnly)
        return;
    m_showOrphanedOnly = orphanedOnly;
    inputsChanged();
    Q_EMIT showOrphanedOnlyChanged();
}

// Must run on every change to what derived() reads, and before the change is announced; otherwise
// a slot would be served the old grouping.
void MediaBrowserViewModel::inputsChanged()
{
    ++m_generation;
    m_derived.reset();
}

// The order is a precedence: when two folders hold a file of the same name, loadItems() keeps the
// one from the folder listed first. The internal folder is always present and comes last.
QStringList MediaBrowserViewModel::mediaFolders()
{
    QStringList folders;
    if (const QUrl external = activeExternalMediaURL(); !external.isEmpty())
        folders.append(external.toLocalFile() + QStringLiteral("/media"));
    if (const QUrl vault = activeVaultURL(); !vault.isEmpty())
        folders.append(vault.toLocalFile() + QStringLiteral("/media"));
    folders.append(internalMediaDirectory());
    return folders;
}

void MediaBrowserViewModel::loadItems(AppDatabase *database)
{
    const QStringList folders = mediaFolders();
    const QHash<QString, QList<ReferencingNote>> references = referenceTable(database);
    const QSet<QString> &extensions = mediaExtensions();
    const QSet<QString> &videos = videoExtensions();

    QSet<QString> seen;
    QList<MediaFileItem> found;
    for (const QString &folder : folders) {
        const QString base = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
        for (ListedFile &file : regularFiles(folder)) {
            const QString &name = file.name;
            // Only the part after the last dot counts: "trip.old.JPG" has the extension "jpg". A
            // name without a dot is skipped.
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                continue;
            const QString extension = name.mid(dot + 1).toLower();
            if (!extensions.contains(extension) || holdsControlCharacter(name))
                continue;
            const QString key = canonical(name);
            // Names are compared in composed form but with their case, so "A.png" and "a.png" are
            // both listed, while the same name in a later folder is not. Ids are made from the
            // name alone, and this keeps them distinct.
            if (seen.contains(key))
                continue;
            seen.insert(key);

            MediaFileItem item;
            item.id = QStringLiteral("media/") + name;
            item.path = base + name;
            item.filename = name;
            item.isVideo = videos.contains(extension);
            // The listing has read the file's status already: the system
            // reader takes it from there instead of asking again.
            const std::optional<FileAttributes> attributes =
                m_readsFileSystem ? std::move(file.attributes) : m_readAttributes(item.path);
            // A file whose attributes cannot be read is still listed, with size 0 and
            // distantPast() for its dates.
            const FileAttributes known = attributes.value_or(FileAttributes{});
            item.fileSize = known.size.value_or(0);
            item.createdDate = known.created.value_or(MediaFileItem::distantPast());
            item.modifiedDate = known.modified.value_or(MediaFileItem::distantPast());
            item.addedDate = known.added ? *known.added : item.createdDate;
            // The lookup uses the composed key although the id keeps the name as the disk has it,
            // so a note that spells an accent the other way still matches.
            item.referencingNotes = references.value(QStringLiteral("media/") + key);
            found.append(std::move(item));
        }
    }
    setAllItems(std::move(found));
    refreshItems();
}

// Splits the query at spaces into filters and plain words. "filter:orphaned note:Trip beach sun"
// gives the orphaned filter, the note filter "Trip" and the text "beach sun". A repeated filter
// replaces the earlier one, and since a space ends a token, a note filter is a single word.
MediaBrowserViewModel::SearchQuery MediaBrowserViewModel::parseSearchQuery() const
{
    SearchQuery query;
    if (m_searchQuery.isEmpty())
        return query;
    QStringList terms;
    const QStringList tokens = m_searchQuery.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        const QString lower = token.toLower();
        if (lower.startsWith(QLatin1String("filter:"))) {
            // 7 is the length of "filter:". An unknown value is no error: the whole token is
            // searched for as text.
            const QString value = token.mid(7).toLower();
            if (value == QLatin1String("orphaned"))
                query.filter = SearchFilter::orphaned;
            else if (value == QLatin1String("referenced"))
                query.filter = SearchFilter::referenced;
            else
                terms.append(token);
        } else if (lower.startsWith(QLatin1String("note:"))) {
            // 5 is the length of "note:". The bare prefix, as while the user is still typing, is
            // dropped and filters nothing.
            const QString value = token.mid(5);
            if (!value.isEmpty())
                query.noteFilter = value;
        } else {
            terms.append(token);
        }
    }
    // Left unset when the query held only filters, so that file names are then not tested at all.
    if (!terms.isEmpty())
        query.text = terms.join(QLatin1Char(' '));
    return query;
}

// An item must pass every condition that is set. The orphan switch counts even without a search;
// together with "filter:referenced" it leaves nothing.
QList<MediaFileItem> MediaBrowserViewModel::filteredItems() const
{
    QList<MediaFileItem> result;
    const bool searching = m_isSearching && !m_searchQuery.isEmpty();
    const SearchQuery query = searching ? parseSearchQuery() : SearchQuery{};
    // Lower case first, then composed form, in the same order as for the titles and file names
    // below, so that both sides compare alike.
    const QString noteFilter = query.noteFilter ? canonical(query.noteFilter->toLower()) : QString();
    const QString text = query.text ? canonical(query.text->toLower()) : QString();
    for (const MediaFileItem &item : m_allItems) {
        if (m_showOrphanedOnly && !item.isOrphaned())
            continue;
        if (searching) {
            if (query.filter == SearchFilter::orphaned && !item.isOrphaned())
                continue;
            if (query.filter == SearchFilter::referenced && item.isOrphaned())
                continue;
            // One matching title among the item's notes is enough. An orphaned item has none and
            // so never passes a note filter.
            if (query.noteFilter
                && std::none_of(item.referencingNotes.cbegin(), item.referencingNotes.cend(),
                                [&](const ReferencingNote &note) {
                                    return canonical(note.noteTitle.toLower()).contains(noteFilter);
                                }))
                continue;
            // The words are matched as one run with single spaces: "beach sun" finds "beach
            // sun.png" but not "sun beach.png".
            if (query.text && !canonical(item.filename.toLower()).contains(text))
                continue;
        }
        result.append(item);
    }
    return result;
}

// Returns the cached grouping or builds a new one. The reference holds only until the inputs
// change or, when sorting by date, until a call on another day rebuilds it; copy what must last
// longer.
const MediaBrowserViewModel::Derived &MediaBrowserViewModel::derived() const
{
    const QDate today = m_clock->now().toLocalTime().date();
    const QDateTime todayStart = today.startOfDay();
    // The day matters only to the date groups. After midnight "Today" means other files although
    // no input changed, so the generation alone would not show that the cache is stale.
    if (m_derived && m_derived->generation == m_generation
        && (m_sortMode != SortMode::date || m_derived->todayStart == todayStart))
        return *m_derived;

    auto derived = std::make_unique<Derived>();
    derived->generation = m_generation;
    derived->todayStart = todayStart;
    QList<MediaSection> &sections = derived->sections;
    QList<MediaFileItem> filtered = filteredItems();

    if (!m_sortMode) {
        sortByFileName(filtered);
        // Appended even when there are no items; the sort modes below leave empty groups out.
        sections.append({QStringLiteral("all"), QString(), std::move(filtered)});
    } else if (*m_sortMode == SortMode::note) {
        // Grouped under the first referencing note's title; titles that are
        // canonically equal share a group, shown as first met.
        QHash<QString, qsizetype> groupOf;
        // `titles` and `groups` run in parallel, and groupOf holds the index into both.
        QStringList titles;
        QList<QList<MediaFileItem>> groups;
        QList<MediaFileItem> orphaned;
        for (MediaFileItem &item : filtered) {
            if (item.isOrphaned()) {
                orphaned.append(std::move(item));
                continue;
            }
            const QString &title = item.referencingNotes.first().noteTitle;
            const QString key = canonical(title);
            auto found = groupOf.constFind(key);
            if (found == groupOf.constEnd()) {
                found = groupOf.insert(key, titles.size());
                titles.append(title);
                groups.append(QList<MediaFileItem>());
            }
            groups[*found].append(std::move(item));
        }
        // Only the titles are sorted. The groups stay in the order they were met, and each title
        // finds its own through groupOf.
        QStringList order = titles;
        sortNoteTitles(order);
        for (const QString &title : std::as_const(order)) {
            QList<MediaFileItem> items = std::move(groups[groupOf.value(canonical(title))]);
            sortByFileName(items);
            // The prefix keeps ids apart: a note titled "Orphaned" gets "note-Orphaned", not the
            // id of the orphaned section below.
            sections.append({QStringLiteral("note-") + title, title, std::move(items)});
        }
        if (!orphaned.isEmpty()) {
            sortByFileName(orphaned);
            sections.append({QStringLiteral("orphaned"), QStringLiteral("Orphaned"), std::move(orphaned)});
        }
    } else if (*m_sortMode == SortMode::date) {
        struct Bucket {
            const char *id;
            const char *title;
            QDateTime from;
        };
        // From newest to oldest, since an item goes to the first bucket whose start it does not
        // precede. "This Week" and "This Month" reach back 7 and 30 days, not to a calendar
        // boundary. On 10 January the month starts at 11 December, so a file of 20 December falls
        // under "This Month", and "This Year" stays empty because its start is the later one.
        const Bucket buckets[] = {
            {"date-today", "Today", todayStart},
            {"date-yesterday", "Yesterday", today.addDays(-1).startOfDay()},
            {"date-week", "This Week", today.addDays(-7).startOfDay()},
            {"date-month", "This Month", today.addDays(-30).startOfDay()},
            {"date-year", "This Year", QDate(today.year(), 1, 1).startOfDay()},
            {"date-earlier", "Earlier", QDateTime()},
        };
        // Must equal the number of buckets above, as `grouped` is indexed alongside them.
        constexpr size_t bucketCount = 6;
        QList<MediaFileItem> grouped[bucketCount];
        for (MediaFileItem &item : filtered) {
            size_t at = 0;
            // Stops at the last bucket without comparing, because "Earlier" has no start date. A
            // date in the future is not before today's start and lands in "Today".
            while (at + 1 < bucketCount && item.addedDate < buckets[at].from)
                ++at;
            grouped[at].append(std::move(item));
        }
        for (size_t i = 0; i < bucketCount; ++i) {
            if (grouped[i].isEmpty())
                continue;
            sortByNewestAdded(grouped[i]);
            sections.append({QLatin1String(buckets[i].id), QLatin1String(buckets[i].title), std::move(grouped[i])});
        }
    } else {
        QList<MediaFileItem> images;
        QList<MediaFileItem> videos;
        for (MediaFileItem &item : filtered)
            (item.isVideo ? videos : images).append(std::move(item));
        if (!images.isEmpty()) {
            sortByFileName(images);
            sections.append({QStringLiteral("images"), QStringLiteral("Images"), std::move(images)});
        }
        if (!videos.isEmpty()) {
            sortByFileName(videos);
            sections.append({QStringLiteral("videos"), QStringLiteral("Videos"), std::move(videos)});
        }
    }
    // Done once the sections are final, so that stepping through the items follows what the
    // sections show.
    for (const MediaSection &section : std::as_const(sections))
        derived->ordered.append(section.items);
    m_derived = std::move(derived);
    return *m_derived;
}

const QList<MediaSection> &MediaBrowserViewModel::sections() const { return derived().sections; }

const QList<MediaFileItem> &MediaBrowserViewModel::sectionOrderedItems() const { return derived().ordered; }

// Publishes the current grouping as m_items. The selection is repaired last, because it is checked
// against the new list.
void MediaBrowserViewModel::refreshItems()
{
    m_items = sectionOrderedItems();
    Q_EMIT itemsChanged();
    repairSelection();
}

// Keeps a selection that is still listed; otherwise it moves to the first item, or to none when
// the list is empty. Where nothing was selected, nothing gets selected.
void MediaBrowserViewModel::repairSelection()
{
    if (!m_selectedItemId)
        return;
    const bool shown = std::any_of(m_items.cbegin(), m_items.cend(),
                                   [&](const MediaFileItem &item) { return item.id == *m_selectedItemId; });
    if (shown)
        return;
    setSelectedItemId(m_items.isEmpty() ? std::nullopt : std::optional<QString>(m_items.first().id));
}

// Searches the current grouping rather than m_items, so an item the filters now hide gives nothing
// even before refreshItems() has run.
std::optional<MediaFileItem> MediaBrowserViewModel::selectedItem() const
{
    if (!m_selectedItemId)
        return std::nullopt;
    for (const MediaFileItem &item : sectionOrderedItems()) {
        if (item.id == *m_selectedItemId)
            return item;
    }
    return std::nullopt;
}

// Moves by `delta` places across section borders and stops at the ends. With five items and the
// fourth selected, +10 gives index 13, held to 4, and -10 gives 0. When nothing is selected, or
// the selected item is not shown, any delta selects the first.
void MediaBrowserViewModel::moveSelection(int delta)
{
    const QList<MediaFileItem> &shown = sectionOrderedItems();
    if (shown.isEmpty())
        return;
    qsizetype at = -1;
    if (m_selectedItemId) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown[i].id == *m_selectedItemId) {
                at = i;
                break;
            }
        }
    }
    const qsizetype target = at < 0 ? 0 : std::clamp<qsizetype>(at + delta, 0, shown.size() - 1);
    setSelectedItemId(shown[target].id);
}

// Sums all loaded items, so searching and filtering do not change it.
qint64 MediaBrowserViewModel::totalSize() const
{
    qint64 total = 0;
    for (const MediaFileItem &item : m_allItems)
        total += item.fileSize;
    return total;
}

QString MediaBrowserViewModel::totalSizeText() const { return formatByteCount(totalSize()); }

// With the orphan switch on, the number shown is what passed all filters, without the total.
// Otherwise 12 shown of 40 reads "12 of 40 files", and "40 files" when none is hidden.
QString MediaBrowserViewModel::countText() const
{
    const qsizetype shown = sectionOrderedItems().size();
    if (m_showOrphanedOnly)
        return QStringLiteral("%1 orphaned files").arg(shown);
    if (shown < m_allItems.size())
        return QStringLiteral("%1 of %2 files").arg(shown).arg(m_allItems.size());
    return QStringLiteral("%1 files").arg(m_allItems.size());
}

bool MediaBrowserViewModel::deleteItem(const MediaFileItem &item)
{
    const QFileInfo info(item.path);
    // isFile() follows a link to its target, so links are refused separately. On any refusal or
    // failed removal the list stays unchanged.
    if (info.isSymLink() || !info.isFile() || !QFile::remove(item.path))
        return false;
    QList<MediaFileItem> kept;
    kept.reserve(m_allItems.size());
    for (const MediaFileItem &existing : std::as_const(m_allItems)) {
        if (existing.id != item.id)
            kept.append(existing);
    }
    setAllItems(std::move(kept));
    imageCache().remove(imageCacheKey(item.path));
    (m_thumbnails ? *m_thumbnails : ThumbnailCache::shared()).removeThumbnail(item.path);
    // Rebuilds m_items without the deleted file; if that one was selected, the selection moves to
    // the first item left.
    refreshItems();
    return true;
}

} // namespace tessaly

#include "moc_MediaBrowserViewModel.cpp"
