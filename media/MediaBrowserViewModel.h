#pragma once

#include "MediaFileItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly {

class AppDatabase;
class Clock;
class ThumbnailCache;

// The state behind one window's media browser: every image and video found in
// the media folders, each with the notes that refer to it, and the user's view
// of that list (search, orphaned-only switch, grouping, selection). Used on
// the main thread only. Scalar properties notify only when their value really
// changes; the two lists notify on every assignment.
//
// Everything derived (filtered list, sections, selection lookup) follows the
// current properties at every call; it is remembered between calls until an
// input changes (or, for the date grouping, the day), so that holding an
// arrow key does not sort thousands of files per step.
class MediaBrowserViewModel : public QObject {
    Q_OBJECT
public:
    enum class SortMode { note, date, type };
    enum class SearchFilter { orphaned, referenced };

    struct SearchQuery {
        std::optional<SearchFilter> filter;
        std::optional<QString> noteFilter; // matched against referencing note titles
        std::optional<QString> text;       // matched against file names
        bool operator==(const SearchQuery &) const = default;
    };

    // What the file system tells of a file; each may be missing.
    struct FileAttributes {
        std::optional<qint64> size;
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        std::optional<QDateTime> added;
    };
    // Reads a file's attributes; none when they cannot be read.
    using AttributeReader = std::function<std::optional<FileAttributes>(const QString &path)>;

    // Linux keeps no "date added to the folder": the creation date is the
    // birth time where the file system has one, else the modification time.
    static std::optional<FileAttributes> fileSystemAttributes(const QString &path);

    // "Note", "Date", "Type": the names shown for the modes; exact match back.
    static QString sortModeName(SortMode mode);
    static std::optional<SortMode> sortModeFromName(const QString &name);
    static QList<SortMode> sortModes();

    explicit MediaBrowserViewModel(QObject *parent = nullptr);
    ~MediaBrowserViewModel() override;

    // Replaceable parts, for tests and tools: the clock of the date groups,
    // the attribute reader of the scan, the thumbnail cache deletions evict.
    void setClock(const Clock *clock);
    void setAttributeReader(AttributeReader reader);
    void setThumbnailCache(ThumbnailCache *cache);

    const QList<MediaFileItem> &items() const { return m_items; }
    const QList<MediaFileItem> &allItems() const { return m_allItems; }
    void setAllItems(QList<MediaFileItem> items);
    const std::optional<QString> &selectedItemId() const { return m_selectedItemId; }
    void setSelectedItemId(const std::optional<QString> &id);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    bool isSearching() const { return m_isSearching; }
    void setSearching(bool searching);
    std::optional<SortMode> sortMode() const { return m_sortMode; }
    void setSortMode(std::optional<SortMode> mode);
    bool showOrphanedOnly() const { return m_showOrphanedOnly; }
    void setShowOrphanedOnly(bool orphanedOnly);

    // The folders a scan lists, in order: "media" in the active external
    // media folder and in the active vault when set, then the internal media
    // folder (created when missing).
    static QStringList mediaFolders();

    // Scans the media folders, joins each file with the notes of `database`
    // that refer to it (a failed or absent database: every file orphaned),
    // replaces allItems and items, and repairs the selection. Only regular
    // files with a media extension whose names hold no control character are
    // listed; links, folders and hidden files are skipped, and a name found
    // in an earlier folder hides the same name in later ones.
    void loadItems(AppDatabase *database);

    SearchQuery parseSearchQuery() const;
    QList<MediaFileItem> filteredItems() const;
    const QList<MediaSection> &sections() const;
    const QList<MediaFileItem> &sectionOrderedItems() const;
    // Recomputes items and repairs the selection.
    void refreshItems();
    std::optional<MediaFileItem> selectedItem() const;
    // Moves the selection `delta` places through sectionOrderedItems(),
    // clamped, never wrapping; with nothing shown selected, the first item.
    void moveSelection(int delta);

    qint64 totalSize() const;
    // The summed size of all scanned files, whatever the filters.
    QString totalSizeText() const;
    // The header's count: "N orphaned files" while only orphaned files are
    // shown, "N of M files" while fewer than all are shown, else "M files".
    QString countText() const;

    // Removes the item's file from disk (a regular file only: never a folder
    // or what a link points to) and, when that worked, from the model, the
    // picture cache and the thumbnail cache, then refreshes. False when the
    // file could not be removed; nothing changes then.
    bool deleteItem(const MediaFileItem &item);

Q_SIGNALS:
    void itemsChanged();
    void allItemsChanged();
    void selectedItemIdChanged();
    void searchQueryChanged();
    void isSearchingChanged();
    void sortModeChanged();
    void showOrphanedOnlyChanged();

private:
    struct Derived;

    void inputsChanged();
    void repairSelection();
    const Derived &derived() const;

    const Clock *m_clock;
    AttributeReader m_readAttributes;
    bool m_readsFileSystem = true;
    ThumbnailCache *m_thumbnails;

    QList<MediaFileItem> m_items;
    QList<MediaFileItem> m_allItems;
    std::optional<QString> m_selectedItemId;
    QString m_searchQuery;
    bool m_isSearching = false;
    std::optional<SortMode> m_sortMode = SortMode::note;
    bool m_showOrphanedOnly = false;

    quint64 m_generation = 0;
    mutable std::unique_ptr<Derived> m_derived;
};

} // namespace tessaly
