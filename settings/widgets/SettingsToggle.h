#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace tessaly {

class AnimatedValue;
class Theme;

// One on/off setting as a row: its name, an optional explanation under it,
// and a capsule switch at the trailing edge, in the theme's accent while
// on. A click anywhere in the row asks for the opposite value through
// toggled(); the owner stores it and shows it with setOn(), which slides
// the knob and blends the colours over 150 ms. To assistive technologies
// the row is one button named by its label, valued "On" or "Off".
class SettingsToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackWidth = 36;
    static constexpr int trackHeight = 20;
    static constexpr int knob = 14;
    static constexpr int slideMs = 150;

    SettingsToggle(const QString &label, const std::optional<QString> &subtitle, const Theme &theme,
                   QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    // Shows the value; animated when the row is on screen.
    void setOn(bool on);
    void setTheme(const Theme &theme);
    // Where the knob is: 0 at the leading end, 1 at the trailing end.
    double knobPosition() const;
    // The switch's colours at rest in a state, opaque as drawn over the
    // settings page: on, the track is the theme's accent (its link colour,
    // made to stand at least 3:1 against the page) under a knob of the
    // page's colour; off, a faint track under a secondary knob.
    QColor trackColor(bool on) const;
    QColor knobColor(bool on) const;
    QColor pageColor() const { return m_page; }
    // Where the switch's track is drawn, in the row.
    QRectF trackRect() const;

Q_SIGNALS:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    QLabel *m_label;
    QLabel *m_subtitle = nullptr;
    QWidget *m_switchSlot;
    AnimatedValue *m_position;
    QColor m_secondary;
    QColor m_accent;
    QColor m_page;
    bool m_on = false;
};

} // namespace tessaly
