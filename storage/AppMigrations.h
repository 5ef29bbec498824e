#pragma once

#include "database/Migrator.h"

namespace tessaly {

// The notes database schema: the fourteen migrations "v1" to "v14" in order.
// Their SQL is fixed text; the one step that writes data (uuids in "v10")
// binds its values.
class AppMigrations {
public:
    static Migrator migrator();
};

} // namespace tessaly
