#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class AnimatedValue;
class FolderPathRow;
class JobProgressRow;
class MediaStorageModel;
class SettingsSection;
class Theme;

// The "Media Storage" section of the Data settings: the external folder with
// "Use Internal Storage", "Change Folder…" and "Clear Internal Storage"
// (which turns into "Are you sure?" in place), or the internal-storage note
// with "Choose External Folder…"; then the job's progress row and its
// result line. It draws its model's state and forwards the presses.
class MediaStorageSettingsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int confirmFadeMs = 150;
    static inline const QString internalNote = QStringLiteral("Media is stored internally in Tessaly's data folder.");

    MediaStorageSettingsSection(MediaStorageModel &model, const Theme &theme, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);

    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *useInternalButton() const { return m_useInternal; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *clearButton() const { return m_clear; }
    QPushButton *confirmButton() const { return m_confirm; }
    FolderPathRow *pathRow() const { return m_pathRow; }
    QLabel *noteLabel() const { return m_note; }
    JobProgressRow *progressRow() const { return m_progress; }
    QLabel *resultLabel() const { return m_result; }
    // The opacity of "Are you sure?" now: it fades in over confirmFadeMs.
    double confirmOpacity() const;

private:
    void refresh();

    MediaStorageModel &m_model;
    SettingsSection *m_section;
    QWidget *m_externalBox;
    FolderPathRow *m_pathRow;
    QPushButton *m_useInternal;
    QPushButton *m_change;
    QPushButton *m_clear;
    QPushButton *m_confirm;
    QWidget *m_internalBox;
    QLabel *m_note;
    QPushButton *m_choose;
    JobProgressRow *m_progress;
    QLabel *m_result;
    AnimatedValue *m_confirmFade;
};

} // namespace tessaly
