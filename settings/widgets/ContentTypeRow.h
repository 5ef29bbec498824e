#pragma once

#include "settings/MarkupSettingsModel.h"

#include <QWidget>

class QLabel;

namespace tessaly {

class PrefixLineEdit;
class SettingsToggleIndicator;
class SymbolButton;
class Theme;

// One row of the "Content Types" list: a content kind or a custom callout,
// with its drag handle, prefix field ("T" for plain text), name, and the
// popover, visibility, uplift and enable controls. Every control forwards
// to the model; refresh() shows the model's state.
class ContentTypeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;

    ContentTypeRow(MarkupSettingsModel &model, const MarkupSettingsModel::ContentEntry &entry, QWidget *parent = nullptr);

    const MarkupSettingsModel::ContentEntry &entry() const { return m_entry; }
    void refresh(bool isDraggable, const Theme &theme);

    PrefixLineEdit *field() const { return m_field; }
    SymbolButton *popoverButton() const { return m_popover; }
    SymbolButton *visibilityButton() const { return m_visibility; }
    SymbolButton *upliftButton() const { return m_uplift; }
    SettingsToggleIndicator *indicator() const { return m_indicator; }
    SymbolButton *handle() const { return m_handle; }

Q_SIGNALS:
    // The handle was pressed: the list starts a drag of this row.
    void dragStarted(ContentTypeRow *row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name() const;

    MarkupSettingsModel &m_model;
    MarkupSettingsModel::ContentEntry m_entry;
    QColor m_separator;
    SymbolButton *m_handle;
    PrefixLineEdit *m_field = nullptr;
    QLabel *m_fixedPrefix = nullptr;
    QLabel *m_name;
    SymbolButton *m_popover;
    SymbolButton *m_visibility;
    SymbolButton *m_uplift;
    SettingsToggleIndicator *m_indicator = nullptr;
};

} // namespace tessaly
