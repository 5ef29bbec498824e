/*
 * Chooses the clock a command runs on and writes a note as JSON, with dates in the database's text
 * form.
 */
#include "NoteRecord.h"

#include "TessalyCore/JsonWriter.h"
#include "database/DatabaseDate.h"
#include "platform/ManualClock.h"

#include <QRegularExpression>

namespace tessaly::dev {

namespace {

std::optional<QString> dateText(const std::optional<QDateTime> &date)
{
    return date ? DatabaseDate::toText(*date) : std::nullopt;
}

// The pattern only demands a T and a zone at the end; QDateTime then checks the fields. So
// 2031-13-40T00:00:00Z passes the first test and fails the second.
std::optional<QDateTime> isoDate(const QString &text)
{
    // A date without a zone would be read in the local zone: refused, so
    // that one argument means one instant everywhere.
    static const QRegularExpression zone(QStringLiteral("T.*(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
    if (!zone.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

} // namespace

const Clock &clockOption(Args &args)
{
    // Static, because a reference to it is returned. Later calls with --now set this same clock
    // again.
    static ManualClock fixed;
    const auto now = args.option(QStringLiteral("--now"));
    if (!now)
        return Clock::system();
    static const QRegularExpression stored(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    // The stored form needs its milliseconds: 2031-05-06 07:08:09 goes to isoDate instead and is
    // refused for lack of a T.
    std::optional<QDateTime> date = stored.match(*now).hasMatch() ? DatabaseDate::fromText(*now) : isoDate(*now);
    if (!date)
        throw UsageError(QStringLiteral("--now: not a date of the form yyyy-MM-dd HH:mm:ss.SSS "
                                        "or ISO 8601 with a zone, such as 2031-05-06T07:08:09Z"));
    fixed.set(*date);
    return fixed;
}

// Without withUuid the key is left out altogether.
QString noteJson(const Note &note, bool withUuid)
{
    JsonWriter json;
    json.add(QStringLiteral("id"), note.id);
    if (withUuid)
        json.add(QStringLiteral("uuid"), note.uuid);
    return json.add(QStringLiteral("title"), note.title)
        .add(QStringLiteral("rawText"), note.rawText)
        .add(QStringLiteral("createdAt"), dateText(note.createdAt))
        .add(QStringLiteral("updatedAt"), dateText(note.updatedAt))
        .add(QStringLiteral("isPinned"), note.isPinned)
        .add(QStringLiteral("ttlEnabled"), note.ttlEnabled)
        .add(QStringLiteral("ttlDays"), note.ttlDays)
        .add(QStringLiteral("expiresAt"), dateText(note.expiresAt))
        .add(QStringLiteral("deletedAt"), dateText(note.deletedAt))
        .add(QStringLiteral("permanentlyDeleteAt"), dateText(note.permanentlyDeleteAt))
        .toString();
}

} // namespace tessaly::dev
