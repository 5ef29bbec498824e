/*
 * Lays out the capture panel's content and keeps it matching the service, the settings and the
 * theme. The two header widgets are made once and only refreshed, while everything below them
 * lives in one body widget that is thrown away and made anew. The constructor, the change signals
 * and a new theme all go through rebuild(), so a pointer to the input zone or to a tile is good
 * only until the next rebuild.
 */
#include "CapturePopover.h"

#include "CaptureInputZone.h"
#include "CaptureTile.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "capture/CaptureLayout.h"
#include "capture/QuickCaptureService.h"
#include "chrome/DrawnTextLabel.h"
#include "documents/PreviewStyle.h"
#include "platform/Settings.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// An item with a type takes the theme's colour for that type, or the secondary colour when the
// theme has none. An item without a type takes its palette entry's base colour for a dark or a
// light theme.
QColor tileColor(const CaptureItem &item, const Theme &theme)
{
    if (item.type)
        return theme.colorFor(*item.type).value_or(theme.color(Theme::secondary));
    return TextStyles::toQColor(CalloutColorPalette::entry(item.paletteColorId).baseColor(theme.isDark()));
}

} // namespace

CapturePopover::CapturePopover(QuickCaptureService &service, Settings &settings, const Theme &theme,
                               QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_settings(settings)
    , m_theme(&theme)
    , m_headerSymbol(new QLabel(this))
    , m_header(new DrawnTextLabel(QString(), this))
{
    setFixedWidth(panelWidth);
    auto *layout = new QVBoxLayout(this);
    // The 12 pixels left and right are the 24 that rebuild() takes off the title's room; change
    // them together.
    layout->setContentsMargins(12, 0, 12, 12);
    layout->setSpacing(12);
    // The header: the bird, then the target's title, centred together.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(headerSpacing);
    m_headerSymbol->setObjectName(QStringLiteral("captureHeaderSymbol"));
    m_headerSymbol->setAlignment(Qt::AlignCenter);
    // The open note's title: shown as written, never as markup.
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setFont(TextStyles::font(TextStyles::TextStyle::headline, QFont::DemiBold));
    m_header->setMinimumHeight(28);
    header->addStretch();
    header->addWidget(m_headerSymbol);
    header->addWidget(m_header);
    header->addStretch();
    layout->addLayout(header);
    // The first build runs with no body yet, so there is nothing to remove.
    rebuild();

    connect(&m_service, &QuickCaptureService::targetNoteIdChanged, this, &CapturePopover::rebuild);
    connect(&m_service, &QuickCaptureService::currentNoteTitleChanged, this, &CapturePopover::rebuild);
    connect(&m_service, &QuickCaptureService::prefixMappingChanged, this, &CapturePopover::rebuild);
    // Other keys are ignored on purpose: a rebuild replaces the input field, and with it the
    // typing cursor.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        static const QStringList keys = {"quickCaptureTypes", "defaultCategoryOrder", "disabledPrefixes",
                                         "calloutDefinitions"};
        if (keys.contains(key))
            rebuild();
    });
}

QString CapturePopover::headerText() const
{
    return m_service.currentNoteTitle().isEmpty() ? QStringLiteral("Tessaly") : m_service.currentNoteTitle();
}

void CapturePopover::setTheme(const Theme &theme)
{
    // Only the address is kept, so the theme must outlive its use here. It is set before the
    // rebuild because the symbol, the tiles and the input zone take their colours from it.
    m_theme = &theme;
    rebuild();
}

void CapturePopover::rebuild()
{
    const QFontMetrics metrics(m_header->font());
    // The symbol is as tall as a line of the title's font, and the title gives up that much width:
    // a 20-pixel symbol leaves it 280 - 24 - 20 - 6 = 230 pixels.
    const int symbolSize = metrics.height();
    m_headerSymbol->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(
        QStringLiteral("bird.fill"), m_theme->color(Theme::secondary), symbolSize, devicePixelRatioF())));
    // On one line, cut with an ellipsis to the room beside the bird.
    m_header->setMaximumWidth(panelWidth - 24 - symbolSize - headerSpacing);
    m_header->setText(headerText());
    // The cast needs no check because the constructor installs a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    if (m_body) {
        layout->removeWidget(m_body);
        delete m_body;
    }
    // The old zone was a child of the body and went with it. The pointer stays null when there is
    // no target note, which is what callers of inputZone() test for.
    m_inputZone = nullptr;
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    if (!m_service.targetNoteId()) {
        auto *empty = new QLabel(emptyStateText, m_body);
        empty->setAlignment(Qt::AlignCenter);
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, m_theme->color(Theme::secondary));
        empty->setPalette(palette);
        // Equal stretches above and below keep the text in the middle of the body's height.
        body->addStretch();
        body->addWidget(empty);
        body->addStretch();
    } else {
        m_inputZone = new CaptureInputZone(m_service, *m_theme, m_body);
        body->addWidget(m_inputZone);
        const QList<CaptureItem> items = captureItems(m_settings, m_service.prefixMapping());
        for (const QList<CaptureItem> &row : balancedRows(items, maxTilesPerRow)) {
            auto *rowLayout = new QHBoxLayout;
            rowLayout->setSpacing(8);
            for (const CaptureItem &item : row) {
                auto *tile = new CaptureTile(item.prefixChar, item.label, tileColor(item, *m_theme), m_service, m_body);
                // The item's id as object name lets a tile be found with findChild() after a
                // rebuild.
                tile->setObjectName(item.id);
                rowLayout->addWidget(tile);
            }
            body->addLayout(rowLayout);
        }
        // Takes up the spare height so that the field and the tile rows stay together at the top.
        body->addStretch();
    }
    // The stretch factor gives the body all the height the header leaves.
    layout->addWidget(m_body, 1);
}

} // namespace tessaly

#include "moc_CapturePopover.cpp"
