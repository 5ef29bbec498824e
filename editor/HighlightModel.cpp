#include "HighlightModel.h"

#include "platform/Settings.h"
#include "settings/DisabledPrefixes.h"
#include "storage/CalloutStore.h"

namespace tessaly {

HighlightModel::HighlightModel(const Settings &settings) : m_settings(settings) {}

HighlightModel::Pass HighlightModel::highlight(const QString &text, const QMap<int, bool> &completionResults,
                                               const QList<ProcessedItem> &processedItems,
                                               const Appearance &appearance, const PrefixMapping &prefixMapping)
{
    if (text.isEmpty())
        return {};

    HighlightStyler::Rules rules{loadDisabledPrefixes(m_settings),
                                 m_settings.boolValue(QStringLiteral("multiLineBlocksDisabled"), true),
                                 prefixMapping, CalloutStore()};
    HighlightKey key{qHash(text),         text.size(),         completionResults,
                     appearance.themeId,  appearance.fontFamily, appearance.fontSize,
                     rules.lockedTypes,   prefixMapping.rawValue(), rules.blocksDisabled};
    if (key == m_key)
        return {false, m_applied.apply(m_styles)};

    if (!key.sameAppearance(m_key))
        m_applied.invalidate();
    m_key = std::move(key);
    rules.callouts = CalloutStore::load(m_settings);
    m_styles = m_styler.styles(text, completionResults, processedItems, rules);
    return {true, m_applied.apply(m_styles)};
}

} // namespace tessaly
