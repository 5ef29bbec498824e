/*
 * Compiles one SQL statement, feeds it arguments and turns its results into rows. The list and
 * span paths reset, check the argument count and bind through bindValue(), then loop on step().
 * The bulk path leaves reset() and the single binds to the caller and ends in run(), which also
 * clears the bindings. Both share one sqlite3_stmt, so starting a new round abandons rows not yet
 * read from the last. SQLite failures in preparing, binding and stepping are thrown as
 * DatabaseError.
 */
#include "Statement.h"

#include "Connection.h"
#include "DatabaseError.h"

#include <QStringEncoder>

#include <sqlite3.h>

namespace tessaly {

Statement::Statement(Connection &connection, const QString &sql)
    : m_connection(&connection)
    , m_sql(sql)
{
    if (connection.mode() == Connection::Mode::idle)
        throw DatabaseError::misuse(QStringLiteral("statement prepared outside a read or write access"));
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection.handle(), utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(connection.handle(), rc, sql);
    // SQLite reports success with a null statement when the text is empty or holds only a comment.
    if (!m_stmt)
        throw DatabaseError::misuse(QStringLiteral("no statement in `%1`").arg(sql));
    // One statement per prepare: a second one would silently never run.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        // The destructor does not run for a constructor that throws, so the statement is finalized
        // here. Only whitespace may follow the first statement: even a trailing comment, as in
        // "SELECT 1; -- x", ends up here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError::misuse(QStringLiteral("more than one statement in `%1`").arg(sql));
    }
    m_readOnly = sqlite3_stmt_readonly(m_stmt) != 0;
    auto columns = std::make_shared<Row::Columns>();
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        columns->names.push_back(name);
    }
    // The first of two equal names wins, as a lookup by name would expect.
    for (int i = 0; i < count; ++i) {
        const QString &name = columns->names[i];
        // try_emplace leaves an existing key alone: for columns id, name, id the entry for id
        // stays 0.
        columns->index.try_emplace({reinterpret_cast<const char16_t *>(name.constData()), size_t(name.size())}, i);
    }
    m_columns = std::move(columns);
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_connection(other.m_connection)
    , m_stmt(other.m_stmt)
    , m_sql(std::move(other.m_sql))
    , m_readOnly(other.m_readOnly)
    , m_columns(std::move(other.m_columns))
{
    // Leaves exactly one owner, so the statement is finalized once. The moved-from object is fit
    // only for destruction.
    other.m_stmt = nullptr;
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

void Statement::bind(const QList<SqlValue> &arguments)
{
    bindValues(std::span<const SqlValue>(arguments.constData(), size_t(arguments.size())));
}

void Statement::bindValues(std::span<const SqlValue> arguments)
{
    // SQLite refuses to bind while a run is in progress or finished but not reset. The result is
    // ignored because it only repeats the error of the previous step.
    sqlite3_reset(m_stmt);
    // Every placeholder is bound below, so no earlier value can linger.
    if (qsizetype(arguments.size()) != parameterCount())
        throw DatabaseError::misuse(QStringLiteral("%1 arguments for %2 placeholders in `%3`")
                                        .arg(qsizetype(arguments.size()))
                                        .arg(parameterCount())
                                        .arg(m_sql));
    // SQLite counts placeholders from 1, so arguments[0] goes to index 1.
    for (size_t i = 0; i < arguments.size(); ++i)
        bindValue(int(i) + 1, arguments[i]);
}

void Statement::bindValue(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    // Each case reads through the accessor that matches type(), so the optional it dereferences is
    // always filled.
    switch (value.type()) {
    case SqlValue::Type::null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case SqlValue::Type::integer:
        rc = sqlite3_bind_int64(m_stmt, index, *value.integer());
        break;
    case SqlValue::Type::real:
        rc = sqlite3_bind_double(m_stmt, index, *value.real());
        break;
    case SqlValue::Type::text: {
        // Encoded straight into memory that SQLite takes over: converting to
        // a QByteArray that SQLite then copies cost two allocations and a
        // copy per value, a tenth of writing a note's item rows.
        const QString text = *value.text();
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        // The extra byte keeps the request above zero; sqlite3_malloc64(0) returns null, which
        // would be taken for lack of memory.
        char *utf8 = static_cast<char *>(sqlite3_malloc64(sqlite3_uint64(encoder.requiredSpace(text.size())) + 1));
        if (!utf8)
            throw DatabaseError::fromConnection(m_connection->handle(), SQLITE_NOMEM, m_sql);
        const char *end = encoder.appendToBuffer(utf8, text);
        // The length is passed, so the buffer needs no terminator. SQLite calls sqlite3_free on it
        // even when the bind fails, so the error path below must not free it again.
        rc = sqlite3_bind_text64(m_stmt, index, utf8, sqlite3_uint64(end - utf8), sqlite3_free, SQLITE_UTF8);
        break;
    }
    case SqlValue::Type::blob: {
        const QByteArray bytes = *value.blob();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since the local array is gone before the
        // statement is stepped.
        rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throw DatabaseError::fromConnection(m_connection->handle(), rc, m_sql);
}

void Statement::reset() { sqlite3_reset(m_stmt); }

// The index counts from 1. There is no reset here, so after a run the caller must call reset()
// first or the bind fails.
void Statement::bindInteger(int index, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        throw DatabaseError::fromConnection(m_connection->handle(), rc, m_sql);
}

void Statement::bindText(int index, std::string_view utf8)
{
    // A null pointer would bind NULL, not the empty text.
    const char *data = utf8.empty() ? "" : utf8.data();
    // SQLITE_STATIC stores only the pointer, with neither a copy nor a release.
    if (const int rc = sqlite3_bind_text64(m_stmt, index, data, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
        rc != SQLITE_OK)
        throw DatabaseError::fromConnection(m_connection->handle(), rc, m_sql);
}

void Statement::run()
{
    // SQLite keeps pointers to the caller's text until rebound or cleared.
    struct Clear {
        sqlite3_stmt *stmt;
        // Runs on a throw from step() too, so no pointer to the caller's text outlives run(). It
        // does not reset the statement.
        ~Clear() { sqlite3_clear_bindings(stmt); }
    } clear{m_stmt};
    while (step()) {
    }
}

bool Statement::step()
{
    // Checked on every step and not just at preparation, because the statement object can outlive
    // the access it was prepared in.
    const Connection::Mode mode = m_connection->mode();
    if (mode == Connection::Mode::idle)
        throw DatabaseError::misuse(QStringLiteral("statement run outside a read or write access: `%1`").arg(m_sql));
    if (mode == Connection::Mode::read && !m_readOnly)
        throw DatabaseError::misuse(QStringLiteral("statement that writes run in a read access: `%1`").arg(m_sql));
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Built before the reset, which is another call on the same connection. The reset then ends
    // the failed run so the statement can be bound again.
    const DatabaseError error = DatabaseError::fromConnection(m_connection->handle(), rc, m_sql);
    sqlite3_reset(m_stmt);
    throw error;
}

// Reads the current result row, so it may be called only after step() returned true and before the
// next step or reset.
Row Statement::row()
{
    const int count = int(m_columns->names.size());
    QList<SqlValue> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            values.push_back(SqlValue(qint64(sqlite3_column_int64(m_stmt, i))));
            break;
        case SQLITE_FLOAT:
            values.push_back(SqlValue(sqlite3_column_double(m_stmt, i)));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length: this call may convert the value, and
            // sqlite3_column_bytes then counts the UTF-8 bytes. Using the length also keeps text
            // with embedded zero characters whole.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            values.push_back(SqlValue(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i))));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            // An empty blob comes back as a null pointer with size 0. The value still has type
            // blob, distinct from NULL.
            values.push_back(SqlValue(QByteArray(data, sqlite3_column_bytes(m_stmt, i))));
            break;
        }
        default:
            values.push_back(SqlValue());
            break;
        }
    }
    return Row(m_columns, std::move(values));
}

void Statement::execute(const QList<SqlValue> &arguments)
{
    bind(arguments);
    while (step()) {
    }
}

void Statement::executeValues(std::span<const SqlValue> arguments)
{
    bindValues(arguments);
    while (step()) {
    }
}

QList<Row> Statement::fetchAll(const QList<SqlValue> &arguments)
{
    bind(arguments);
    QList<Row> rows;
    while (step())
        rows.push_back(row());
    return rows;
}

std::optional<Row> Statement::fetchOne(const QList<SqlValue> &arguments)
{
    bind(arguments);
    if (!step())
        return std::nullopt;
    // The row is copied out first, because the reset discards it. Without the reset a query with
    // more rows would stay open and hold its read transaction.
    Row first = row();
    sqlite3_reset(m_stmt);
    return first;
}

} // namespace tessaly
