#pragma once

#include "VideoFrameView.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QMediaPlayer;
class QSlider;
class QToolButton;
class QVideoSink;

namespace tessaly {

class RemoteVideoFile;
class ScrollPassthrough;

// A video with controls of our own: the picture in a 16:9 frame as wide as
// it is given (up to a maximum height, centred), with a play/pause button, a
// position slider and a full-screen button beneath. The picture is painted
// from the player's frames by an ordinary widget, so it clips and scrolls
// with its surroundings. Never starts by itself. Wheel events over it go to
// the scroll area around it (ScrollPassthrough), so the page keeps
// scrolling. A local file whose bytes are a picture is not played: the
// picture says so instead. A web video is fetched through the bounded
// client into a private file first (RemoteVideoFile), and only that file
// reaches the player; an address of any other kind is not played.
//
// The media player (QMediaPlayer, its audio output and its video sink) is
// made when a file is there to play, not with the widget: the first of them
// made in a process loads the multimedia backend, which takes the window's thread for a
// second or two, so a note whose web videos are still being fetched opens
// as quickly as one with pictures.
class MediaVideoPlayer : public QWidget {
    Q_OBJECT
public:
    explicit MediaVideoPlayer(const QUrl &source, QWidget *parent = nullptr);
    ~MediaVideoPlayer() override;

    // The media player, once a file was handed to it; null before (a web
    // video still fetched, one that failed, an address not played, a
    // picture under a video's name).
    QMediaPlayer *player() const { return m_player; }
    QToolButton *playButton() const { return m_play; }
    QSlider *positionSlider() const { return m_position; }
    QToolButton *fullScreenButton() const { return m_fullScreen; }
    VideoFrameView *picture() const { return m_picture; }
    // The full-screen picture while it is open.
    VideoFrameView *fullScreenPicture() const { return m_fullScreenPicture.data(); }
    const ScrollPassthrough &scrollPassthrough() const { return *m_passthrough; }

    // The picture is never taller than this; unlimited by default.
    void setMaximumPictureHeight(int height);
    void setPictureCornerRadius(qreal radius);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    void setSymbolColor(const QColor &color);

    // Opens the picture full screen in a window of its own.
    void showFullScreen();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Plays the local file at `path`, unless its bytes are a picture.
    void play(const QString &path);
    // Makes the media player, wired to the picture and the controls.
    void makePlayer();
    void updatePlayButton();
    void togglePlayback();
    int pictureHeight(int width) const;

    // Made with the first file to play (play).
    QMediaPlayer *m_player = nullptr;
    // A web video's file while it is fetched and played; null for a local one.
    RemoteVideoFile *m_remote = nullptr;
    // Made with the player.
    QVideoSink *m_sink = nullptr;
    VideoFrameView *m_picture;
    QToolButton *m_play;
    QSlider *m_position;
    QToolButton *m_fullScreen;
    QPointer<VideoFrameView> m_fullScreenPicture;
    ScrollPassthrough *m_passthrough;
    QColor m_symbolColor;
    int m_maxPictureHeight = QWIDGETSIZE_MAX;
};

} // namespace tessaly
