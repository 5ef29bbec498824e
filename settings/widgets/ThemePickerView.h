#pragma once

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace tessaly {

class SwatchGrid;
class ThemeManager;
class ThemeSwatchView;

// The theme chooser: "Follow System Appearance", then the light and dark
// themes as tiles. While following, the user picks one light and one dark
// theme; otherwise one theme for all times, ringed in whichever grid it is.
// It keeps nothing: it reads and writes the theme manager.
class ThemePickerView : public QWidget {
    Q_OBJECT
public:
    explicit ThemePickerView(ThemeManager &manager, QWidget *parent = nullptr);

    QCheckBox *followToggle() const { return m_follow; }
    const QList<ThemeSwatchView *> &lightTiles() const { return m_lightTiles; }
    const QList<ThemeSwatchView *> &darkTiles() const { return m_darkTiles; }
    QLabel *lightTitle() const { return m_lightTitle; }
    QLabel *darkTitle() const { return m_darkTitle; }

private:
    void refresh();

    ThemeManager &m_manager;
    QCheckBox *m_follow;
    QLabel *m_lightTitle;
    QLabel *m_darkTitle;
    QList<ThemeSwatchView *> m_lightTiles;
    QList<ThemeSwatchView *> m_darkTiles;
};

} // namespace tessaly
