#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class FolderPathRow;
class JobProgressRow;
class SettingsSection;
class Theme;
class VaultSectionModel;

// The "Vault" section of the Data settings: the vault folder with
// "Disconnect Vault" (asking first), or the local-only note with "Choose
// Vault Folder...", the migration's progress row and its result line. It
// draws its model's state and forwards the presses; the alerts are
// window-modal and answered later.
class VaultSettingsSection : public QWidget {
    Q_OBJECT
public:
    VaultSettingsSection(VaultSectionModel &model, const Theme &theme, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);

    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    FolderPathRow *pathRow() const { return m_pathRow; }
    QLabel *noteLabel() const { return m_note; }
    JobProgressRow *progressRow() const { return m_progress; }
    QLabel *resultLabel() const { return m_result; }
    // The alert or question on screen; null when none is.
    QMessageBox *openBox() const { return m_box; }

private:
    void refresh();
    void confirmDisconnect();
    void askAboutErrors();

    VaultSectionModel &m_model;
    SettingsSection *m_section;
    QWidget *m_activeBox;
    FolderPathRow *m_pathRow;
    QPushButton *m_disconnect;
    QWidget *m_inactiveBox;
    QLabel *m_note;
    QPushButton *m_choose;
    JobProgressRow *m_progress;
    QLabel *m_result;
    QPointer<QMessageBox> m_box;
};

} // namespace tessaly
