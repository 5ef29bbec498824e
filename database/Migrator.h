#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaly {

class Connection;
class Database;

// Named schema steps run once each per database file, in registration order.
// The identifiers of applied steps are kept in the table
// schema_migrations(identifier TEXT NOT NULL PRIMARY KEY); each step runs in
// one write transaction together with the record of its identifier, so a
// failing step leaves neither its changes nor its record behind, and the steps
// applied before it stay applied.
class Migrator {
public:
    using Step = std::function<void(Connection &)>;

    // Registering an identifier twice is a programming error (asserted).
    void registerMigration(const QString &identifier, Step step);
    QStringList identifiers() const;

    // Runs every step not yet applied, in order; with `upTo`, stops after
    // that step. Throws the DatabaseError of the step that failed.
    void migrate(Database &database, const std::optional<QString> &upTo = std::nullopt) const;
    // The identifiers recorded as applied, in no particular order.
    static QStringList appliedIdentifiers(Database &database);

private:
    struct Migration {
        QString identifier;
        Step step;
    };
    QList<Migration> m_migrations;
};

} // namespace tessaly
