#pragma once

#include <QUrl>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoWidget;

namespace tessaly {

// The media preview's video: the picture in a 16:9 frame as wide as it is
// given, with a play/pause button and a position slider of our own beneath
// (Qt's video widget has no controls). Never starts by itself.
class MediaVideoPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaVideoPlayer(const QUrl &source, QWidget *parent = nullptr);
    ~MediaVideoPlayer() override;

    QMediaPlayer &player() const { return *m_player; }
    QToolButton *playButton() const { return m_play; }
    QSlider *positionSlider() const { return m_position; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void setSymbolColor(const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updatePlayButton();

    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoWidget *m_video;
    QToolButton *m_play;
    QSlider *m_position;
    QColor m_symbolColor;
};

} // namespace tessaly
