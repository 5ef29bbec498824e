#include "AppDatabase.h"

#include "AppMigrations.h"

#include "database/DatabaseDate.h"
#include "database/DatabaseError.h"

#include "platform/AppPaths.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tessaly {

namespace {

constexpr qint64 secondsPerDay = 86400;

const QString allNoteColumns = QStringLiteral("SELECT * FROM note");
// The note lists that windows observe do without the text of every note.
// The index "note_listed" holds these columns, so that the lists never read
// the table's rows: a column listed here belongs in it too.
const QString listedNoteColumns = QStringLiteral(
    "SELECT id, uuid, title, createdAt, updatedAt, isPinned, ttlEnabled, ttlDays, expiresAt, deletedAt, "
    "permanentlyDeleteAt FROM note");
const QString liveFilter = QStringLiteral(" WHERE deletedAt IS NULL ORDER BY isPinned DESC, updatedAt DESC");
const QString trashFilter = QStringLiteral(" WHERE deletedAt IS NOT NULL ORDER BY deletedAt DESC");
// The note a title names: the live note that has it; a trashed note only
// when no live note has it, the one trashed last. Where several live notes
// share the title, the one the vault pairs with the title's file: the last
// of them in the list's order (isPinned DESC, updatedAt DESC), as the vault's
// reconcile pairs files with notes.
const QString titled = QStringLiteral(" WHERE title = ? ORDER BY deletedAt IS NOT NULL,"
                                      " CASE WHEN deletedAt IS NULL THEN isPinned END,"
                                      " CASE WHEN deletedAt IS NULL THEN updatedAt END, deletedAt DESC LIMIT 1");

// Item rows go in many to a statement: run one by one, each row's statement
// step, binding and bookkeeping cost as much as the row's insertion itself
// (a vault of 2,000 new notes writes about 100,000 rows).
constexpr int itemColumnCount = 15;
constexpr int itemRowsPerStatement = 64;

// The insert of `rows` item rows (1 to itemRowsPerStatement), made once.
const QString &insertItemsStatement(int rows)
{
    static const std::array<QString, itemRowsPerStatement + 1> statements = [] {
        std::array<QString, itemRowsPerStatement + 1> all;
        const QString values = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int n = 1; n <= itemRowsPerStatement; ++n) {
            QString sql = QStringLiteral("INSERT INTO noteItem (\n"
                                         "    noteId, type, content, isCompleted, isRemoved,\n"
                                         "    sectionHeading, sortOrder, lineNumber, isIgnored,\n"
                                         "    isBlock, blockGroupId, blockName, languageHint, indentLevel, calloutId\n"
                                         ") VALUES ");
            for (int row = 0; row < n; ++row) {
                if (row)
                    sql += QStringLiteral(", ");
                sql += values;
            }
            all[size_t(n)] = sql;
        }
        return all;
    }();
    return statements[size_t(rows)];
}

// Calls integer(value) or text(pointer, none for NULL) for each column of an
// item row, in the order of insertItemsStatement's columns.
template <typename Integer, typename Text>
void forEachItemColumn(qint64 noteId, const NoteItem &item, Integer &&integer, Text &&text)
{
    const auto optional = [](const std::optional<QString> &value) { return value ? &*value : nullptr; };
    integer(noteId);
    text(&NoteItem::storedType(item.type));
    text(&item.content);
    integer(item.isCompleted);
    integer(item.isRemoved);
    text(optional(item.sectionHeading));
    integer(item.sortOrder);
    integer(item.lineNumber);
    integer(item.isIgnored);
    integer(item.isBlock);
    text(optional(item.blockGroupId));
    text(optional(item.blockName));
    text(optional(item.languageHint));
    integer(item.indentLevel);
    text(optional(item.calloutId));
}

// UTF-8 of texts to bind, encoded into one buffer that SQLite reads where it
// lies: a SqlValue and an allocation for each value cost more than SQLite's
// own work of inserting the row. Room for all of a statement's texts is
// made first, as the buffer must not move while they are bound.
class TextBuffer {
public:
    // Makes room for texts of `units` UTF-16 code units in all and starts
    // writing at the front.
    void start(qsizetype units)
    {
        const size_t space = size_t(m_encoder.requiredSpace(units));
        if (m_buffer.size() < space)
            m_buffer.resize(space);
        m_end = m_buffer.data();
    }

    std::string_view add(const QString &text)
    {
        char *const start = m_end;
        m_end = m_encoder.appendToBuffer(m_end, text);
        return {start, size_t(m_end - start)};
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> m_buffer;
    char *m_end = nullptr;
};

// Binds item rows' values straight from their fields, itemColumnCount a row
// from the first placeholder on.
class ItemRowBinder {
public:
    void bind(Statement &statement, std::span<const std::pair<qint64, const NoteItem *>> rows)
    {
        qsizetype units = 0;
        for (const auto &[noteId, item] : rows) {
            forEachItemColumn(noteId, *item, [](qint64) {}, [&](const QString *text) {
                if (text)
                    units += text->size();
            });
        }
        m_texts.start(units);
        int index = 1;
        statement.reset();
        for (const auto &[noteId, item] : rows) {
            forEachItemColumn(
                noteId, *item, [&](qint64 value) { statement.bindInteger(index++, value); },
                [&](const QString *text) {
                    // A placeholder left unbound is NULL (the last run cleared them all).
                    if (text)
                        statement.bindText(index, m_texts.add(*text));
                    ++index;
                });
        }
        Q_ASSERT(index == 1 + int(rows.size()) * itemColumnCount);
    }

private:
    TextBuffer m_texts;
};

// Inserts new note rows binding straight from their fields: the general
// update-or-insert makes a name and a SqlValue for each column and looks its
// statements up by the names, which cost as much again as SQLite's insertion
// of the row. The columns are those that update-or-insert sets for a note
// without an id.
class NoteInserter {
public:
    explicit NoteInserter(Connection &c) : m_connection(c) {}

    // Inserts `note`, which has no id, and returns the new row's id.
    qint64 insert(const Note &note)
    {
        if (note.id)
            throw DatabaseError::misuse(QStringLiteral("a note with an id is not new"));
        if (!m_statement)
            prepare(note);
        // The values are taken once: the dates are formatted on the way.
        m_values.clear();
        qsizetype units = 0;
        note.forEachColumn([&](const char *, const auto &value) {
            using Type = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Type, qint64> || std::is_same_v<Type, bool>)
                m_values.push_back(qint64(value));
            else if constexpr (std::is_same_v<Type, QString>)
                m_values.push_back(value);
            else if (!value)
                m_values.push_back(std::monostate());
            else
                m_values.push_back(*value);
            if (const QString *text = std::get_if<QString>(&m_values.back()))
                units += text->size();
        });
        m_texts.start(units);
        m_statement->reset();
        int index = 1;
        for (const Value &value : m_values) {
            // A placeholder left unbound is NULL (the last run cleared them all).
            if (const qint64 *integer = std::get_if<qint64>(&value))
                m_statement->bindInteger(index, *integer);
            else if (const QString *text = std::get_if<QString>(&value))
                m_statement->bindText(index, m_texts.add(*text));
            ++index;
        }
        m_statement->run();
        return m_connection.lastInsertRowId();
    }

private:
    using Value = std::variant<std::monostate, qint64, QString>;

    void prepare(const Note &note)
    {
        QStringList names, placeholders;
        note.forEachColumn([&](const char *name, const auto &) {
            names.push_back(Connection::quoteIdentifier(QString::fromLatin1(name)));
            placeholders.push_back(QStringLiteral("?"));
        });
        m_statement.emplace(m_connection.prepare(QStringLiteral("INSERT INTO note (%1) VALUES (%2)")
                                                     .arg(names.join(QStringLiteral(", ")),
                                                          placeholders.join(QStringLiteral(", ")))));
    }

    Connection &m_connection;
    std::optional<Statement> m_statement;
    std::vector<Value> m_values;
    TextBuffer m_texts;
};

// Inserts item rows, gathered across notes, itemRowsPerStatement a statement,
// inside one write access. The rows are in the database once flush() has
// run; the access must not end before, and the items added must stay as
// they are until then.
class ItemInserter {
public:
    explicit ItemInserter(Connection &c) : m_connection(c) { m_rows.reserve(itemRowsPerStatement); }

    void add(qint64 noteId, std::span<const NoteItem> items)
    {
        for (const NoteItem &item : items) {
            m_rows.emplace_back(noteId, &item);
            if (m_rows.size() == size_t(itemRowsPerStatement))
                flush();
        }
    }

    void flush()
    {
        if (m_rows.empty())
            return;
        std::optional<Statement> &statement = m_statements[m_rows.size()];
        if (!statement)
            statement.emplace(m_connection.prepare(insertItemsStatement(int(m_rows.size()))));
        m_binder.bind(*statement, m_rows);
        statement->run();
        m_rows.clear();
    }

private:
    Connection &m_connection;
    std::vector<std::pair<qint64, const NoteItem *>> m_rows;
    ItemRowBinder m_binder;
    std::array<std::optional<Statement>, itemRowsPerStatement + 1> m_statements;
};

QString dateText(const QDateTime &date)
{
    if (auto text = DatabaseDate::toText(date))
        return *text;
    throw DatabaseError::misuse(QStringLiteral("date outside the years 0 to 9999"));
}

QList<Note> notes(const QList<Row> &rows)
{
    QList<Note> list;
    list.reserve(rows.size());
    for (const Row &row : rows)
        list.push_back(Note::fromRow(row));
    return list;
}

std::optional<Note> oneNote(Connection &c, const QString &filter, const SqlValue &value)
{
    if (auto row = c.fetchOne(allNoteColumns + filter, {value}))
        return Note::fromRow(*row);
    return std::nullopt;
}

[[noreturn]] void fatal(const QString &error)
{
    std::fprintf(stderr, "Failed to initialize database: %s\n", error.toUtf8().constData());
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace

// Updates the row whose key column holds the record's key, setting every
// column of the record that the table has (names read from the schema, so no
// SQL is made from data); inserts the record when no such row exists.
// Within one access the table's columns are read and each statement is
// prepared once, however many records go through: reading the schema and
// compiling the statements again for each of a batch of new notes cost more
// than writing them.
class AppDatabase::RowWriter {
public:
    RowWriter(Connection &c, const QString &table, const QString &key)
        : m_connection(c)
        , m_table(table)
        , m_key(key)
        , m_tableColumns(c.columns(table))
    {
    }

    // Returns true when it inserted.
    bool updateOrInsert(const QList<QPair<QString, SqlValue>> &values)
    {
        QStringList names;
        QList<SqlValue> arguments, updateArguments;
        SqlValue keyValue;
        for (const auto &[name, value] : values) {
            if (!m_tableColumns.contains(name))
                continue;
            names.push_back(name);
            arguments.push_back(value);
            if (name == m_key)
                keyValue = value;
            else
                updateArguments.push_back(value);
        }
        Statements &statements = statementsFor(names);
        if (!keyValue.isNull() && statements.update) {
            updateArguments.push_back(keyValue);
            statements.update->execute(updateArguments);
            if (m_connection.changes() > 0)
                return false;
        }
        statements.insert->execute(arguments);
        return true;
    }

    qint64 lastInsertRowId() const { return m_connection.lastInsertRowId(); }

private:
    // The update (none when only the key is set) and the insert of one set
    // of columns.
    struct Statements {
        std::optional<Statement> update;
        std::optional<Statement> insert;
    };

    Statements &statementsFor(const QStringList &names)
    {
        auto found = m_statements.find(names);
        if (found != m_statements.end())
            return found->second;
        Statements &made = m_statements[names];
        const QString table = Connection::quoteIdentifier(m_table);
        QStringList quoted, assignments, placeholders;
        for (const QString &name : names) {
            quoted.push_back(Connection::quoteIdentifier(name));
            placeholders.push_back(QStringLiteral("?"));
            if (name != m_key)
                assignments.push_back(quoted.back() + QStringLiteral(" = ?"));
        }
        if (!assignments.isEmpty()) {
            made.update.emplace(m_connection.prepare(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                    .arg(table, assignments.join(QStringLiteral(", ")), Connection::quoteIdentifier(m_key))));
        }
        made.insert.emplace(m_connection.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                     .arg(table, quoted.join(QStringLiteral(", ")),
                                                          placeholders.join(QStringLiteral(", ")))));
        return made;
    }

    Connection &m_connection;
    const QString m_table;
    const QString m_key;
    const QStringList m_tableColumns;
    // By the names of the columns they set, in order.
    std::map<QStringList, Statements> m_statements;
};

AppDatabase::AppDatabase(const QString &path, const Clock &clock, const Settings *settings)
    : m_db(path)
    , m_clock(clock)
    , m_settings(settings)
{
    AppMigrations::migrator().migrate(m_db);
}

std::unique_ptr<AppDatabase> AppDatabase::openOrExit(const QString &path, const Clock &clock)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        fatal(QStringLiteral("could not create the folder %1").arg(folder));
    try {
        return std::make_unique<AppDatabase>(path, clock);
    } catch (const DatabaseError &error) {
        fatal(error.description());
    }
}

AppDatabase &AppDatabase::shared()
{
    // Closed at exit, which also folds the write-ahead log back into the file.
    static const std::unique_ptr<AppDatabase> instance = openOrExit(AppPaths::databaseFile());
    return *instance;
}

QDateTime AppDatabase::afterDays(const QDateTime &date, qint64 days)
{
    qint64 seconds = 0;
    if (__builtin_mul_overflow(days, secondsPerDay, &seconds))
        throw DatabaseError::misuse(QStringLiteral("%1 days is out of range").arg(days));
    const QDateTime result = date.addSecs(seconds);
    if (!DatabaseDate::toText(result))
        throw DatabaseError::misuse(QStringLiteral("%1 days is out of range").arg(days));
    return result;
}

void AppDatabase::saveNote(Connection &c, Note &note, const QDateTime &now)
{
    RowWriter writer(c, QStringLiteral("note"), QStringLiteral("id"));
    saveNote(writer, note, now);
}

void AppDatabase::stampSaved(Note &note, const QDateTime &now)
{
    note.updatedAt = now;
    if (note.ttlEnabled && note.ttlDays)
        note.expiresAt = afterDays(note.updatedAt, *note.ttlDays);
    else
        note.expiresAt.reset();
}

void AppDatabase::saveNote(RowWriter &writer, Note &note, const QDateTime &now)
{
    stampSaved(note, now);
    const bool inserted = writer.updateOrInsert(note.columnValues());
    if (inserted && !note.id)
        note.id = writer.lastInsertRowId();
}

void AppDatabase::saveNote(Note &note)
{
    Note saved = note;
    const QDateTime now = m_clock.now();
    m_db.write([&](Connection &c) { saveNote(c, saved, now); });
    note = saved;
}

void AppDatabase::saveNoteWithItems(Note &note, const QList<NoteItem> &items)
{
    QList<NoteWithItems> one{{note, items}};
    saveNotesWithItems(one);
    note = one.front().note;
}

void AppDatabase::saveNotesWithItems(QList<NoteWithItems> &notes, const PrepareWrite &prepare)
{
    // Saved into a copy: a write that throws leaves the callers' notes as
    // they were (no id for a row that was rolled back).
    QList<NoteWithItems> saved;
    const QDateTime now = m_clock.now();
    // One note written alone is most likely the one being edited: its rows
    // as stored are kept for its next write and its observers.
    bool single = false;
    QList<NoteItem> rows;
    Connection::Version version;
    const auto remember = [&] {
        if (!single)
            return;
        m_lastWrittenItems->remember(*saved.front().note.id, std::move(rows), version);
        m_lastWrittenText->remember(*saved.front().note.id, saved.front().note.rawText, version);
    };
    m_db.write([&](Connection &c) {
        saved = notes;
        if (prepare)
            prepare(c, saved);
        single = saved.size() == 1;
        if (single)
            version = c.nextVersion();
        RowWriter writer(c, QStringLiteral("note"), QStringLiteral("id"));
        NoteInserter noteInserter(c);
        ItemInserter inserter(c);
        const InsertRows insertRows = [&inserter](qint64 id, std::span<const NoteItem> items) { inserter.add(id, items); };
        for (NoteWithItems &entry : saved) {
            const bool isNew = !entry.note.id;
            if (isNew) {
                stampSaved(entry.note, now);
                entry.note.id = noteInserter.insert(entry.note);
            } else {
                saveNote(writer, entry.note, now);
            }
            // Through a const reference: a view taken of the list itself
            // would detach it from the caller's and copy every item.
            const QList<NoteItem> &items = entry.items;
            if (isNew && single)
                insertItems(c, *entry.note.id, items, &rows);
            else if (isNew)
                inserter.add(*entry.note.id, items);
            else if (single)
                rows = replaceItems(c, *entry.note.id, items, m_lastWrittenItems->take(*entry.note.id, c.version()));
            else
                replaceItems(c, *entry.note.id, items, std::nullopt, insertRows);
        }
        inserter.flush();
    }, remember);
    notes = std::move(saved);
}

std::optional<Note> AppDatabase::saveNoteText(qint64 id, const QString &text, const QList<NoteItem> *items)
{
    const QDateTime now = m_clock.now();
    QList<NoteItem> rows;
    Connection::Version version;
    bool found = false;
    const auto remember = [&] {
        if (!found)
            return;
        m_lastWrittenText->remember(id, text, version);
        if (items)
            m_lastWrittenItems->remember(id, std::move(rows), version);
    };
    return m_db.write(
        [&](Connection &c) -> std::optional<Note> {
            std::optional<Note> note = fetchListedNote(c, id);
            if (!note)
                return std::nullopt;
            found = true;
            note->rawText = text;
            version = c.nextVersion();
            saveNote(c, *note, now);
            if (items)
                rows = replaceItems(c, id, *items, m_lastWrittenItems->take(id, c.version()));
            return note;
        },
        remember);
}

void AppDatabase::replaceItems(qint64 noteId, const QList<NoteItem> &items)
{
    QList<NoteItem> rows;
    Connection::Version version;
    m_db.write(
        [&](Connection &c) {
            version = c.nextVersion();
            rows = replaceItems(c, noteId, items, m_lastWrittenItems->take(noteId, c.version()));
        },
        [&] { m_lastWrittenItems->remember(noteId, std::move(rows), version); });
}

namespace {

// Equal but for where they stand: row id, note and position.
bool sameItemContent(const NoteItem &a, const NoteItem &b)
{
    return a.type == b.type && a.content == b.content && a.isCompleted == b.isCompleted
        && a.isRemoved == b.isRemoved && a.sectionHeading == b.sectionHeading && a.isIgnored == b.isIgnored
        && a.isBlock == b.isBlock && a.blockGroupId == b.blockGroupId && a.blockName == b.blockName
        && a.languageHint == b.languageHint && a.indentLevel == b.indentLevel && a.calloutId == b.calloutId;
}

// Whether no stored row of the note can stay for `items`: neither its first
// row matches the first item nor its last the last one (or it has none).
// Two rows read instead of all of them when another program rewrote the
// note.
bool keepsNoRow(Connection &c, qint64 noteId, const QList<NoteItem> &items)
{
    if (items.isEmpty())
        return true;
    const std::optional<Row> first = c.fetchOne(
        QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder, id LIMIT 1"), {noteId});
    if (!first)
        return true;
    if (sameItemContent(NoteItem::fromRow(*first), items.first()))
        return false;
    const std::optional<Row> last = c.fetchOne(
        QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder DESC, id DESC LIMIT 1"), {noteId});
    return !last || !sameItemContent(NoteItem::fromRow(*last), items.last());
}

} // namespace

QList<NoteItem> AppDatabase::replaceItems(Connection &c, qint64 noteId, const QList<NoteItem> &items,
                                          std::optional<QList<NoteItem>> known, const InsertRows &insertRows)
{
    // An edit changes a line or a run of lines; rewriting every row of a
    // long note for it cost more than all the rest of storing it. The stored
    // rows are matched with the new items from both ends; what matches keeps
    // its row, the rest in between is replaced.
    QList<NoteItem> stored;
    bool keepsNone = false;
    if (known) {
        stored = std::move(*known);
    } else if (keepsNoRow(c, noteId, items)) {
        keepsNone = true;
    } else {
        const QList<Row> rows =
            c.fetchAll(QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? ORDER BY sortOrder, id"), {noteId});
        stored.reserve(rows.size());
        for (const Row &row : rows)
            stored.push_back(NoteItem::fromRow(row));
    }
    const qsizetype shared = std::min(stored.size(), items.size());
    qsizetype head = 0;
    while (head < shared && sameItemContent(stored.at(head), items.at(head)))
        ++head;
    qsizetype tail = 0;
    while (tail < shared - head
           && sameItemContent(stored.at(stored.size() - 1 - tail), items.at(items.size() - 1 - tail)))
        ++tail;

    // The rows as they will be stored, in the order of `items`: the kept
    // rows of the head with their new position, the inserted ones with
    // their new ids, then the kept rows of the tail. The kept rows are
    // moved out of `stored` unless it shares its rows with a reader.
    QList<NoteItem> result;
    std::vector<NoteItem> tailRows;
    if (!insertRows) {
        result.reserve(items.size());
        tailRows.reserve(size_t(tail));
    }
    std::optional<Statement> move;
    const bool ownsRows = stored.isDetached();
    const auto place = [&](qsizetype index, const NoteItem &item, bool inTail) {
        const NoteItem &row = stored.at(index);
        const bool moved = row.sortOrder != item.sortOrder || row.lineNumber != item.lineNumber;
        if (moved) {
            if (!move)
                move.emplace(c.prepare(QStringLiteral("UPDATE noteItem SET sortOrder = ?, lineNumber = ? WHERE id = ?")));
            move->execute({item.sortOrder, item.lineNumber, *row.id});
        }
        if (insertRows)
            return;
        NoteItem kept = ownsRows ? std::move(stored.data()[index]) : row;
        NoteItem &placed = inTail ? tailRows.emplace_back(std::move(kept)) : result.emplace_back(std::move(kept));
        placed.sortOrder = item.sortOrder;
        placed.lineNumber = item.lineNumber;
    };
    for (qsizetype i = 0; i < head; ++i)
        place(i, items.at(i), false);
    for (qsizetype i = 0; i < tail; ++i)
        place(stored.size() - 1 - i, items.at(items.size() - 1 - i), true);

    if (keepsNone || (head + tail == 0 && !stored.isEmpty())) {
        c.execute(QStringLiteral("DELETE FROM noteItem WHERE noteId = ?"), {noteId});
    } else if (head + tail < stored.size()) {
        Statement remove = c.prepare(QStringLiteral("DELETE FROM noteItem WHERE id = ?"));
        for (qsizetype i = head; i < stored.size() - tail; ++i)
            remove.execute({*stored.at(i).id});
    }
    // A view of the caller's items, not a copy: the inserter may keep it
    // until the end of the write.
    const std::span<const NoteItem> inserted(items.constData() + head, size_t(items.size() - head - tail));
    if (insertRows) {
        insertRows(noteId, inserted);
        return result;
    }
    insertItems(c, noteId, inserted, &result);
    for (auto row = tailRows.rbegin(); row != tailRows.rend(); ++row)
        result.push_back(std::move(*row));
    return result;
}

std::optional<Note> AppDatabase::updateNote(qint64 id, const std::function<QList<NoteItem>(Note &)> &edit)
{
    const QDateTime now = m_clock.now();
    return m_db.write([&](Connection &c) -> std::optional<Note> {
        std::optional<Note> note = oneNote(c, QStringLiteral(" WHERE id = ?"), id);
        if (!note)
            return std::nullopt;
        const QList<NoteItem> items = edit(*note);
        note->id = id;
        saveNote(c, *note, now);
        c.execute(QStringLiteral("DELETE FROM noteItem WHERE noteId = ?"), {id});
        insertItems(c, id, items);
        return note;
    });
}

std::optional<Note> AppDatabase::changeNote(qint64 id, const std::function<void(Note &)> &edit)
{
    const QDateTime now = m_clock.now();
    return m_db.write([&](Connection &c) -> std::optional<Note> {
        std::optional<Note> note = oneNote(c, QStringLiteral(" WHERE id = ?"), id);
        if (!note)
            return std::nullopt;
        edit(*note);
        note->id = id;
        saveNote(c, *note, now);
        return note;
    });
}

void AppDatabase::insertItems(Connection &c, qint64 noteId, std::span<const NoteItem> items, QList<NoteItem> *stored)
{
    if (items.empty())
        return;
    if (!stored) {
        ItemInserter inserter(c);
        inserter.add(noteId, items);
        inserter.flush();
        return;
    }
    // Rows that are kept as stored need their row ids: one row a statement.
    Statement insert = c.prepare(insertItemsStatement(1));
    ItemRowBinder binder;
    for (const NoteItem &item : items) {
        const std::pair<qint64, const NoteItem *> values{noteId, &item};
        binder.bind(insert, {&values, 1});
        insert.run();
        NoteItem &row = stored->emplace_back(item);
        row.id = c.lastInsertRowId();
        row.noteId = noteId;
    }
}

QList<Note> AppDatabase::fetchAllNotes()
{
    return m_db.read([](Connection &c) { return notes(c.fetchAll(allNoteColumns + liveFilter)); });
}

QList<Note> AppDatabase::fetchNoteList() { return m_db.read(&AppDatabase::fetchLiveNoteList); }

std::optional<qint64> AppDatabase::fetchFirstLiveNoteId()
{
    return m_db.read([](Connection &c) -> std::optional<qint64> {
        if (const std::optional<Row> row = c.fetchOne(QStringLiteral("SELECT id FROM note") + liveFilter
                                                      + QStringLiteral(" LIMIT 1")))
            return row->integer(QStringLiteral("id"));
        return std::nullopt;
    });
}

std::optional<Note> AppDatabase::fetchNote(qint64 id)
{
    return m_db.read([&](Connection &c) { return fetchNote(c, id); });
}

std::optional<Note> AppDatabase::fetchNote(Connection &c, qint64 id)
{
    return oneNote(c, QStringLiteral(" WHERE id = ?"), id);
}

std::optional<Note> AppDatabase::fetchNoteByUUID(const QString &uuid)
{
    return m_db.read([&](Connection &c) { return oneNote(c, QStringLiteral(" WHERE uuid = ? LIMIT 1"), uuid); });
}

std::optional<Note> AppDatabase::fetchListedNoteByUUID(const QString &uuid)
{
    return m_db.read([&](Connection &c) -> std::optional<Note> {
        const QString query = listedNoteColumns + QStringLiteral(" WHERE uuid = ? LIMIT 1");
        if (const std::optional<Row> row = c.fetchOne(query, {uuid}))
            return Note::fromRow(*row);
        return std::nullopt;
    });
}

std::optional<Note> AppDatabase::fetchNoteByTitle(const QString &title)
{
    return m_db.read([&](Connection &c) { return oneNote(c, titled, title); });
}

std::optional<Note> AppDatabase::fetchNamedNote(const std::optional<QString> &uuid, std::optional<qint64> id,
                                                const std::optional<QString> &title)
{
    // One read: no write comes between the steps.
    return m_db.read([&](Connection &c) -> std::optional<Note> {
        if (uuid) {
            if (std::optional<Note> note = oneNote(c, QStringLiteral(" WHERE uuid = ? LIMIT 1"), *uuid))
                return note;
        }
        if (id) {
            if (std::optional<Note> note = fetchNote(c, *id))
                return note;
        }
        if (title)
            return oneNote(c, titled, *title);
        return std::nullopt;
    });
}

bool AppDatabase::deleteNote(qint64 id)
{
    return m_db.write([&](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM note WHERE id = ?"), {id});
        return c.changes() > 0;
    });
}

void AppDatabase::trashNote(qint64 id, qint64 days)
{
    const QDateTime now = m_clock.now();
    const QDateTime purge = afterDays(now, days);
    m_db.write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET deletedAt = ?, permanentlyDeleteAt = ? WHERE id = ?"),
                  {dateText(now), dateText(purge), id});
    });
}

void AppDatabase::restoreNote(qint64 id, const std::optional<QString> &title)
{
    m_db.write([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE note SET deletedAt = NULL, permanentlyDeleteAt = NULL WHERE id = ?"), {id});
        if (title)
            c.execute(QStringLiteral("UPDATE note SET title = ? WHERE id = ?"), {*title, id});
    });
}

QList<Note> AppDatabase::fetchTrashedNotes()
{
    return m_db.read([](Connection &c) { return notes(c.fetchAll(allNoteColumns + trashFilter)); });
}

qint64 AppDatabase::purgeExpiredTrash()
{
    const QString now = dateText(m_clock.now());
    return m_db.write([&](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM note WHERE permanentlyDeleteAt IS NOT NULL AND permanentlyDeleteAt < ?"),
                  {now});
        return c.changes();
    });
}

qint64 AppDatabase::trashExpiredNotes(QStringList *trashedTitles, const QSet<qint64> &spared)
{
    const QDateTime now = m_clock.now();
    const QString nowText = dateText(now);
    const QString purgeText = dateText(afterDays(now, trashDays));
    return m_db.write([&](Connection &c) {
        const QList<Row> expired = c.fetchAll(
            QStringLiteral("SELECT id, title FROM note WHERE ttlEnabled = 1 AND expiresAt IS NOT NULL "
                           "AND expiresAt < ? AND deletedAt IS NULL"),
            {nowText});
        if (trashedTitles)
            trashedTitles->clear();
        qint64 count = 0;
        for (const Row &row : expired) {
            const qint64 id = row.integer(QStringLiteral("id"));
            if (spared.contains(id))
                continue;
            c.execute(QStringLiteral("UPDATE note SET deletedAt = ?, permanentlyDeleteAt = ? WHERE id = ?"),
                      {nowText, purgeText, id});
            ++count;
            if (trashedTitles)
                trashedTitles->push_back(row.text(QStringLiteral("title")));
        }
        return count;
    });
}

QList<NoteItem> AppDatabase::fetchItems(Connection &c, qint64 noteId)
{
    const QList<Row> rows = c.fetchAll(
        QStringLiteral("SELECT * FROM noteItem WHERE noteId = ? AND isIgnored = 0 ORDER BY sortOrder, id"), {noteId});
    QList<NoteItem> items;
    items.reserve(rows.size());
    for (const Row &row : rows)
        items.push_back(NoteItem::fromRow(row));
    return items;
}

QList<NoteItem> AppDatabase::fetchItems(qint64 noteId)
{
    return m_db.read([&](Connection &c) { return fetchItems(c, noteId); });
}

void AppDatabase::markItemsOwed(qint64 noteId)
{
    std::lock_guard lock(m_owedMutex);
    m_itemsOwed.insert(noteId);
}

bool AppDatabase::takeItemsOwed(qint64 noteId)
{
    std::lock_guard lock(m_owedMutex);
    return m_itemsOwed.remove(noteId);
}

QList<AppDatabase::MediaReference> AppDatabase::fetchMediaReferences()
{
    return m_db.read([](Connection &c) {
        QList<MediaReference> references;
        const QList<Row> rows = c.fetchAll(QStringLiteral("SELECT ni.noteId, ni.content, n.title\n"
                                                          "FROM noteItem ni\n"
                                                          "JOIN note n ON n.id = ni.noteId\n"
                                                          "WHERE ni.type = 'image'\n"
                                                          "  AND n.deletedAt IS NULL"));
        for (const Row &row : rows) {
            references.push_back({row.integer(QStringLiteral("noteId")), row.text(QStringLiteral("content")),
                                  row.text(QStringLiteral("title"))});
        }
        return references;
    });
}

DisplayPreference AppDatabase::fetchDisplayPreference(qint64 noteId)
{
    const auto stored = m_db.read([&](Connection &c) -> std::optional<DisplayPreference> {
        if (auto row = c.fetchOne(QStringLiteral("SELECT * FROM displayPreference WHERE noteId = ?"), {noteId}))
            return DisplayPreference::fromRow(*row);
        return std::nullopt;
    });
    if (stored)
        return *stored;
    return m_settings ? DisplayPreference(noteId, *m_settings) : DisplayPreference(noteId);
}

void AppDatabase::saveDisplayPreference(const DisplayPreference &preference)
{
    m_db.write([&](Connection &c) {
        RowWriter(c, QStringLiteral("displayPreference"), QStringLiteral("noteId"))
            .updateOrInsert(preference.columnValues());
    });
}

QList<Note> AppDatabase::fetchLiveNoteList(Connection &c) { return notes(c.fetchAll(listedNoteColumns + liveFilter)); }

QList<Note> AppDatabase::fetchTrashedNoteList(Connection &c)
{
    return notes(c.fetchAll(listedNoteColumns + trashFilter));
}

QList<AppDatabase::NoteTitle> AppDatabase::fetchNoteTitles(Connection &c)
{
    QList<NoteTitle> titles;
    for (const QString &filter : {liveFilter, trashFilter}) {
        const QList<Row> rows = c.fetchAll(QStringLiteral("SELECT id, title FROM note") + filter);
        const bool trashed = filter == trashFilter;
        titles.reserve(titles.size() + rows.size());
        for (const Row &row : rows)
            titles.append({row.integer(QStringLiteral("id")), row.text(QStringLiteral("title")), trashed});
    }
    return titles;
}

std::optional<Note> AppDatabase::fetchListedNote(Connection &c, qint64 id)
{
    if (const std::optional<Row> row = c.fetchOne(listedNoteColumns + QStringLiteral(" WHERE id = ?"), {id}))
        return Note::fromRow(*row);
    return std::nullopt;
}

std::optional<QString> AppDatabase::fetchNoteText(Connection &c, qint64 id)
{
    if (const std::optional<Row> row = c.fetchOne(QStringLiteral("SELECT rawText FROM note WHERE id = ?"), {id}))
        return row->optionalText(QStringLiteral("rawText")).value_or(QString());
    return std::nullopt;
}

ValueObservation AppDatabase::observeItems(qint64 noteId, std::function<void(QList<NoteItem>)> onChange,
                                           ErrorHandler onError)
{
    // After this process stored the note, its observers get the rows that
    // write left rather than reading them back.
    return m_db.observe(
        {QStringLiteral("noteItem")},
        [noteId, written = m_lastWrittenItems](Connection &c) {
            if (std::optional<QList<NoteItem>> rows = written->shownRows(noteId, c.version()))
                return std::move(*rows);
            return fetchItems(c, noteId);
        },
        std::move(onChange), std::move(onError));
}

ValueObservation AppDatabase::observeNote(qint64 id, std::function<void(std::optional<Note>)> onChange,
                                         ErrorHandler onError)
{
    // After this process stored the note's text, its observers get that
    // text rather than reading it back.
    return m_db.observe(
        {QStringLiteral("note")},
        [id, written = m_lastWrittenText](Connection &c) {
            if (std::optional<QString> text = written->text(id, c.version())) {
                std::optional<Note> row = fetchListedNote(c, id);
                if (row)
                    row->rawText = std::move(*text);
                return row;
            }
            return oneNote(c, QStringLiteral(" WHERE id = ?"), id);
        },
        std::move(onChange), std::move(onError));
}

ValueObservation AppDatabase::observeLiveNotes(std::function<void(QList<Note>)> onChange, ErrorHandler onError)
{
    return m_db.observe({QStringLiteral("note")}, &AppDatabase::fetchLiveNoteList, std::move(onChange),
                        std::move(onError));
}

ValueObservation AppDatabase::observeTrashedNotes(std::function<void(QList<Note>)> onChange, ErrorHandler onError)
{
    return m_db.observe({QStringLiteral("note")}, &AppDatabase::fetchTrashedNoteList, std::move(onChange),
                        std::move(onError));
}

std::optional<QDateTime> AppDatabase::fetchNextExpiry(Connection &c, const QSet<qint64> &spared)
{
    // Both read the partial indexes on the two dates; the texts sort as
    // the dates do, as the sweeps' comparisons rely on too. Of the soonest
    // expiries, as many are read as notes are spared, and one more: the
    // first that is not spared is the one due.
    std::optional<QDateTime> due;
    const QList<Row> expiries = c.fetchAll(
        QStringLiteral("SELECT id, expiresAt FROM note WHERE expiresAt IS NOT NULL AND ttlEnabled = 1 "
                       "AND deletedAt IS NULL ORDER BY expiresAt LIMIT ?"),
        {qint64(spared.size()) + 1});
    for (const Row &row : expiries) {
        if (!spared.contains(row.integer(QStringLiteral("id")))) {
            due = row.optionalDate(QStringLiteral("expiresAt"));
            break;
        }
    }
    const std::optional<Row> purge = c.fetchOne(QStringLiteral(
        "SELECT MIN(permanentlyDeleteAt) AS due FROM note WHERE permanentlyDeleteAt IS NOT NULL"));
    if (const std::optional<QDateTime> purged = purge ? purge->optionalDate(QStringLiteral("due")) : std::nullopt;
        purged && (!due || *purged < *due))
        due = purged;
    return due;
}

std::optional<QDateTime> AppDatabase::nextExpiry(const QSet<qint64> &spared)
{
    return m_db.read([&spared](Connection &c) { return fetchNextExpiry(c, spared); });
}

ValueObservation AppDatabase::observeNextExpiry(std::function<void(std::optional<QDateTime>)> onChange,
                                                ErrorHandler onError)
{
    return m_db.observe({QStringLiteral("note")}, [](Connection &c) { return fetchNextExpiry(c); }, std::move(onChange),
                        std::move(onError));
}

} // namespace tessaly
