#pragma once

#include "DevCommand.h"

#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly {
class RenderedViewModel;
}

namespace tessaly::dev {

// A note as the rendered pane holds it, for the commands that print what the
// pane shows or produces: the note goes through the sync engine into a
// scratch database with a scratch settings file (the user's own never
// colour the answer), and a rendered view model observes it until its first
// rebuild.
class RenderedNote {
public:
    struct Options {
        PrefixMapping mapping = PrefixMapping::defaults();
        QSet<ItemType> locked;
        bool blocksDisabled = false;
        // Display preference lists, comma-separated; none keeps the default.
        std::optional<QString> hidden;
        std::optional<QString> uplifted;
        std::optional<QString> order;
        // Boolean settings written to the scratch settings before the rebuild.
        QHash<QString, bool> settings;
    };

    // Reads --mapping, --locked, --blocks-disabled, --hidden, --uplifted and
    // --order.
    static Options readOptions(Args &args);

    RenderedNote(const Options &options, const QString &text);
    ~RenderedNote();

    RenderedViewModel &model();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// "--locale NAME": the named locale, or the process's when absent; a name
// Qt knows no language for is a usage error.
QLocale localeOption(Args &args);

} // namespace tessaly::dev
