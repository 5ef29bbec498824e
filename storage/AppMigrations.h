#pragma once

#include "database/Migrator.h"

namespace tessaly {

// The notes database schema: the migrations "v1" to "v16" in order.
// Their SQL is fixed text; the one step that writes data (uuids in "v10")
// binds its values.
class AppMigrations {
public:
    static Migrator migrator();
};

} // namespace tessaly
