#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tessaly {

// One note's flags and creation date: what the note text cannot carry. Kept
// in the vault as .tessaly/meta/<file name>.json, and only while it differs
// from the default (pinned, time to live on, or a number of days set).
struct NoteMeta {
    bool isPinned = false;
    bool ttlEnabled = false;
    std::optional<qint64> ttlDays;
    QDateTime createdAt;

    // Not pinned, time to live off, no days, created when the default was
    // first needed in this process: every note that falls back to it in one
    // run shares that creation time.
    static const NoteMeta &defaultMeta();

    // createdAt plays no part in this test.
    bool isNonDefault() const { return isPinned || ttlEnabled || ttlDays.has_value(); }

    // Pretty-printed JSON with sorted keys; createdAt in UTC with whole
    // seconds; "ttlDays" left out when absent.
    QByteArray toJson() const;
    // None when the bytes are not a readable metadata file: a required member
    // missing or of another type, or a date with fractional seconds.
    static std::optional<NoteMeta> fromJson(const QByteArray &json);
    // The metadata file at the path, or the default when it is missing,
    // unreadable or not a regular file.
    static NoteMeta readFile(const QString &path);

    friend bool operator==(const NoteMeta &a, const NoteMeta &b)
    {
        return a.isPinned == b.isPinned && a.ttlEnabled == b.ttlEnabled && a.ttlDays == b.ttlDays
            && a.createdAt == b.createdAt;
    }
};

} // namespace tessaly
