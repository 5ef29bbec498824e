#pragma once

#include "Row.h"
#include "SqlValue.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct sqlite3_stmt;

namespace tessaly {

class Connection;

// A prepared statement: SQL text compiled once, then bound and run any number
// of times. Values only ever reach SQLite as bound arguments, never as SQL
// text. Valid while its connection is inside the access that prepared it.
class Statement {
public:
    Statement(Connection &connection, const QString &sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    const QString &sql() const { return m_sql; }
    int parameterCount() const;

    // Resets the statement and binds the arguments to its "?" placeholders in
    // order; the count must match.
    void bind(const QList<SqlValue> &arguments);
    // The same from an array: for values kept in a buffer of the caller's.
    void bindValues(std::span<const SqlValue> arguments);
    // Runs one step: true when a row is ready (read it with row()), false when done.
    bool step();
    Row row();

    // For bulk writes that bind straight from their own fields, without a
    // SqlValue per value: reset(), a bind call for each placeholder that is
    // not to be NULL, then run(). Every placeholder is NULL until bound, in
    // a new statement and after each run(). Text is UTF-8 that SQLite reads
    // where it lies: it must stay unchanged until run() has returned.
    void reset();
    void bindInteger(int index, qint64 value);
    void bindText(int index, std::string_view utf8);
    // Steps to the end; the bindings are cleared afterwards, failed or not.
    void run();

    // Bind, run to completion, and return the rows.
    void execute(const QList<SqlValue> &arguments = {});
    void executeValues(std::span<const SqlValue> arguments);
    QList<Row> fetchAll(const QList<SqlValue> &arguments = {});
    std::optional<Row> fetchOne(const QList<SqlValue> &arguments = {});

private:
    void bindValue(int index, const SqlValue &value);

    Connection *m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    bool m_readOnly = true;
    std::shared_ptr<const Row::Columns> m_columns;
};

} // namespace tessaly
