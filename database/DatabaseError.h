#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;

namespace tessaly {

// The one error type of the database layer. SQLite failures carry SQLite's
// extended result code; a row that cannot be read as its record is a decoding
// error; using the layer the wrong way (a write inside a read, re-entering the
// gate) is a misuse error.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind { sqlite, decoding, misuse };

    DatabaseError(Kind kind, int code, QString message, QString sql = {});

    // The current error of the connection, with the statement that failed.
    static DatabaseError fromConnection(sqlite3 *db, int code, const QString &sql = {});
    static DatabaseError decoding(const QString &message);
    static DatabaseError misuse(const QString &message);

    Kind kind() const { return m_kind; }
    // SQLite's extended result code; 0 for decoding and misuse errors.
    int code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &sql() const { return m_sql; }
    // What callers log and what a fatal start prints.
    QString description() const;

private:
    Kind m_kind;
    int m_code;
    QString m_message;
    QString m_sql;
};

} // namespace tessaly
