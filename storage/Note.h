#pragma once

#include "database/SqlValue.h"

#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tessaly {

class Row;

// One row of the table "note". A note is live while deletedAt is absent.
struct Note {
    std::optional<qint64> id;
    QString uuid;
    QString title;
    QString rawText;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isPinned = false;
    bool ttlEnabled = false;
    std::optional<qint64> ttlDays;
    std::optional<QDateTime> expiresAt;
    std::optional<QDateTime> deletedAt;
    std::optional<QDateTime> permanentlyDeleteAt;

    Note() = default;
    // A new note that is not stored yet: a fresh upper-case UUID, the title
    // as given, empty text, created and updated at one instant read once.
    explicit Note(const QString &title, const Clock &clock = Clock::system());

    static constexpr const char *tableName = "note";

    // Reads the columns of a row. id, ttlDays and the three optional dates may
    // be missing or NULL; a missing or NULL rawText reads as empty text; the
    // other columns are required (a DatabaseError otherwise).
    static Note fromRow(const Row &row);
    // Every field with the value its column stores, in field order; id
    // included only when present. Throws DatabaseError for a date that has no
    // stored form.
    QList<QPair<QString, SqlValue>> columnValues() const;

    static QString newUuid();
};

} // namespace tessaly
