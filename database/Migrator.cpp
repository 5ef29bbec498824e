/*
 * Brings a database up to date by comparing the registered steps with the identifiers recorded in
 * it. The record is read once, before the loop, and each missing step then gets a write access of
 * its own. Running it again on an up-to-date database therefore executes no step.
 */
#include "Migrator.h"

#include "Database.h"
#include "DatabaseError.h"

#include <QSet>

namespace tessaly {

namespace {
const QString createTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS schema_migrations (identifier TEXT NOT NULL PRIMARY KEY)");
}

void Migrator::registerMigration(const QString &identifier, Step step)
{
    Q_ASSERT(!identifiers().contains(identifier));
    m_migrations.push_back({identifier, std::move(step)});
}

QStringList Migrator::identifiers() const
{
    QStringList ids;
    for (const Migration &m : m_migrations)
        ids.push_back(m.identifier);
    return ids;
}

QStringList Migrator::appliedIdentifiers(Database &database)
{
    return database.read([](Connection &c) {
        QStringList ids;
        if (!c.tableExists(QStringLiteral("schema_migrations")))
            return ids;
        for (const Row &row : c.fetchAll(QStringLiteral("SELECT identifier FROM schema_migrations")))
            ids.push_back(row.text(QStringLiteral("identifier")));
        return ids;
    });
}

void Migrator::migrate(Database &database, const std::optional<QString> &upTo) const
{
    // An unknown name would never match in the loop and so would run every step; it is refused
    // before anything is written.
    if (upTo && !identifiers().contains(*upTo))
        throw DatabaseError::misuse(QStringLiteral("no migration named %1").arg(*upTo));
    database.write([](Connection &c) { c.execute(createTable); });
    const QStringList applied = appliedIdentifiers(database);
    const QSet<QString> done(applied.begin(), applied.end());
    for (const Migration &migration : m_migrations) {
        if (!done.contains(migration.identifier)) {
            database.write([&](Connection &c) {
                migration.step(c);
                c.execute(QStringLiteral("INSERT INTO schema_migrations (identifier) VALUES (?)"),
                          {migration.identifier});
            });
        }
        // Tested for applied steps too: with a, b and c registered, a and b applied and `upTo` b,
        // the loop must end at b without running c.
        if (upTo && migration.identifier == *upTo)
            break;
    }
}

} // namespace tessaly
