#pragma once

// What the crash and storm programs share: a tessaly-dev with temporary XDG
// folders, and a look into its database that checks what a crash may break.

#include "TessalyCore/PrefixMapping.h"
#include "storage/NoteItem.h"
#include "storage/SyncEngine.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace tessaly::reliability {

// The item rows a note of this text has, as DatabaseLook::items gives them.
inline QStringList itemsOfText(const QString &text)
{
    SyncEngine engine(PrefixMapping::defaults());
    QList<NoteItem> items = engine.sync(1, text, {}, false, false).items;
    std::stable_sort(items.begin(), items.end(),
                     [](const NoteItem &a, const NoteItem &b) { return a.sortOrder < b.sortOrder; });
    QStringList result;
    for (const NoteItem &item : items)
        result.push_back(QStringList{NoteItem::storedType(item.type), item.content, QString::number(item.lineNumber)}
                             .join(QLatin1Char('|')));
    return result;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes or appends; a failure ends the program (status 2), as the run
// could not show anything.
inline void writeBytes(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::Truncate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// Options "--name N" with whole numbers, each name once at most, over the
// given defaults; none (after a usage line on standard error) for anything else.
inline std::optional<QHash<QString, int>> wholeNumberOptions(const QStringList &args, QHash<QString, int> values,
                                                             const char *usage)
{
    for (qsizetype i = 0; i < args.size(); i += 2) {
        bool ok = false;
        const int value = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
        if (!ok || value < 0 || !values.contains(args[i])) {
            std::fprintf(stderr, "usage: %s\n", usage);
            return std::nullopt;
        }
        values.insert(args[i], value);
    }
    return values;
}

struct DevResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class DevHome {
public:
    DevHome() : m_env(QProcessEnvironment::systemEnvironment())
    {
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    bool isValid() const { return m_home.isValid(); }
    QString path(const QString &relative) const { return m_home.filePath(relative); }
    QString databaseFile() const { return m_home.filePath(QStringLiteral("data/Tessaly/db.sqlite")); }

    // Starts tessaly-dev with `input` on its standard input.
    // Standard input stays open with `keepInputOpen`, for more to be
    // written while the command runs.
    void start(QProcess &process, const QStringList &args, const QByteArray &input = {},
               bool keepInputOpen = false) const
    {
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral(TESSALY_DEV_BINARY), args);
        process.waitForStarted();
        if (!input.isEmpty())
            process.write(input);
        if (!keepInputOpen)
            process.closeWriteChannel();
    }
    DevResult run(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess process;
        start(process, args, input);
        if (!process.waitForFinished(300000))
            return {};
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

private:
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
};

struct LiveNote {
    qint64 id = 0;
    QString title;
    QString text;
};

// The database as another reader sees it after a writer died.
class DatabaseLook {
public:
    explicit DatabaseLook(const QString &file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        if (m_db)
            sqlite3_busy_timeout(m_db, 10000);
    }
    ~DatabaseLook() { sqlite3_close(m_db); }
    DatabaseLook(const DatabaseLook &) = delete;
    DatabaseLook &operator=(const DatabaseLook &) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // The rows of a query, each as its columns' text.
    QList<QStringList> rows(const char *sql, qint64 argument = 0) const
    {
        QList<QStringList> result;
        sqlite3_stmt *statement = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return {{QStringLiteral("<query failed>")}};
        if (sqlite3_bind_parameter_count(statement) > 0)
            sqlite3_bind_int64(statement, 1, argument);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                row.push_back(text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, i))
                                   : QStringLiteral("<null>"));
            }
            result.push_back(row);
        }
        sqlite3_finalize(statement);
        return result;
    }

    // Every read from here on sees the database as it was at the first of
    // them, whatever another process commits meanwhile (a read transaction,
    // which ends with the look).
    void holdSnapshot() const { rows("BEGIN"); }

    bool integrityOk() const { return rows("PRAGMA integrity_check") == QList<QStringList>{{QStringLiteral("ok")}}; }
    bool foreignKeysOk() const { return rows("PRAGMA foreign_key_check").isEmpty(); }

    QList<LiveNote> liveNotes() const
    {
        QList<LiveNote> notes;
        for (const QStringList &row :
             rows("SELECT id, title, rawText FROM note WHERE deletedAt IS NULL ORDER BY id"))
            notes.push_back({row.value(0).toLongLong(), row.value(1), row.value(2)});
        return notes;
    }

    // type, content and line of each item row of the note, in item order.
    QStringList items(qint64 noteId) const
    {
        QStringList items;
        for (const QStringList &row :
             rows("SELECT type, content, lineNumber FROM noteItem WHERE noteId = ? ORDER BY sortOrder, id", noteId))
            items.push_back(row.join(QLatin1Char('|')));
        return items;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace tessaly::reliability
