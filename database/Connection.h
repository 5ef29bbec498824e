#pragma once

#include "Row.h"
#include "SqlValue.h"
#include "Statement.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace tessaly {

// The open SQLite connection as a read or write access sees it. Only the
// Database hands it out, and only to the one access that holds its gate, so
// nothing here locks. In a read access, a statement that would change the
// database is refused.
class Connection {
public:
    enum class Mode { idle, read, write };

    explicit Connection(sqlite3 *handle);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *handle() const { return m_handle; }
    Mode mode() const { return m_mode; }

    Statement prepare(const QString &sql);
    void execute(const QString &sql, const QList<SqlValue> &arguments = {});
    QList<Row> fetchAll(const QString &sql, const QList<SqlValue> &arguments = {});
    std::optional<Row> fetchOne(const QString &sql, const QList<SqlValue> &arguments = {});
    // The first column of the first row, which must be an integer.
    qint64 fetchInteger(const QString &sql, const QList<SqlValue> &arguments = {});

    // Rows changed by the most recent INSERT, UPDATE or DELETE (cascades not counted).
    qint64 changes() const;
    qint64 lastInsertRowId() const;

    // Which state of the database an access sees, so that what one access
    // learned can be trusted by a later one only while nothing changed in
    // between: the write accesses this connection has committed so far, and
    // SQLite's count of commits made by other connections to the file.
    struct Version {
        quint64 ownCommits = 0;
        qint64 otherCommits = 0;
        friend bool operator==(const Version &, const Version &) = default;
    };
    // The version seen now; inside a write access, the one it commits is
    // nextVersion().
    Version version();
    Version nextVersion();

    // The column names of a table in table order; empty when it does not exist.
    QStringList columns(const QString &table);
    bool tableExists(const QString &table);

    // A name quoted for SQL text; used only for names read from the schema.
    static QString quoteIdentifier(const QString &name);

private:
    friend class Database;
    sqlite3 *m_handle;
    Mode m_mode = Mode::idle;
    quint64 m_commits = 0;
};

} // namespace tessaly
