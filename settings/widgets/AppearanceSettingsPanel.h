#pragma once

#include "settings/AppearanceSettingsModel.h"
#include "themes/Theme.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace tessaly {

class FontCatalog;
class Settings;
class SettingsSection;
class SettingsToggle;
class ThemeManager;
class ThemePickerView;

// The Appearance tab: editor font and size, paper style, rendered font and
// size, content-specific fonts, the theme picker, window opacity and the
// lock button. Every control writes its key at once; each time the panel
// shows it loads the font lists again (see AppearanceSettingsModel).
class AppearanceSettingsPanel : public QWidget {
    Q_OBJECT
public:
    AppearanceSettingsPanel(Settings &settings, ThemeManager &themes, FontCatalog &catalog, QWidget *parent = nullptr);

    AppearanceSettingsModel &model() { return m_model; }
    QComboBox *editorFamilyPicker() const { return m_editorFamily; }
    QComboBox *renderedFamilyPicker() const { return m_renderedFamily; }
    QComboBox *paperStylePicker() const { return m_paperStyle; }
    QSlider *editorSizeSlider() const { return m_editorSize; }
    QSlider *renderedSizeSlider() const { return m_renderedSize; }
    QSlider *opacitySlider() const { return m_opacity; }
    QLabel *editorSizeText() const { return m_editorSizeText; }
    QLabel *renderedSizeText() const { return m_renderedSizeText; }
    QLabel *opacityText() const { return m_opacityText; }
    SettingsToggle *contentFontsToggle() const { return m_contentFonts; }
    SettingsToggle *lockButtonToggle() const { return m_lockButton; }
    ThemePickerView *themePicker() const { return m_picker; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *sliderRow(const QString &label, QSlider *&slider, QLabel *&text);
    QWidget *pickerRow(const QString &label, QComboBox *picker);
    void refresh();
    void applyTheme();

    AppearanceSettingsModel m_model;
    ThemeManager &m_themes;
    Theme m_theme;
    QList<SettingsSection *> m_sections;
    QComboBox *m_editorFamily;
    QComboBox *m_paperStyle;
    QComboBox *m_renderedFamily;
    QSlider *m_editorSize = nullptr;
    QSlider *m_renderedSize = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_editorSizeText = nullptr;
    QLabel *m_renderedSizeText = nullptr;
    QLabel *m_opacityText = nullptr;
    SettingsToggle *m_contentFonts;
    SettingsToggle *m_lockButton;
    ThemePickerView *m_picker;
};

} // namespace tessaly
