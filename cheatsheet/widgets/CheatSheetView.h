#pragma once

#include "cheatsheet/CheatSheetModel.h"
#include "themes/Theme.h"

#include <QScrollArea>

class QLabel;

namespace tessaly {

class Settings;
class SettingsSection;

// The cheat sheet as the rendered pane shows it in place of the note: the
// title, then each section of the page as a settings section, in a column
// that scrolls under the pane's thin scroller, on the pane's background.
// The page is drawn again when its model builds it again (one of its seven
// settings or the window's mapping changed) and when the theme changes;
// nothing else redraws it, and a click in it changes nothing.
class CheatSheetView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int sectionSpacing = 24;

    CheatSheetView(Settings &settings, const PrefixMapping &mapping, const Theme &theme, QWidget *parent = nullptr);

    CheatSheetModel &model() { return m_model; }
    const Theme &theme() const { return m_theme; }
    // Draws the page again only when the theme is another one.
    void setTheme(const Theme &theme);
    void setPrefixMapping(const PrefixMapping &mapping) { m_model.setPrefixMapping(mapping); }

    // Parts, for tests and tools.
    QLabel *titleLabel() const { return m_title; }
    QList<SettingsSection *> sections() const { return m_sections; }

Q_SIGNALS:
    // After the page was drawn again.
    void rebuilt();

private:
    void rebuild();

    CheatSheetModel m_model;
    Theme m_theme;
    QLabel *m_title = nullptr;
    QList<SettingsSection *> m_sections;
};

} // namespace tessaly
