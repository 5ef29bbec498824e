#pragma once

#include <QAbstractButton>

namespace tessaly {

// The round on/off mark of the Markup rows: a solid green dot while the
// kind is on, an empty red ring while it is off, 14 pixels across in a
// 24-pixel square that takes clicks everywhere. It never changes its state
// itself: the owner flips its setting on click and shows the new state.
class SettingsToggleIndicator : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 24;
    static constexpr int dot = 14;

    SettingsToggleIndicator(QString helpEnabled, QString helpDisabled, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    // Also sets the tooltip and accessible name: helpEnabled while on.
    void setOn(bool on);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_helpEnabled;
    QString m_helpDisabled;
    bool m_on = true;
};

} // namespace tessaly
