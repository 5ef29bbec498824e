#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace tessaly {

// A note that refers to a media file, as it was when the folders were scanned.
struct ReferencingNote {
    qint64 noteId = 0;
    QString noteTitle;
    bool operator==(const ReferencingNote &) const = default;
};

// One image or video file found in a media folder by the media browser's
// scan, with the notes that refer to it. A snapshot: it is not updated when
// the file or the notes change afterwards. Identified by `id` alone.
struct MediaFileItem {
    // The reference a note names the file by: "media/" and `filename`.
    QString id;
    // Absolute path of the file in the folder where it was found.
    QString path;
    // The last component of `path`, letter case as on disk.
    QString filename;
    qint64 fileSize = 0;
    QDateTime createdDate;
    QDateTime modifiedDate;
    // When the file came into its folder; Linux does not record that, so it
    // is the creation date unless a reader knows better.
    QDateTime addedDate;
    bool isVideo = false;
    // One entry per media item of a live note naming the file, in the order
    // the database gave them; empty for an orphaned file.
    QList<ReferencingNote> referencingNotes;

    QUrl url() const { return QUrl::fromLocalFile(path); }
    bool isOrphaned() const { return referencingNotes.isEmpty(); }

    // The date of a file whose date is unknown: the start of year 1, UTC,
    // before every real date.
    static QDateTime distantPast();
};

// One titled group of media files as the browser shows it.
struct MediaSection {
    // "all", "note-" and a note title, "orphaned", "date-today",
    // "date-yesterday", "date-week", "date-month", "date-year",
    // "date-earlier", "images" or "videos".
    QString id;
    // Empty for "all", the note title for a note section.
    QString title;
    QList<MediaFileItem> items; // in display order
};

} // namespace tessaly
