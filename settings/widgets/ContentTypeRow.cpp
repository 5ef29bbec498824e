/*
 * Ties the controls of one settings row to a model shared with the other rows and draws the
 * model's state back onto them. The constructor picks the widgets by the entry's kind and connects
 * them; a click or an edit goes to the model, and no handler here restyles the row. The look
 * follows when the owner calls refresh(), which reads the state afresh. The name label and the
 * button symbols are set there too, so a new row needs one refresh() before it can be shown.
 */
#include "ContentTypeRow.h"

#include "PrefixLineEdit.h"
#include "SettingsToggleIndicator.h"
#include "SymbolButton.h"

#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tessaly {

// Keeps a reference to the model, which must outlive the row, and a copy of the entry. Plain text
// gets m_fixedPrefix and leaves m_field and m_indicator null; the other kinds get those two and
// leave m_fixedPrefix null.
ContentTypeRow::ContentTypeRow(MarkupSettingsModel &model, const MarkupSettingsModel::ContentEntry &entry,
                               QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_entry(entry)
    , m_handle(new SymbolButton(16, 10))
    , m_name(new QLabel)
    , m_popover(new SymbolButton(24, 12))
    , m_visibility(new SymbolButton(24, 12))
    , m_uplift(new SymbolButton(24, 12))
{
    // The panel divides a drop's y by rowHeight to find the target gap, so a row of another height
    // would shift the result.
    setFixedHeight(rowHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    m_handle->setSymbol(QStringLiteral("line.3.horizontal"));
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setAccessibleName(QStringLiteral("Reorder"));
    layout->addWidget(m_handle);
    const QString key = entry.id();
    if (entry.type == ItemType::plainText) {
        m_fixedPrefix = new QLabel(QStringLiteral("T"));
        m_fixedPrefix->setFont(TextStyles::font(13, QFont::Medium, true));
        m_fixedPrefix->setAlignment(Qt::AlignCenter);
        // The same 40 as the callout slot below, so that the names line up.
        m_fixedPrefix->setFixedWidth(40);
        layout->addWidget(m_fixedPrefix);
    } else {
        m_field = new PrefixLineEdit(entry.isCallout() ? PrefixLineEdit::Style::bordered : PrefixLineEdit::Style::plain);
        m_field->setAccessibleName(QStringLiteral("Prefix"));
        if (entry.isCallout()) {
            // The bordered field is narrower; keep the names aligned.
            auto *slot = new QWidget;
            slot->setFixedWidth(40);
            auto *slotLayout = new QHBoxLayout(slot);
            slotLayout->setContentsMargins(0, 0, 0, 0);
            slotLayout->addWidget(m_field, 0, Qt::AlignCenter);
            layout->addWidget(slot);
        } else {
            layout->addWidget(m_field);
        }
        connect(m_field, &PrefixLineEdit::edited, this, [this, key](const QString &text) { m_model.editField(key, text); });
        // Gaining the focus sends the model the text it already holds as an edit, so the model
        // hears of the field before a key is typed. A key with no stored field sends the text of a
        // default PrefixField.
        connect(m_field, &PrefixLineEdit::focused, this,
                [this, key] { m_model.editField(key, m_model.field(key).value_or(MarkupSettingsModel::PrefixField{}).text); });
        connect(m_field, &PrefixLineEdit::left, this, [this, key] { m_model.leaveField(key); });
    }
    // A callout's name as the user typed it.
    m_name->setTextFormat(Qt::PlainText);
    // The name alone has a stretch, so it takes the spare width and pushes the buttons to the
    // right edge.
    layout->addWidget(m_name, 1);
    layout->addWidget(m_popover);
    layout->addWidget(m_visibility);
    layout->addWidget(m_uplift);
    connect(m_popover, &QAbstractButton::clicked, this, [this, key] { m_model.toggleQuickCapture(key); });
    connect(m_visibility, &QAbstractButton::clicked, this, [this, key] { m_model.toggleVisibility(key); });
    connect(m_uplift, &QAbstractButton::clicked, this, [this] { m_model.toggleUplift(m_entry); });
    // On the press, not the click: a click comes only after the release, too late to begin a drag.
    connect(m_handle, &QAbstractButton::pressed, this, [this] { Q_EMIT dragStarted(this); });
    if (entry.type != ItemType::plainText) {
        const QString n = name();
        m_indicator = new SettingsToggleIndicator(QStringLiteral("Disable ") + n, QStringLiteral("Enable ") + n);
        layout->addWidget(m_indicator);
        connect(m_indicator, &QAbstractButton::clicked, this, [this, key] { m_model.toggleDisabled(key); });
    } else {
        // Plain text cannot be switched off; its place stays empty. A blank
        // widget, not a spacing: the layout puts no gap before a spacing,
        // which would move the buttons out of the column of the other rows.
        auto *place = new QWidget;
        place->setFixedSize(SettingsToggleIndicator::side, SettingsToggleIndicator::side);
        layout->addWidget(place);
    }
}

// A callout is looked up in the store at each call, so a renamed one shows its new name at the
// next refresh(). A callout whose definition is gone gives an empty string.
QString ContentTypeRow::name() const
{
    if (m_entry.type)
        return MarkupSettingsModel::displayName(*m_entry.type);
    const auto definition = m_model.calloutStore().definition(m_entry.calloutId);
    return definition ? definition->name() : QString();
}

void ContentTypeRow::refresh(bool isDraggable, const Theme &theme)
{
    const QString key = m_entry.id();
    const QString n = name();
    m_separator = TextStyles::withOpacity(theme.color(Theme::secondary), 0.1);
    const bool disabled = m_model.disabledSet().contains(key);
    const bool hidden = m_model.currentHiddenCategories().contains(key);
    const bool uplifted = m_model.currentUpliftedCategories().contains(key);
    const bool inPopover = m_model.quickCaptureSet().contains(key);
    const QColor secondary = theme.color(Theme::secondary);
    const QColor text = theme.color(Theme::editorText);
    const double dim = disabled ? 0.35 : 1.0;

    m_handle->setVisible(true);
    m_handle->setEnabled(isDraggable);
    // A row that cannot be dragged keeps its handle at opacity 0, since hiding it would free its
    // place in the layout and shift the prefix and name to the left.
    m_handle->setColor(TextStyles::withOpacity(TextStyles::secondaryText(theme.isDark()), isDraggable ? 0.6 : 0.0));
    m_handle->setDimmed(disabled);

    if (m_field) {
        const auto field = m_model.field(key).value_or(MarkupSettingsModel::PrefixField{});
        m_field->showText(field.text);
        m_field->setError(field.isError);
        m_field->setEnabled(!disabled);
        m_field->setFill(TextStyles::withOpacity(secondary, 0.08));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, TextStyles::withOpacity(secondary, dim));
        palette.setColor(QPalette::Disabled, QPalette::Text, TextStyles::withOpacity(secondary, dim));
        m_field->setPalette(palette);
    }
    if (m_fixedPrefix) {
        QPalette palette = m_fixedPrefix->palette();
        palette.setColor(QPalette::WindowText, TextStyles::withOpacity(secondary, dim));
        m_fixedPrefix->setPalette(palette);
    }
    m_name->setText(n);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, TextStyles::withOpacity(text, dim));
    m_name->setPalette(namePalette);

    const bool isCallout = m_entry.isCallout();
    // Symbol and opacity show the present state, while the help text names what a click will do. A
    // kind that is hidden and in neither of the other two sets gets "bird" at 0.3 with "Add",
    // "eye.slash" at 0.3 with "Show", and "arrow.down.to.line" at 0.3 with "Group".
    m_popover->setSymbol(inPopover ? QStringLiteral("bird.fill") : QStringLiteral("bird"), inPopover ? 1.0 : 0.3);
    m_popover->setHelp(isCallout ? (inPopover ? QStringLiteral("Remove from capture popover")
                                              : QStringLiteral("Add to capture popover"))
                                 : (inPopover ? QStringLiteral("Remove %1 from popover").arg(n)
                                              : QStringLiteral("Add %1 to popover").arg(n)));
    m_visibility->setSymbol(hidden ? QStringLiteral("eye.slash") : QStringLiteral("eye"), hidden ? 0.3 : 1.0);
    m_visibility->setHelp(hidden ? QStringLiteral("Show ") + n : QStringLiteral("Hide ") + n);
    m_uplift->setSymbol(uplifted ? QStringLiteral("arrow.up.to.line") : QStringLiteral("arrow.down.to.line"),
                        uplifted ? 1.0 : 0.3);
    m_uplift->setHelp(uplifted ? QStringLiteral("Show %1 inline").arg(n) : QStringLiteral("Group %1 at top").arg(n));
    for (SymbolButton *button : {m_popover, m_visibility, m_uplift}) {
        button->setColor(secondary);
        button->setDimmed(disabled);
    }
    // The model stores what is disabled and the indicator shows what is enabled, hence the
    // negation.
    if (m_indicator)
        m_indicator->setOn(!disabled);
}

// The list's separator under the row.
void ContentTypeRow::paintEvent(QPaintEvent *)
{
    // The line lies at y = 35 for a row height of 36; the layout's bottom margin of 4 keeps the
    // controls clear of it.
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), m_separator);
}

} // namespace tessaly

#include "moc_ContentTypeRow.cpp"
