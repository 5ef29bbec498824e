/*
 * Shows one stored callout, looked up in the model by its id at each refresh(), and turns clicks
 * into model calls. A click on the line asks the model to toggle the expanded callout, and the
 * remove button asks it to delete this one. Neither handler changes the row: the next refresh()
 * compares the model's expanded id with this row's id and creates or drops the inline editor to
 * match.
 */
#include "CalloutSettingsRow.h"

#include "CalloutInlineEditor.h"
#include "SymbolButton.h"

#include "chrome/DrawnTextLabel.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "settings/MarkupSettingsModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tessaly {

CalloutSettingsRow::CalloutSettingsRow(MarkupSettingsModel &model, const QString &calloutId, const Theme &theme,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_id(calloutId)
    , m_line(new QWidget)
    , m_icon(new QLabel)
    , m_prefix(new QLabel)
    , m_name(new DrawnTextLabel)
    , m_chevron(new SymbolButton(20, 9))
    , m_remove(new SymbolButton(20, 9))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto *line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_icon->setFixedWidth(18);
    m_icon->setAlignment(Qt::AlignCenter);
    // The callout's prefix and name as the user typed them.
    m_prefix->setTextFormat(Qt::PlainText);
    m_name->setTextFormat(Qt::PlainText);
    m_prefix->setFixedWidth(18);
    m_prefix->setAlignment(Qt::AlignCenter);
    m_prefix->setFont(TextStyles::font(13, QFont::Medium, true));
    line->addWidget(m_icon);
    line->addWidget(m_prefix);
    line->addWidget(m_name, 1);
    // Clicks on the chevron pass through to the line beneath it and toggle the row like clicks
    // elsewhere on the line. The remove button keeps its own clicks.
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_chevron);
    line->addWidget(m_remove);
    layout->addWidget(m_line);
    m_line->installEventFilter(this);
    m_line->setCursor(Qt::PointingHandCursor);
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_model.deleteCallout(m_id); });
    refresh(theme);
}

bool CalloutSettingsRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left button released inside the line toggles the row, so dragging off it before
        // letting go cancels the click. Other releases that reach the line are swallowed without
        // effect.
        if (mouse->button() == Qt::LeftButton && m_line->rect().contains(mouse->position().toPoint()))
            m_model.toggleExpanded(m_id);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CalloutSettingsRow::refresh(const Theme &theme)
{
    m_divider = TextStyles::withOpacity(theme.color(Theme::secondary), 0.15);
    const auto definition = m_model.calloutStore().definition(m_id);
    // The id may no longer be in the store; the row then keeps what it last showed.
    if (!definition)
        return;
    const bool readable = m_model.calloutsReadable();
    const bool expanded = m_model.expandedCalloutId() == m_id;
    const QColor base = PreviewStyle::calloutBase(definition->paletteColorId(), theme.isDark());
    m_icon->setPixmap(QPixmap::fromImage(PreviewStyle::symbol(definition->icon(), base, 13, devicePixelRatioF())));
    m_prefix->setText(m_model.displayedPrefix(*definition));
    QPalette prefixPalette = m_prefix->palette();
    prefixPalette.setColor(QPalette::WindowText, base);
    m_prefix->setPalette(prefixPalette);
    m_name->setText(definition->name());
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, theme.color(Theme::editorText));
    m_name->setPalette(namePalette);
    const QColor tertiary = theme.color(Theme::tertiary);
    m_chevron->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    m_chevron->setColor(tertiary);
    m_chevron->setVisible(readable);
    m_remove->setSymbol(QStringLiteral("xmark"));
    m_remove->setColor(tertiary);
    m_remove->setHelp(QStringLiteral("Remove ") + definition->name());
    m_remove->setVisible(readable);
    m_line->setCursor(readable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_line->setAccessibleName(definition->name());

    // The editor exists only while the row is expanded. Opening adds three items after the line,
    // which is item 0: a gap of 8, the editor and a gap of 4.
    if (expanded && !m_editor) {
        m_editor = new CalloutInlineEditor(m_model, theme);
        auto *box = static_cast<QVBoxLayout *>(layout());
        box->addSpacing(8);
        box->addWidget(m_editor);
        box->addSpacing(4);
    } else if (!expanded && m_editor) {
        auto *box = static_cast<QVBoxLayout *>(layout());
        // Taking item 1 repeatedly brings the count from 4 down to 1 and leaves just the line.
        // Deleting a layout item doesn't delete the widget in it, so the editor is dealt with
        // separately below.
        while (box->count() > 1)
            delete box->takeAt(1);
        // The editor is still a child of the row until it is deleted, so it is hidden at once.
        // deleteLater() keeps it alive for any of its handlers still running, and the null pointer
        // lets the next expansion build a new one.
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (m_editor)
        m_editor->refresh(theme);
}

// The divider under the row, indented by 4 pixels.
void CalloutSettingsRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The line lies in the bottom pixel of the layout's lower margin of 4, so neither the name
    // line nor an open editor covers it.
    p.fillRect(QRect(4, height() - 1, width() - 4, 1), m_divider);
}

} // namespace tessaly

#include "moc_CalloutSettingsRow.cpp"
