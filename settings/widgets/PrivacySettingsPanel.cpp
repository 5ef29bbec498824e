/*
 * Lays out two sections and ties each switch to its model in both directions: a toggle calls the
 * model's setter, and the model's change signal sets the switch. The updates section is decided
 * once, in the constructor, by whether the model offers an update check. A theme change replaces
 * the stored copy of the theme, and applyTheme() hands it to the widgets.
 */
#include "PrivacySettingsPanel.h"

#include "SettingsSection.h"
#include "SettingsToggle.h"

#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

PrivacySettingsPanel::PrivacySettingsPanel(Settings &settings, Updater *updater, ThemeManager &themes,
                                           const BuildInfo &build, QWidget *parent)
    : QWidget(parent)
    , m_model(settings, updater, build)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
    , m_remoteMedia(new SettingsToggle(PrivacySettingsModel::remoteMediaLabel,
                                       PrivacySettingsModel::remoteMediaSubtitle, m_theme))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    m_remote = new SettingsSection(QStringLiteral("Remote Media"), m_remoteMedia, nullptr, m_theme);
    layout->addWidget(m_remote);

    QWidget *updatesContent = nullptr;
    // Exactly one of m_updateCheck and m_updatesText is set from here on; the other stays null,
    // which applyTheme() and the accessors rely on.
    if (UpdateCheckToggle *check = m_model.updateCheck()) {
        m_updateCheck = new SettingsToggle(UpdateCheckToggle::label, UpdateCheckToggle::subtitle, m_theme);
        // The stored value is shown before the connections exist, so filling in the switch does
        // not write back to the updater's setting.
        m_updateCheck->setOn(check->autoChecks());
        connect(m_updateCheck, &SettingsToggle::toggled, check, &UpdateCheckToggle::setAutoChecks);
        connect(check, &UpdateCheckToggle::autoChecksChanged, m_updateCheck, &SettingsToggle::setOn);
        updatesContent = m_updateCheck;
    } else {
        m_updatesText = new QLabel(m_model.updatesText().value_or(QString()));
        m_updatesText->setTextFormat(Qt::PlainText);
        m_updatesText->setFont(TextStyles::font(TextStyles::TextStyle::caption));
        m_updatesText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        updatesContent = m_updatesText;
    }
    m_updates = new SettingsSection(QStringLiteral("Updates"), updatesContent, nullptr, m_theme);
    layout->addWidget(m_updates);

    m_remoteMedia->setOn(m_model.allowRemoteMedia());
    connect(m_remoteMedia, &SettingsToggle::toggled, &m_model, &PrivacySettingsModel::setAllowRemoteMedia);
    connect(&m_model, &PrivacySettingsModel::allowRemoteMediaChanged, m_remoteMedia, &SettingsToggle::setOn);
    // Passing this as the context ends the connection with the panel, though the theme manager
    // lives on.
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    applyTheme();
}

// Needs both sections, so the constructor calls it last. The label has no setTheme() and is
// coloured through its palette instead.
void PrivacySettingsPanel::applyTheme()
{
    m_remote->setTheme(m_theme);
    m_updates->setTheme(m_theme);
    m_remoteMedia->setTheme(m_theme);
    if (m_updateCheck)
        m_updateCheck->setTheme(m_theme);
    if (m_updatesText) {
        QPalette palette = m_updatesText->palette();
        palette.setColor(QPalette::WindowText, m_theme.color(Theme::secondary));
        m_updatesText->setPalette(palette);
    }
}

} // namespace tessaly

#include "moc_PrivacySettingsPanel.cpp"
