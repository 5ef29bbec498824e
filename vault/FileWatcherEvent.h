#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace tessaly {

// One change another program made in the vault folder, as the file watcher
// reports it to its window.
struct FileWatcherEvent {
    enum class Kind {
        added,          // a note file appeared
        modified,       // a note file changed
        deleted,        // a note file disappeared
        settingsChanged // the vault's settings file appeared or changed
    };

    Kind kind = Kind::settingsChanged;
    QString path;  // the note file's absolute path; empty for settingsChanged
    QString title; // the file name without ".tessaly"; empty for settingsChanged
    // For added: the title of the note file this one was a moment ago, when
    // the file was given its new name (the same file, its inode, size and
    // date unchanged, gone from the old name or replaced there); else empty.
    // The old name's deleted event, if any, follows in the same batch.
    QString renamedFrom = {};

    static FileWatcherEvent added(const QString &path, const QString &title) { return {Kind::added, path, title, {}}; }
    static FileWatcherEvent added(const QString &path, const QString &title, const QString &renamedFrom)
    {
        return {Kind::added, path, title, renamedFrom};
    }
    static FileWatcherEvent modified(const QString &path, const QString &title)
    {
        return {Kind::modified, path, title, {}};
    }
    static FileWatcherEvent deleted(const QString &path, const QString &title)
    {
        return {Kind::deleted, path, title, {}};
    }
    static FileWatcherEvent settingsChanged() { return {}; }

    // "added", "modified", "deleted" or "settingsChanged".
    QString kindName() const;

    friend bool operator==(const FileWatcherEvent &a, const FileWatcherEvent &b) = default;
};

} // namespace tessaly

Q_DECLARE_METATYPE(tessaly::FileWatcherEvent)
