#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace tessaly {

class Theme;
class TintedCard;
class ToolbarPill;

// The bottom toolbar of the browser panes: a strip with 12 pixels of margin
// left and right and 8 below, holding a ToolbarPill whose row starts with
// the Settings button and the pane's own close button (drawn active: it
// stands for the pane being open), then the pane's middle buttons centred
// between two equal stretches, then one button at the right end. The pane
// lays the strip out over its bottom edge and hands it to a HoverToolbar.
class BrowserToolbar : public QWidget {
    Q_OBJECT
public:
    BrowserToolbar(const QString &closeSymbol, const QString &closeHelp, QWidget *parent);

    // A toolbar button on the pill (not yet placed) that runs `action` when
    // clicked.
    TintedCard *button(const QString &symbol, const QString &help, std::function<void()> action);
    // Places the pane's buttons after the left group: `middle` 6 pixels
    // apart in the centre, `trailing` at the right end. Called once.
    void addButtons(const QList<QWidget *> &middle, QWidget *trailing);

    // The pill's material, and the window colour the cards pick their light
    // or dark foreground from: the theme's editor background.
    void setTheme(const Theme &theme);

    ToolbarPill &pill() const { return *m_pill; }
    TintedCard &closeButton() const { return *m_close; }

Q_SIGNALS:
    void settingsClicked();
    void closeClicked();

private:
    ToolbarPill *m_pill;
    TintedCard *m_close;
};

} // namespace tessaly
