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
    // The same for writers that bind straight from the fields: calls
    // visit(name, value) with a Latin-1 column name and a qint64, bool,
    // QString or std::optional of qint64 or QString (none for NULL).
    template <typename Visit>
    void forEachColumn(Visit &&visit) const
    {
        if (id)
            visit("id", *id);
        visit("uuid", uuid);
        visit("title", title);
        visit("rawText", rawText);
        visit("createdAt", storedDate("createdAt", createdAt));
        visit("updatedAt", storedDate("updatedAt", updatedAt));
        visit("isPinned", isPinned);
        visit("ttlEnabled", ttlEnabled);
        visit("ttlDays", ttlDays);
        visit("expiresAt", storedDate("expiresAt", expiresAt));
        visit("deletedAt", storedDate("deletedAt", deletedAt));
        visit("permanentlyDeleteAt", storedDate("permanentlyDeleteAt", permanentlyDeleteAt));
    }

    static QString newUuid();

private:
    // A date as its column stores it, none for none; throws DatabaseError
    // naming the column for a date that has no stored form.
    static std::optional<QString> storedDate(const char *column, const std::optional<QDateTime> &date);
};

} // namespace tessaly
