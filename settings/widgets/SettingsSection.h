#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tessaly {

class Theme;

// A titled group of settings: the title upper-cased in the caption font in
// the theme's secondary colour, a 1-pixel rule under it, the content, and
// an optional footer in the caption font in the dimmed foreground. The
// content and footer are indented by 4 pixels.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString &title, QWidget *content, QWidget *footer, const Theme &theme,
                    QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *footer() const { return m_footer; }
    void setTheme(const Theme &theme);

    // The look of a text field inside a section: a rounded field tinted
    // with the theme's secondary colour at 8 %, outlined at 30 %.
    static QString fieldStyleSheet(const Theme &theme);

    // Lays a box of section content out as a column, no margins and 8
    // pixels between its rows; the column is the box's layout.
    static QVBoxLayout *contentColumn(QWidget *box);

private:
    QString m_title;
    QLabel *m_titleLabel;
    QWidget *m_rule;
    QWidget *m_footer;
};

} // namespace tessaly
