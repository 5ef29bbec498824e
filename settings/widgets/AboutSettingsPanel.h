#pragma once

#include "settings/Acknowledgement.h"
#include "settings/BuildInfo.h"
#include "themes/Theme.h"

#include <QIcon>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tessaly {

class AcknowledgementsView;
class SettingsSection;
class ThemeManager;

// The About tab: the program's icon, name and version line, a "Links"
// section with the home page (its host name beside a globe; a click opens
// it in the user's browser through DesktopServices), then the
// acknowledgements. It stores nothing; every showing reads the values and
// the acknowledgements afresh.
class AboutSettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSide = 64;

    // The icon the desktop shows for the program; null when it is missing.
    static QIcon programIcon();

    AboutSettingsPanel(ThemeManager &themes, const BuildInfo &build = BuildInfo::current(),
                       const QIcon &icon = programIcon(),
                       const QString &acknowledgementsRoot = Acknowledgement::bundledRoot,
                       QWidget *parent = nullptr);

    // Null without an icon.
    QLabel *iconLabel() const { return m_icon; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *versionLabel() const { return m_version; }
    // Null without a home page.
    QToolButton *link() const { return m_link; }
    QUrl linkUrl() const { return m_homepage; }
    AcknowledgementsView *acknowledgements() const { return m_acknowledgements; }

private:
    void applyTheme();

    ThemeManager &m_themes;
    Theme m_theme;
    QUrl m_homepage;
    QLabel *m_icon = nullptr;
    QLabel *m_name;
    QLabel *m_version;
    QToolButton *m_link = nullptr;
    SettingsSection *m_links;
    AcknowledgementsView *m_acknowledgements;
};

} // namespace tessaly
