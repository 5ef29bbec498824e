#pragma once

#include "CheatSheetInputs.h"
#include "CheatSheetPage.h"

#include <QObject>

namespace tessaly {

class Settings;

// The cheat sheet's page for one window, kept up to date: it is built again
// when one of the seven settings it reads changes or the window's prefix
// mapping does, and on nothing else; a change that leaves what the page is
// built from as it was builds nothing. The settings are read once per build.
//
// Main thread only; the settings must outlive the model.
class CheatSheetModel : public QObject {
    Q_OBJECT
public:
    CheatSheetModel(Settings &settings, const PrefixMapping &windowMapping, QObject *parent = nullptr);

    const CheatSheetPage &page() const { return m_page; }
    const CheatSheetInputs &inputs() const { return m_inputs; }

    // Builds again only when the mapping's text form differs.
    void setPrefixMapping(const PrefixMapping &mapping);

Q_SIGNALS:
    // After each build but the first.
    void pageChanged();

private:
    void rebuild();

    Settings &m_settings;
    PrefixMapping m_mapping;
    CheatSheetInputs m_inputs;
    CheatSheetPage m_page;
};

} // namespace tessaly
