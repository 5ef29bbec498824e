#pragma once

#include <QAbstractButton>

namespace tessaly {

class AnimatedValue;
class Theme;

// A small text button on a tinted pill, for "Reset to Defaults": the
// label in the caption font in the theme's text colour, the pill in
// its secondary colour at 8 %, 10 % while the pointer is over it (fading
// over 150 ms). A click runs the action at once.
class SettingsResetButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int hoverFadeMs = 150;

    SettingsResetButton(const QString &label, const Theme &theme, QWidget *parent = nullptr);

    void setTheme(const Theme &theme);
    // The label as given and drawn; text() holds it with "&" doubled, so
    // that no "&" is taken for a keyboard mnemonic.
    const QString &label() const { return m_label; }
    bool isHovered() const { return m_hovered; }
    // The pill's opacity now (it may still be fading).
    double fillOpacity() const;
    // The label's colour.
    QColor textColor() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_secondary;
    QColor m_text;
    AnimatedValue *m_fill;
    bool m_hovered = false;
};

} // namespace tessaly
