#pragma once

#include "settings/BuildInfo.h"
#include "settings/UpdateCheckToggle.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tessaly {

class Settings;
class Updater;

// The Privacy tab: the switch that lets the program fetch media from the
// web ("allowRemoteMedia", a Boolean written at once on every flip; false
// while missing or not a Boolean, as its readers take it) and the "Updates"
// section. That section holds the automatic-check switch of an updater that
// has one; a program the package manager updates has none, and the section
// shows the installed version instead, the same line as the About tab's.
class PrivacySettingsModel : public QObject {
    Q_OBJECT
public:
    static inline const QString allowRemoteMediaKey = QStringLiteral("allowRemoteMedia");
    static inline const QString remoteMediaLabel = QStringLiteral("Load remote images & videos");
    static inline const QString remoteMediaSubtitle = QStringLiteral(
        "When enabled, media URLs are fetched from the internet. Remote servers can see your IP address.");

    // Reads the updater's flag once, here, when it has automatic checks.
    PrivacySettingsModel(Settings &settings, Updater *updater, const BuildInfo &build, QObject *parent = nullptr);
    ~PrivacySettingsModel() override;

    bool allowRemoteMedia() const;
    void setAllowRemoteMedia(bool allowed);

    // The update switch; null without an updater that checks by itself.
    UpdateCheckToggle *updateCheck() const { return m_updateCheck.get(); }
    // What stands in the "Updates" section in place of the switch; none
    // while there is a switch.
    std::optional<QString> updatesText() const;

Q_SIGNALS:
    void allowRemoteMediaChanged(bool allowed);

private:
    Settings &m_settings;
    std::unique_ptr<UpdateCheckToggle> m_updateCheck;
    BuildInfo m_build;
};

} // namespace tessaly
