/*
 * Puts a title and two buttons on a line above a callout editor and passes the clicks to the
 * settings model. The row holds no draft data: refresh() asks the model whether adding is allowed,
 * recolours the buttons and then refreshes the editor. The constructor ends with refresh(), so the
 * row starts out in the right state; later changes of model or theme show once refresh() runs
 * again.
 */
#include "CalloutDraftRow.h"

#include "CalloutInlineEditor.h"

#include "chrome/PointingHandCursor.h"
#include "settings/MarkupSettingsModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {
namespace {

QPushButton *plainButton(const QString &text, QFont::Weight weight)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(TextStyles::font(TextStyles::TextStyle::subheadline, weight));
    button->setAccessibleName(text);
    PointingHandCursor::apply(button);
    return button;
}

} // namespace

CalloutDraftRow::CalloutDraftRow(MarkupSettingsModel &model, const Theme &theme, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new QLabel(QStringLiteral("New Callout")))
    , m_cancel(plainButton(QStringLiteral("Cancel"), QFont::Normal))
    , m_add(plainButton(QStringLiteral("Add"), QFont::Medium))
    , m_editor(new CalloutInlineEditor(model, theme))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    m_title->setFont(TextStyles::font(TextStyles::TextStyle::subheadline, QFont::Medium));
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_cancel);
    header->addWidget(m_add);
    layout->addLayout(header);
    layout->addWidget(m_editor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancelNewCallout(); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.addDraft(); });
    refresh(theme);
}

void CalloutDraftRow::refresh(const Theme &theme)
{
    m_divider = TextStyles::withOpacity(theme.color(Theme::secondary), 0.15);
    m_add->setEnabled(m_model.addEnabled());
    for (QPushButton *button : {m_cancel, m_add}) {
        QPalette palette = button->palette();
        // setColor() without a group writes the colour for all groups, the disabled one included.
        // The fainter disabled colour therefore has to be set after it, or it would be
        // overwritten.
        palette.setColor(QPalette::ButtonText, theme.color(Theme::secondary));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                         TextStyles::withOpacity(theme.color(Theme::secondary), 0.4));
        button->setPalette(palette);
    }
    m_editor->refresh(theme);
}

// The divider under the row, indented by 4 pixels.
void CalloutDraftRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // In a row 300 wide and 40 high this fills x 4 to 299 at y 39, within the layout's bottom
    // margin of 8, so no child widget covers it.
    p.fillRect(QRect(4, height() - 1, width() - 4, 1), m_divider);
}

} // namespace tessaly

#include "moc_CalloutDraftRow.cpp"
