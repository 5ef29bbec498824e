/*
 * Draws one section: a heading row with chevron and divider over a column of category group views.
 * setSection brings in the content and the collapsed state, and the group views are kept by group
 * id. The section never collapses itself; the chevron sends a request, and the new state has to
 * come back through setSection. A click elsewhere on the heading row, caught by the event filter,
 * copies the whole section and flashes it.
 */
#include "SectionView.h"

#include "CategoryGroupView.h"
#include "SectionChevron.h"

#include "chrome/CopyFlash.h"
#include "chrome/FlashReset.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "rendered/CopyBuilder.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessaly {

SectionView::SectionView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_header(new QWidget(this))
    , m_headingRow(new QWidget(m_header))
    , m_headingLabel(new QLabel(m_headingRow))
    , m_chevron(new SectionChevron(m_headingRow))
    , m_divider(new QWidget(m_header))
    , m_groups(new QWidget(this))
    , m_flash(new CopyFlash(this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);

    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 12, 0, 0);
    header->setSpacing(8);
    auto *row = new QHBoxLayout(m_headingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_headingLabel->setTextFormat(Qt::PlainText);
    m_headingLabel->setWordWrap(true);
    // The label fills most of the row, so it lets the mouse through to m_headingRow, where the
    // event filter waits for clicks.
    m_headingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_headingLabel, 1);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    ItemAccessibility::combineChildren(m_headingRow);
    ItemAccessibility::markHeading(m_headingRow);
    m_headingRow->installEventFilter(this);
    // Makes Qt send the row the HoverEnter and HoverLeave events that eventFilter handles.
    m_headingRow->setAttribute(Qt::WA_Hover);
    header->addWidget(m_headingRow);
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    header->addWidget(m_divider);
    outer->addWidget(m_header);

    auto *groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(16);
    m_groupList = std::make_unique<KeyedViewList>(groups);
    outer->addWidget(m_groups);
    // Puts the flash behind the header and groups, so it does not cover the text.
    m_flash->lower();

    connect(m_chevron, &SectionChevron::clicked, this, [this] {
        if (m_section.heading)
            Q_EMIT toggleCollapseRequested(*m_section.heading);
    });
    connect(&m_context, &ItemViewContext::themeChanged, this, &SectionView::applyStyle);
    connect(&m_context.renderSettings(), &RenderSettings::renderedFontSizeChanged, this, &SectionView::applyStyle);
    // The signals above report changes only, so the first styling is done by hand.
    applyStyle();
}

SectionView::~SectionView() = default;

// Does nothing when section and state are both unchanged. Otherwise the groups are updated even
// while collapsed, just hidden, so expanding shows current content.
void SectionView::setSection(const RenderedSection &section, bool isCollapsed)
{
    // m_hasSection makes the first call go through even if the section equals the default one in
    // m_section; the header's visibility and the accessible texts would otherwise never be set.
    if (m_hasSection && section == m_section && isCollapsed == m_collapsed)
        return;
    m_hasSection = true;
    // Stored before the list update, because the callback below reads its groups from m_section.
    m_section = section;
    m_collapsed = isCollapsed;

    const bool hasHeading = section.heading.has_value();
    m_header->setVisible(hasHeading);
    const QString heading = section.heading.value_or(QString());
    if (m_headingLabel->text() != heading)
        m_headingLabel->setText(heading);
    m_chevron->setCollapsed(isCollapsed);
    m_headingRow->setAccessibleName(QStringLiteral("Section: ") + heading);
    ItemAccessibility::setValue(m_headingRow, isCollapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));

    m_groups->setVisible(!isCollapsed);
    QStringList ids;
    for (const CategoryGroup &group : section.categoryGroups)
        ids.append(group.id());
    m_groupList->update(ids, [this](int index, QWidget *existing) {
        auto *view = existing ? static_cast<CategoryGroupView *>(existing) : new CategoryGroupView(m_context, m_groups);
        const CategoryGroup &group = m_section.categoryGroups.at(index);
        // An unchanged group is left alone, which spares a redraw of all its chunks.
        if (!existing || !(view->group() == group))
            view->setGroup(group);
        return view;
    });
}

CategoryGroupView *SectionView::groupView(const QString &groupId) const
{
    return static_cast<CategoryGroupView *>(m_groupList->find(groupId));
}

QList<CategoryGroupView *> SectionView::groupViews() const
{
    QList<CategoryGroupView *> views;
    for (QWidget *widget : m_groupList->widgets())
        views.append(static_cast<CategoryGroupView *>(widget));
    return views;
}

// The row exists in any case, but it counts only when the section has a heading.
QWidget *SectionView::headingRow() const
{
    return m_section.heading ? m_headingRow : nullptr;
}

// Runs at construction and on each theme or font size change. The heading is 1.2 times the
// rendered size, so 18 at 15, and the divider is its colour at a quarter of the opacity.
void SectionView::applyStyle()
{
    const Theme &theme = m_context.theme();
    const double size = m_context.renderSettings().renderedFontSize();
    const QColor heading = theme.color(Theme::heading);
    QFont font = TextStyles::font(size * 1.2, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_headingLabel->setFont(font);
    QPalette palette = m_headingLabel->palette();
    palette.setColor(QPalette::WindowText, heading);
    m_headingLabel->setPalette(palette);
    m_chevron->setStyle(heading, size);
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, TextStyles::withOpacity(heading, 0.25));
    m_divider->setPalette(dividerPalette);
    m_flash->setColor(theme.color(Theme::copyFlash));
}

// The format is read once and used both to build the text and to put it on the pasteboard, so the
// two cannot differ. The flash starts at once and ends after the context's copyFlashMs; copied
// then carries the text to listeners.
void SectionView::copySection()
{
    const CopyFormat format = m_context.copyFormat();
    const QString text = CopyBuilder::sectionCopyText(m_section.heading, m_section.categoryGroups,
                                                      m_context.findDirectives(), m_context.quotes(), format);
    m_context.copy(text, format);
    setCopied(true);
    resetFlashAfterDelay(this, m_context.timings().copyFlashMs, [this] { setCopied(false); });
    Q_EMIT copied(text);
}

void SectionView::setCopied(bool copied)
{
    m_copied = copied;
    if (m_flash)
        m_flash->setActive(copied);
}

void SectionView::setHovered(bool hovered)
{
    m_hovered = hovered;
    m_chevron->setHeadingHovered(hovered);
}

// Turns a left press and release on the heading row into a copy. Hover events only update the
// chevron and travel on, and other mouse buttons pass through untouched.
bool SectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_headingRow)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    // One entry may arrive as both event kinds; handling it twice merely sets the same state
    // again.
    case QEvent::HoverEnter:
    case QEvent::Enter:
        setHovered(true);
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered(false);
        break;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            // The press is consumed and only remembered; the copy waits for the release.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        auto *release = static_cast<QMouseEvent *>(event);
        // The exchange clears the flag whatever follows, so a release counts only after a press on
        // this row.
        if (release->button() == Qt::LeftButton && std::exchange(m_pressed, false)) {
            // Dragging off the row before letting go cancels the copy, yet the release is still
            // consumed because its press was.
            if (m_headingRow->rect().contains(release->position().toPoint()))
                copySection();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaly
