#pragma once

#include "export/ExportSettingsModel.h"
#include "settings/DataSettingsModel.h"
#include "settings/FolderJobRunner.h"
#include "themes/Theme.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaly {

class ExportSettingsSection;
class FolderJobRunner;
class MediaStorageSettingsSection;
class Settings;
class SettingsSection;
class SettingsToggle;
class ThemeManager;
class VaultSettingsSection;

// The "Data" settings tab: "Clipboard" (the copy format), "Auto-Delete
// (TTL)" (the default time to live of new notes), "Vault", "Media Storage"
// and the export destination, one column. Built anew whenever the tab is
// selected; it loads the stored vault and media folders when first shown.
//
// A change of the vault or media folder is told to every main window
// (StorageFolderEvents).
class DataSettingsPanel : public QWidget {
    Q_OBJECT
public:
    DataSettingsPanel(Settings &settings, ThemeManager &themes, FolderJobRunner &runner = FolderJobRunner::shared(),
                      QWidget *parent = nullptr);
    ~DataSettingsPanel() override;

    DataSettingsModel &model() { return m_model; }
    // Both folder sections' chooser; the window's folder dialog by default.
    void setFolderChooser(const ExportSettingsModel::FolderChooser &chooser);

    QComboBox *copyFormatPicker() const { return m_copyFormat; }
    SettingsToggle *ttlToggle() const { return m_ttlToggle; }
    QWidget *ttlRow() const { return m_ttlRow; }
    QLineEdit *ttlField() const { return m_ttlField; }
    QToolButton *stepUpButton() const { return m_stepUp; }
    QToolButton *stepDownButton() const { return m_stepDown; }
    VaultSettingsSection *vaultSection() const { return m_vault; }
    MediaStorageSettingsSection *mediaSection() const { return m_media; }
    ExportSettingsSection *exportSection() const { return m_export; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildClipboard();
    QWidget *buildTimeToLive();
    void refresh();
    void applyTheme();

    DataSettingsModel m_model;
    ThemeManager &m_themes;
    Theme m_theme;
    bool m_loaded = false;
    QList<SettingsSection *> m_sections;
    QComboBox *m_copyFormat = nullptr;
    SettingsToggle *m_ttlToggle = nullptr;
    QWidget *m_ttlRow = nullptr;
    QLineEdit *m_ttlField = nullptr;
    QToolButton *m_stepUp = nullptr;
    QToolButton *m_stepDown = nullptr;
    VaultSettingsSection *m_vault = nullptr;
    MediaStorageSettingsSection *m_media = nullptr;
    ExportSettingsSection *m_export = nullptr;
};

} // namespace tessaly
