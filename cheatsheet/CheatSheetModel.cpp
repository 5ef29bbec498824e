#include "CheatSheetModel.h"

#include "CheatSheetBuilder.h"

#include "platform/Settings.h"

namespace tessaly {

CheatSheetModel::CheatSheetModel(Settings &settings, const PrefixMapping &windowMapping, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_mapping(windowMapping)
{
    m_inputs = CheatSheetInputs::read(m_settings, m_mapping);
    m_page = CheatSheetBuilder::build(m_inputs);
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (CheatSheetInputs::settingsKeys().contains(key))
            rebuild();
    });
}

void CheatSheetModel::setPrefixMapping(const PrefixMapping &mapping)
{
    if (mapping == m_mapping)
        return;
    m_mapping = mapping;
    rebuild();
}

void CheatSheetModel::rebuild()
{
    CheatSheetInputs inputs = CheatSheetInputs::read(m_settings, m_mapping);
    // An edit of the stored mapping reaches the model twice: as the window's
    // new mapping and as the changed key. The page is built for the first.
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_page = CheatSheetBuilder::build(m_inputs);
    Q_EMIT pageChanged();
}

} // namespace tessaly

#include "moc_CheatSheetModel.cpp"
