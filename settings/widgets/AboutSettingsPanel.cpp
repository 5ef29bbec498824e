/*
 * Builds the tab's widgets once in the constructor and colours them in applyTheme, which runs at
 * the end of construction and again on every theme change. The icon label and the home page button
 * are made only when there is something to show, so their pointers may stay null and later code
 * must check them. Texts and the address are taken from the build values during construction, and
 * a click uses the kept copy of the address.
 */
#include "AboutSettingsPanel.h"

#include "AcknowledgementsView.h"
#include "SettingsSection.h"

#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "platform/DesktopServices.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

QIcon AboutSettingsPanel::programIcon()
{
    // QIcon loads its file on demand, so a missing file is caught here; the constructor leaves out
    // the icon label for a null icon.
    const QString path = QStringLiteral(":/desktop/tessaly.svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

AboutSettingsPanel::AboutSettingsPanel(ThemeManager &themes, const BuildInfo &build, const QIcon &icon,
                                       const QString &acknowledgementsRoot, QWidget *parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
    , m_homepage(build.homepage)
    , m_name(new QLabel(BuildInfo::programName))
    , m_version(new QLabel(build.versionLine()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);

    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(12);
    if (!icon.isNull()) {
        m_icon = new QLabel;
        m_icon->setFixedSize(iconSide, iconSide);
        m_icon->setAlignment(Qt::AlignCenter);
        // The pixmap is asked for at the screen's ratio: at 2.0 the 64 by 64 label gets up to 128
        // by 128 pixels and stays sharp.
        m_icon->setPixmap(icon.pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
        m_icon->setAccessibleName(QStringLiteral("Tessaly icon"));
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name->setFont(TextStyles::font(TextStyles::TextStyle::title2, QFont::DemiBold));
    // The version line is shown as written, even if it holds characters that look like markup.
    m_version->setTextFormat(Qt::PlainText);
    m_version->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Name and version together, 4 apart, level with the icon's middle.
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addWidget(m_version);
    texts->addStretch(1);
    row->addLayout(texts);
    row->addStretch(1);
    layout->addWidget(header);

    auto *links = new QWidget;
    auto *linksLayout = new QHBoxLayout(links);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    if (!m_homepage.isEmpty()) {
        m_link = new QToolButton;
        m_link->setText(build.homepageTitle());
        m_link->setAccessibleName(build.homepageTitle());
        m_link->setToolTip(m_homepage.toString());
        m_link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_link->setAutoRaise(true);
        m_link->setFont(TextStyles::font(TextStyles::TextStyle::body));
        PointingHandCursor::apply(m_link);
        // Uses m_homepage because build is a reference that need not outlive the constructor,
        // while a click can come much later.
        connect(m_link, &QToolButton::clicked, this, [this] { DesktopServices::current().openUrl(m_homepage); });
        linksLayout->addWidget(m_link);
    }
    linksLayout->addStretch(1);
    m_links = new SettingsSection(QStringLiteral("Links"), links, nullptr, m_theme);
    layout->addWidget(m_links);

    m_acknowledgements = new AcknowledgementsView(m_theme, acknowledgementsRoot);
    layout->addWidget(m_acknowledgements);
    layout->addStretch(1);

    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    // Needs m_links and m_acknowledgements, which have no value until they are made above.
    applyTheme();
}

void AboutSettingsPanel::applyTheme()
{
    m_links->setTheme(m_theme);
    m_acknowledgements->setTheme(m_theme);
    const QColor text = m_theme.color(Theme::editorText);
    QPalette name = m_name->palette();
    name.setColor(QPalette::WindowText, text);
    m_name->setPalette(name);
    QPalette version = m_version->palette();
    version.setColor(QPalette::WindowText, m_theme.color(Theme::secondary));
    m_version->setPalette(version);
    if (m_link) {
        const qreal size = TextStyles::size(TextStyles::TextStyle::body);
        // The globe is an image drawn in the text colour, which a palette change cannot recolour,
        // so it is made anew for each theme.
        const QImage globe = PreviewStyle::symbol(QStringLiteral("globe"), text, size, devicePixelRatioF());
        m_link->setIcon(QIcon(QPixmap::fromImage(globe)));
        // The cast drops any fraction: a size of 13.5 would give 13.
        m_link->setIconSize(QSize(int(size), int(size)));
        QPalette link = m_link->palette();
        link.setColor(QPalette::ButtonText, text);
        m_link->setPalette(link);
    }
}

} // namespace tessaly

#include "moc_AboutSettingsPanel.cpp"
