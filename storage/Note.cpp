#include "Note.h"

#include "database/DatabaseDate.h"
#include "database/DatabaseError.h"
#include "database/Row.h"

#include <QUuid>

namespace tessaly {

namespace {
SqlValue dateValue(const char *column, const std::optional<QDateTime> &date)
{
    if (!date)
        return SqlValue();
    if (auto text = DatabaseDate::toText(*date))
        return *text;
    throw DatabaseError::misuse(QStringLiteral("column \"%1\": date outside the years 0 to 9999")
                                    .arg(QString::fromUtf8(column)));
}
} // namespace

Note::Note(const QString &title, const Clock &clock)
    : uuid(newUuid())
    , title(title)
{
    const QDateTime now = clock.now();
    createdAt = now;
    updatedAt = now;
}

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
    if (id)
        values.push_back({QStringLiteral("id"), *id});
    values.push_back({QStringLiteral("uuid"), uuid});
    values.push_back({QStringLiteral("title"), title});
    values.push_back({QStringLiteral("rawText"), rawText});
    values.push_back({QStringLiteral("createdAt"), dateValue("createdAt", createdAt)});
    values.push_back({QStringLiteral("updatedAt"), dateValue("updatedAt", updatedAt)});
    values.push_back({QStringLiteral("isPinned"), isPinned});
    values.push_back({QStringLiteral("ttlEnabled"), ttlEnabled});
    values.push_back({QStringLiteral("ttlDays"), ttlDays});
    values.push_back({QStringLiteral("expiresAt"), dateValue("expiresAt", expiresAt)});
    values.push_back({QStringLiteral("deletedAt"), dateValue("deletedAt", deletedAt)});
    values.push_back({QStringLiteral("permanentlyDeleteAt"), dateValue("permanentlyDeleteAt", permanentlyDeleteAt)});
    return values;
}

} // namespace tessaly
