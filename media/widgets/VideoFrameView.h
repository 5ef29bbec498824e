#pragma once

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace tessaly {

// The picture of a playing video: the latest frame of a video sink (the one
// it follows, none until it is given one), painted
// by an ordinary widget (fitted, its aspect kept, on black, in a rounded
// frame), so that it clips and scrolls like any other child in a scroll
// area, which Qt's video widget, a native window, does not. Before the
// first frame it shows black, and the player's error when there is one.
//
// As a window of its own it is the full-screen picture: Escape or a double
// click closes it.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);

    // Shows the frames of `sink` from now on; one sink a view.
    void follow(QVideoSink &sink);

    bool hasFrame() const { return m_frame.isValid(); }
    void setCornerRadius(qreal radius);
    // Drawn over the black while no frame came; empty for none.
    void setMessage(const QString &message);
    const QString &message() const { return m_message; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QVideoFrame m_frame;
    QString m_message;
    qreal m_cornerRadius = 0;
};

} // namespace tessaly
