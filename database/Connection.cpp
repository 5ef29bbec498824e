/*
 * Runs SQL on one open SQLite handle and answers questions about its schema. The fetching and
 * executing calls compile a new statement each time through prepare(), and the helpers for
 * versions, columns and tables are built on those calls.
 */
#include "Connection.h"

#include "DatabaseError.h"

#include <sqlite3.h>

namespace tessaly {

// The handle is borrowed: Database::Core, which holds this object, closes it in its own
// destructor.
Connection::Connection(sqlite3 *handle)
    : m_handle(handle)
{
}

Statement Connection::prepare(const QString &sql) { return Statement(*this, sql); }

void Connection::execute(const QString &sql, const QList<SqlValue> &arguments) { prepare(sql).execute(arguments); }

QList<Row> Connection::fetchAll(const QString &sql, const QList<SqlValue> &arguments)
{
    return prepare(sql).fetchAll(arguments);
}

std::optional<Row> Connection::fetchOne(const QString &sql, const QList<SqlValue> &arguments)
{
    return prepare(sql).fetchOne(arguments);
}

qint64 Connection::fetchInteger(const QString &sql, const QList<SqlValue> &arguments)
{
    const auto row = fetchOne(sql, arguments);
    if (!row || row->count() == 0)
        throw DatabaseError::decoding(QStringLiteral("no value from `%1`").arg(sql));
    if (const auto value = row->value(0).integer())
        return *value;
    throw DatabaseError::decoding(QStringLiteral("not an integer from `%1`").arg(sql));
}

Connection::Version Connection::version()
{
    // data_version moves only with commits of other connections, ours being
    // counted by the Database as they commit.
    return Version{m_commits, fetchInteger(QStringLiteral("PRAGMA data_version"))};
}

Connection::Version Connection::nextVersion()
{
    Version next = version();
    // The commit is counted only after COMMIT succeeds, so a write in progress adds it in advance:
    // with 4 commits counted, it will leave version 5.
    ++next.ownCommits;
    return next;
}

qint64 Connection::changes() const { return sqlite3_changes64(m_handle); }

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_handle); }

QStringList Connection::columns(const QString &table)
{
    QStringList names;
    const QList<Row> rows =
        fetchAll(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table});
    for (const Row &row : rows)
        names.push_back(row.text(QStringLiteral("name")));
    return names;
}

bool Connection::tableExists(const QString &table)
{
    return fetchInteger(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {table})
        > 0;
}

QString Connection::quoteIdentifier(const QString &name)
{
    // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace tessaly
