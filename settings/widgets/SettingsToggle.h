#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace tessaly {

class AnimatedValue;
class Theme;

// One on/off setting as a row: its name, an optional explanation under it,
// and a capsule switch at the trailing edge. A click anywhere in the row
// asks for the opposite value through toggled(); the owner stores it and
// shows it with setOn(), which slides the knob over 150 ms. To assistive
// technologies the row is one button named by its label, valued "On" or
// "Off".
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

Q_SIGNALS:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF trackRect() const;

    QLabel *m_label;
    QLabel *m_subtitle = nullptr;
    QWidget *m_switchSlot;
    AnimatedValue *m_position;
    QColor m_secondary;
    bool m_on = false;
};

} // namespace tessaly
