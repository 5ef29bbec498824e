/*
 * Builds one row of cells for an item type and ties them to the shared model. Input goes from the
 * cells to the model, under the type's raw value as key; the handlers change no widget themselves.
 * What the cells show comes back through refresh, which the constructor does not call, so the
 * owner has to call it once after construction and again after each model or theme change.
 */
#include "EditorOnlyRow.h"

#include "PrefixLineEdit.h"
#include "SettingsToggleIndicator.h"

#include "settings/MarkupSettingsModel.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include "TessalyCore/SystemColors.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaly {

EditorOnlyRow::EditorOnlyRow(MarkupSettingsModel &model, ItemType type, QGridLayout &grid, int row, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_type(type)
    , m_field(new PrefixLineEdit(PrefixLineEdit::Style::bordered))
    , m_name(new QLabel(MarkupSettingsModel::displayName(type)))
    , m_error(new QLabel(MarkupSettingsModel::duplicateOrInvalidText))
{
    const QString name = MarkupSettingsModel::displayName(type);
    m_field->setFont(TextStyles::font(TextStyles::size(TextStyles::TextStyle::body), QFont::Normal, true));
    m_field->setAccessibleName(name + QStringLiteral(" prefix"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFixedWidth(100);
    m_indicator = new SettingsToggleIndicator(QStringLiteral("Disable ") + name, QStringLiteral("Enable ") + name);
    m_error->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    // The cells are made without a parent; the grid gives them to the widget it is installed on,
    // which then owns them. Deleting the row object alone leaves them in the grid.
    grid.addWidget(m_field, row, 0);
    grid.addWidget(m_name, row, 1);
    grid.addWidget(m_indicator, row, 2);
    grid.addWidget(m_error, row, 3);
    const QString key = type.rawValue();
    // With this as context, the connections end when the row is destroyed, so a cell that lives on
    // cannot call into it.
    connect(m_field, &PrefixLineEdit::edited, this, [this, key](const QString &text) { m_model.editField(key, text); });
    // Taking the focus makes the same model call as typing, with the text as it stands.
    connect(m_field, &PrefixLineEdit::focused, this, [this, key] { m_model.editField(key, m_field->text()); });
    connect(m_field, &PrefixLineEdit::left, this, [this, key] { m_model.leaveField(key); });
    connect(m_indicator, &QAbstractButton::clicked, this, [this, key] { m_model.toggleDisabled(key); });
}

void EditorOnlyRow::refresh(const Theme &theme)
{
    const QString key = m_type.rawValue();
    const bool disabled = m_model.disabledSet().contains(key);
    // A key without a field in the model gives a default PrefixField, so the row can still be
    // drawn.
    const auto field = m_model.field(key).value_or(MarkupSettingsModel::PrefixField{});
    m_field->showText(field.text);
    m_field->setError(field.isError);
    m_field->setEnabled(!disabled);
    const double dim = disabled ? 0.35 : 1.0;
    const QColor text = theme.color(Theme::editorText);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Text, TextStyles::withOpacity(text, dim));
    fieldPalette.setColor(QPalette::Disabled, QPalette::Text, TextStyles::withOpacity(text, dim));
    m_field->setPalette(fieldPalette);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, TextStyles::withOpacity(text, dim));
    m_name->setPalette(namePalette);
    m_indicator->setOn(!disabled);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, TextStyles::toQColor(SystemColors::color(SystemColors::red, theme.isDark())));
    m_error->setPalette(errorPalette);
    // Depends on the field's mark alone: a switched-off row can still show the message, in
    // undimmed red.
    m_error->setVisible(field.isError);
}

} // namespace tessaly

#include "moc_EditorOnlyRow.cpp"
