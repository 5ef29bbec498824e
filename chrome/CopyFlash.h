#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace tessaly {

class AnimatedValue;

// The brief wash of colour behind something just copied: a rounded
// rectangle (radius 6) filling its host, the colour at 25 % while active and
// gone otherwise, each change fading over 150 ms. It lies behind the host's
// other children, follows the host's size and never takes a click. The
// owner switches it off again, usually with resetFlashAfterDelay.
class CopyFlash : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 150;
    static constexpr double activeOpacity = 0.25;
    static constexpr qreal cornerRadius = 6;

    explicit CopyFlash(QWidget *host, const QColor &color = QColor());

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The colour's opacity drawn now, 0 to activeOpacity.
    double fillOpacity() const;
    // For a host that paints its own content, which a child would cover:
    // the flash then draws nothing itself, has the host repainted as it
    // fades, and the host calls paint() before its content.
    void setDrawnByHost(bool drawnByHost);
    void paint(QPainter &painter, const QRectF &rect) const;
    // Lets the wash reach `outset` past the host's edges, so that what the
    // host draws at its very edge (a list's bullets) lies well inside it,
    // not on its rounded border. A child is cut at its parent's edges, so
    // the flash moves into `room`, an ancestor with space around the host,
    // and follows the host there, just under the host's branch.
    void liftInto(QWidget *room, const QMargins &outset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AnimatedValue *m_opacity;
    QColor m_color;
    bool m_active = false;
    bool m_drawnByHost = false;
    // The branch of `room` that holds the host.
    QWidget *branch() const;
    void follow();

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_room;
    QMargins m_outset;
};

} // namespace tessaly
