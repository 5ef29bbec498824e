#pragma once

#include "export/ExportSettingsModel.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

class DrawnTextLabel;
class Settings;
class SettingsSection;
class SettingsToggle;
class Theme;

// The "Export Destination" settings: a picker of the export target, the
// chosen folder with its "Choose…" button, the preset's text fields and the
// media switch or hint. It draws its model's state and forwards the user's
// choices and typing to it; the model stores them. Each time the section is
// shown it starts from what is stored.
class ExportSettingsSection : public QWidget {
    Q_OBJECT
public:
    ExportSettingsSection(Settings &settings, const Theme &theme, QWidget *parent = nullptr);

    ExportSettingsModel &model() { return m_model; }
    void setTheme(const Theme &theme);

    QComboBox *picker() const { return m_picker; }
    DrawnTextLabel *folderLabel() const { return m_folderLabel; }
    QPushButton *chooseButton() const { return m_chooseButton; }
    const QList<QLineEdit *> &fieldEdits() const { return m_fieldEdits; }
    SettingsToggle *mediaSwitch() const { return m_mediaSwitch; }
    QLabel *hintLabel() const { return m_hintText; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildFields();
    void styleFields();
    void updateFolderText();

    ExportSettingsModel m_model;
    const Theme *m_theme;
    SettingsSection *m_section;
    QComboBox *m_picker;
    QWidget *m_folderRow;
    DrawnTextLabel *m_folderLabel;
    QPushButton *m_chooseButton;
    QWidget *m_fields;
    QVBoxLayout *m_fieldsLayout;
    QList<QLineEdit *> m_fieldEdits;
    // One per field: its label and its edit.
    QList<QWidget *> m_fieldRows;
    std::optional<ExportPreset> m_fieldsPreset;
    bool m_fieldsBuilt = false;
    SettingsToggle *m_mediaSwitch;
    QWidget *m_hintRow;
    QLabel *m_hintIcon;
    QLabel *m_hintText;
};

} // namespace tessaly
