/*
 * Reads and writes the remote media switch straight through the settings store, keeping no copy,
 * and picks the version line when no update toggle was made.
 */
#include "PrivacySettingsModel.h"

#include "platform/Settings.h"

namespace tessaly {

PrivacySettingsModel::PrivacySettingsModel(Settings &settings, Updater *updater, const BuildInfo &build,
                                           QObject *parent)
    : QObject(parent), m_settings(settings), m_updateCheck(UpdateCheckToggle::make(updater)), m_build(build)
{
    // The store reports every key, so others are filtered out. The setter emits nothing itself;
    // listeners depend on this connection.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key == allowRemoteMediaKey)
            Q_EMIT allowRemoteMediaChanged(allowRemoteMedia());
    });
}

PrivacySettingsModel::~PrivacySettingsModel() = default;

bool PrivacySettingsModel::allowRemoteMedia() const { return m_settings.boolValue(allowRemoteMediaKey, false); }

void PrivacySettingsModel::setAllowRemoteMedia(bool allowed) { m_settings.setBool(allowRemoteMediaKey, allowed); }

std::optional<QString> PrivacySettingsModel::updatesText() const
{
    // make() may return null, which is what selects the version line.
    if (m_updateCheck)
        return std::nullopt;
    return m_build.versionLine();
}

} // namespace tessaly

#include "moc_PrivacySettingsModel.cpp"
