#pragma once

#include "storage/CalloutStore.h"

#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class Settings;

// The choices of the bus actions' "type" argument: item types and custom
// callouts by their capture labels, and the prefix a chosen label stands for.
class TypeOptionsProvider {
public:
    // What the user's settings say: the prefix mapping ("prefixMapping",
    // else the defaults) and the callouts ("calloutDefinitions", else the
    // built-in three); the disabled types as the settings panels read them.
    struct Choices {
        PrefixMapping mapping = PrefixMapping::defaults();
        CalloutStore callouts = CalloutStore::defaultStore();
        QSet<ItemType> disabled;

        static Choices load(const Settings &settings, QSet<ItemType> disabled);
    };

    // The labels of the fourteen offered item types (Task, Completion,
    // Heading, Bullet, Numbered, Important, Question, Quote, Code, Math,
    // Timer, Loop Timer, Table, Media) that are not disabled, then the names
    // of the custom callouts that have a prefix.
    static QStringList results(const Choices &choices);

    // The prefix the label stands for: an item type's label (exact letter
    // case, disabled types too) gives its prefix, empty for a type without
    // one; a custom callout's name gives its prefix, which may be none.
    static std::optional<QString> prefixForTypeOption(const std::optional<QString> &label, const Choices &choices);
};

} // namespace tessaly
