#pragma once

#include "TessalyCore/ItemType.h"

#include <QObject>

class QGridLayout;
class QLabel;

namespace tessaly {

class MarkupSettingsModel;
class PrefixLineEdit;
class SettingsToggleIndicator;
class Theme;

// One row of the "Editor-Only Prefixes" grid: the prefix field, the kind's
// name, its enable switch and, while the field is marked, the text
// "Duplicate or invalid". The cells are placed in the panel's grid.
class EditorOnlyRow : public QObject {
    Q_OBJECT
public:
    EditorOnlyRow(MarkupSettingsModel &model, ItemType type, QGridLayout &grid, int row, QObject *parent = nullptr);

    void refresh(const Theme &theme);

    PrefixLineEdit *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }
    SettingsToggleIndicator *indicator() const { return m_indicator; }

private:
    MarkupSettingsModel &m_model;
    ItemType m_type;
    PrefixLineEdit *m_field;
    QLabel *m_name;
    SettingsToggleIndicator *m_indicator;
    QLabel *m_error;
};

} // namespace tessaly
