#pragma once

#include "CheatSheetStyle.h"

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
// nothing else redraws it, and a click in it changes nothing. Drawn again
// in the same font and size, a section equal to one drawn before keeps its
// widgets; only the sections that changed are made anew. Another theme
// recolours the widgets shown in place; another font or size makes the
// page anew.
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
    // A fresh page widget, with every section made anew.
    void buildPage(const CheatSheetPage &page);
    SettingsSection *makeSection(const CheatSheetSection &section) const;
    CheatSheetStyle style() const;
    // The view's own colours: background and scroller.
    void applyTheme();
    // Every widget shown in the current theme.
    void restyle();

    CheatSheetModel m_model;
    Theme m_theme;
    QLabel *m_title = nullptr;
    QList<SettingsSection *> m_sections;
    // What the shown sections were made from, in the same order, and the
    // look they were made in.
    QList<CheatSheetSection> m_shown;
    QWidget *m_page = nullptr;
    Theme m_pageTheme;
    double m_pageFontSize = 0;
    QString m_pageFontFamily;
};

} // namespace tessaly
