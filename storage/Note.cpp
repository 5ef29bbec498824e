/*
 * Converts a note between its fields and its table row. fromRow reads the columns by name, and
 * columnValues collects what forEachColumn visits, so the columns written are listed in one place.
 * On the way out, dates pass through storedDate, which turns them into text or throws.
 */
#include "Note.h"

#include "database/DatabaseDate.h"
#include "database/DatabaseError.h"
#include "database/Row.h"

#include <QUuid>

namespace tessaly {

Note::Note(const QString &title, const Clock &clock)
    : uuid(newUuid())
    , title(title)
{
    const QDateTime now = clock.now();
    createdAt = now;
    updatedAt = now;
}

// Required dates arrive here as present optionals, so they either yield text or throw; an absent
// optional date becomes NULL.
std::optional<QString> Note::storedDate(const char *column, const std::optional<QDateTime> &date)
{
    if (!date)
        return std::nullopt;
    if (auto text = DatabaseDate::toText(*date))
        return text;
    throw DatabaseError::misuse(QStringLiteral("column \"%1\": date outside the years 0 to 9999")
                                    .arg(QString::fromUtf8(column)));
}

// QUuid writes lower-case hex digits, hence the toUpper.
QString Note::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

Note Note::fromRow(const Row &row)
{
    Note note;
    note.id = row.optionalInteger(QStringLiteral("id"));
    note.uuid = row.text(QStringLiteral("uuid"));
    note.title = row.text(QStringLiteral("title"));
    note.rawText = row.optionalText(QStringLiteral("rawText")).value_or(QString());
    note.createdAt = row.date(QStringLiteral("createdAt"));
    note.updatedAt = row.date(QStringLiteral("updatedAt"));
    note.isPinned = row.boolean(QStringLiteral("isPinned"));
    note.ttlEnabled = row.boolean(QStringLiteral("ttlEnabled"));
    note.ttlDays = row.optionalInteger(QStringLiteral("ttlDays"));
    note.expiresAt = row.optionalDate(QStringLiteral("expiresAt"));
    note.deletedAt = row.optionalDate(QStringLiteral("deletedAt"));
    note.permanentlyDeleteAt = row.optionalDate(QStringLiteral("permanentlyDeleteAt"));
    return note;
}

QList<QPair<QString, SqlValue>> Note::columnValues() const
{
    QList<QPair<QString, SqlValue>> values;
    // The lambda is generic because the visited values differ in type; a date that throws midway
    // abandons the partly filled list.
    forEachColumn([&values](const char *name, const auto &value) {
        values.push_back({QString::fromLatin1(name), SqlValue(value)});
    });
    return values;
}

} // namespace tessaly
