/*
 * Reads the values of one fetched row by column name and turns them into the types records use.
 * The readers build on each other: a required reader calls its optional one and throws when that
 * answers none, dates and lists start from text, and booleans from integers. Failures go through
 * fail(), which names the column in the error.
 */
#include "Row.h"

#include "DatabaseDate.h"
#include "DatabaseError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tessaly {

namespace {
[[noreturn]] void fail(const QString &column, const char *what)
{
    throw DatabaseError::decoding(QStringLiteral("column \"%1\": %2").arg(column, QString::fromUtf8(what)));
}
} // namespace

Row::Row(std::shared_ptr<const Columns> columns, QList<SqlValue> values)
    : m_columns(std::move(columns))
    , m_values(std::move(values))
{
}

int Row::find(const QString &name) const
{
    // With columns id, title and body, finding id sets m_next to 1, so title matches by one
    // comparison without a hash lookup. After the last column m_next equals the number of names,
    // hence the bounds check first. A name not found leaves m_next as it was.
    const int i = m_next < m_columns->names.size() && m_columns->names[m_next] == name ? m_next : m_columns->find(name);
    if (i >= 0)
        m_next = i + 1;
    return i;
}

namespace {
// value() returns a reference, so a missing column needs a NULL that outlives the call.
const SqlValue null;
}

const SqlValue &Row::value(const QString &name) const
{
    const int i = find(name);
    return i < 0 ? null : m_values[i];
}

const SqlValue &Row::value(int index) const { return index >= 0 && index < m_values.size() ? m_values[index] : null; }

std::optional<qint64> Row::optionalInteger(const QString &name) const
{
    const SqlValue &v = value(name);
    if (v.isNull())
        return std::nullopt;
    if (const auto i = v.integer())
        return i;
    fail(name, "not an integer");
}

qint64 Row::integer(const QString &name) const
{
    if (const auto i = optionalInteger(name))
        return *i;
    // The optional reader answers none both for NULL and for a missing column; hasColumn() tells
    // them apart for the message.
    fail(name, hasColumn(name) ? "NULL where a value is required" : "missing");
}

bool Row::boolean(const QString &name) const
{
    // SQLite keeps booleans as integers; any value other than 0 is true, as
    // SQL itself reads them.
    return integer(name) != 0;
}

std::optional<QString> Row::optionalText(const QString &name) const
{
    const SqlValue &v = value(name);
    if (v.isNull())
        return std::nullopt;
    if (auto t = v.text())
        return t;
    fail(name, "not text");
}

QString Row::text(const QString &name) const
{
    if (auto t = optionalText(name))
        return *t;
    fail(name, hasColumn(name) ? "NULL where a value is required" : "missing");
}

std::optional<QDateTime> Row::optionalDate(const QString &name) const
{
    const auto t = optionalText(name);
    if (!t)
        return std::nullopt;
    // Text that is present but does not parse is an error, not none, so a damaged date is not
    // mistaken for an unset one.
    if (auto date = DatabaseDate::fromText(*t))
        return date;
    fail(name, "not a date");
}

QDateTime Row::date(const QString &name) const
{
    if (auto d = optionalDate(name))
        return *d;
    fail(name, hasColumn(name) ? "NULL where a value is required" : "missing");
}

QStringList Row::stringList(const QString &name) const
{
    const QString json = text(name);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    // The text "[]" passes and gives an empty list, while valid JSON of another shape, such as an
    // object, is refused.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        fail(name, "not a JSON array");
    QStringList list;
    const QJsonArray array = doc.array();
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One element of another type rejects the whole list: ["a", 1] throws rather than
        // returning only "a".
        if (!element.isString())
            fail(name, "not a JSON array of strings");
        list.push_back(element.toString());
    }
    return list;
}

} // namespace tessaly
