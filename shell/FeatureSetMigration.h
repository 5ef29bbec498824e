#pragma once

namespace tessaly {

class Settings;

// Once per user: turns the old single switch "featureSetLocked" into the list
// of disabled item types and the "showLockButton" setting. A locked (or
// never unlocked) feature set disables every advanced type on top of what was
// disabled already; an unlocked one keeps its list and hides the lock button
// unless the user set it. Marked done with "migratedFeatureSetV2" whatever
// happened, so it never runs again.
class FeatureSetMigration {
public:
    // Whether it ran (false when it had run before).
    static bool run(Settings &settings);
};

} // namespace tessaly
