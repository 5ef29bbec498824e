/*
 * Builds the errors of the database layer, each holding its parts separately as well as joined
 * into one readable text. That text is composed once, in the constructor, and kept as the
 * exception's what(), from which description() reads it back.
 */
#include "DatabaseError.h"

#include <sqlite3.h>

namespace tessaly {

namespace {
QString describe(DatabaseError::Kind kind, int code, const QString &message, const QString &sql)
{
    QString text;
    switch (kind) {
    case DatabaseError::Kind::sqlite:
        text = QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
        break;
    case DatabaseError::Kind::decoding:
        text = QStringLiteral("Decoding error: %1").arg(message);
        break;
    case DatabaseError::Kind::misuse:
        text = QStringLiteral("Database misuse: %1").arg(message);
        break;
    }
    if (!sql.isEmpty())
        text += QStringLiteral(" - while executing `%1`").arg(sql);
    return text;
}
} // namespace

// The base class is initialized before the members, so describe() reads both strings before they
// are moved from.
DatabaseError::DatabaseError(Kind kind, int code, QString message, QString sql)
    : std::runtime_error(describe(kind, code, message, sql).toStdString())
    , m_kind(kind)
    , m_code(code)
    , m_message(std::move(message))
    , m_sql(std::move(sql))
{
}

DatabaseError DatabaseError::fromConnection(sqlite3 *db, int code, const QString &sql)
{
    // SQLite overwrites its message on later calls on the connection, so it is copied at once.
    // Without a connection only the general text for the code is available.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return DatabaseError(Kind::sqlite, code, message, sql);
}

DatabaseError DatabaseError::decoding(const QString &message) { return DatabaseError(Kind::decoding, 0, message); }

DatabaseError DatabaseError::misuse(const QString &message) { return DatabaseError(Kind::misuse, 0, message); }

QString DatabaseError::description() const { return QString::fromUtf8(what()); }

} // namespace tessaly
