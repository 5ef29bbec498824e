/*
 * Shows a video in a 16:9 picture with a play button, a position slider and a full-screen button
 * below. A local file goes straight to play(); a web address is fetched into a file first and gets
 * there once that has loaded. play() checks the content and makes the QMediaPlayer on first use,
 * so m_player is null until a file is accepted and the controls test for it. One sink takes the
 * player's frames, and both the picture here and the full-screen one follow it.
 */
#include "MediaVideoPlayer.h"

#include "ScrollPassthrough.h"
#include "VideoFrameView.h"

#include "documents/PreviewStyle.h"
#include "media/MediaContent.h"
#include "media/RemoteVideoFile.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QVideoSink>

namespace tessaly {

namespace {

constexpr int controlsHeight = 24;
constexpr int controlsGap = 6;

} // namespace

MediaVideoPlayer::MediaVideoPlayer(const QUrl &source, QWidget *parent)
    : QWidget(parent), m_picture(new VideoFrameView(this)), m_play(new QToolButton(this)),
      m_position(new QSlider(Qt::Horizontal, this)), m_fullScreen(new QToolButton(this)),
      m_passthrough(new ScrollPassthrough(this))
{
    if (source.isLocalFile()) {
        // This may already make the player and its connections; the child widgets they use exist
        // since the initialiser list.
        play(source.toLocalFile());
    } else if (source.scheme() == QLatin1String("http") || source.scheme() == QLatin1String("https")) {
        // The player is never handed a web address: its own network access
        // would go round the one bounded client. The video is fetched
        // through it into a private file, and that file is played.
        m_remote = new RemoteVideoFile(source, {}, this);
        // Web videos' files share a bound: past it a video waits for the
        // others shown to go.
        m_picture->setMessage(m_remote->isWaitingForRoom()
                                  ? tr("Waiting for room: other web videos fill the space kept for them")
                                  : tr("Loading video…"));
        connect(m_remote, &RemoteVideoFile::started, this, [this] { m_picture->setMessage(tr("Loading video…")); });
        connect(m_remote, &RemoteVideoFile::finished, this, [this] {
            if (m_remote->phase() == RemoteVideoFile::Phase::loaded) {
                // Cleared before play(), which may set a message of its own when it refuses the
                // file.
                m_picture->setMessage({});
                play(m_remote->path());
            } else {
                qWarning("Web video not loaded: %s", qUtf8Printable(m_remote->failure()));
                m_picture->setMessage(tr("The video could not be loaded"));
            }
        });
    } else {
        // An empty address ends up here too, having no scheme.
        m_picture->setMessage(tr("Only files and web addresses are played"));
    }
    m_play->setAutoRaise(true);
    m_play->setAccessibleName(tr("Play"));
    m_play->setToolTip(tr("Play"));
    m_position->setAccessibleName(tr("Position"));
    m_position->setRange(0, 0);
    m_fullScreen->setAutoRaise(true);
    m_fullScreen->setAccessibleName(tr("Full Screen"));
    m_fullScreen->setToolTip(tr("Full Screen"));
    connect(m_play, &QToolButton::clicked, this, &MediaVideoPlayer::togglePlayback);
    connect(m_picture, &VideoFrameView::clicked, this, &MediaVideoPlayer::togglePlayback);
    connect(m_fullScreen, &QToolButton::clicked, this, &MediaVideoPlayer::showFullScreen);
    // sliderMoved comes from the user's dragging only. With valueChanged, each setValue made for
    // the player's progress would seek the player again.
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player)
            m_player->setPosition(value);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_symbolColor = palette().color(QPalette::WindowText);
    updatePlayButton();
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    // A window without a parent, so no parent deletes it.
    delete m_fullScreenPicture;
    // Stopped while the picture, sink and button still exist, as the child objects go only after
    // this body.
    if (m_player)
        m_player->stop();
}

void MediaVideoPlayer::play(const QString &path)
{
    // The player decodes a file's first frame as soon as it has it, at any
    // size and outside the picture reader's limits, and follows a playlist
    // to the web outside our bounded client: it is given a video container
    // only, never a picture or a playlist under a video's name.
    if (const std::optional<QString> why = MediaContent::whyNotPlayed(MediaContent::kindOfFile(path))) {
        // Returning before makePlayer leaves m_player null for a refused file, so the play button
        // and slider do nothing.
        m_picture->setMessage(*why);
        return;
    }
    if (!m_player)
        makePlayer();
    // Sets the source without starting it; playing waits for togglePlayback.
    m_player->setSource(QUrl::fromLocalFile(path));
}

void MediaVideoPlayer::makePlayer()
{
    m_sink = new QVideoSink(this);
    m_picture->follow(*m_sink);
    // The full-screen window can be opened while a web video is still loading; it gets its sink
    // here.
    if (m_fullScreenPicture)
        m_fullScreenPicture->follow(*m_sink);
    m_player = new QMediaPlayer(this);
    // QMediaPlayer is silent without an output and does not own the one it is given, so the player
    // is made its parent.
    m_player->setAudioOutput(new QAudioOutput(m_player));
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaVideoPlayer::updatePlayButton);
    connect(m_player, &QMediaPlayer::errorOccurred, m_picture,
            [this](QMediaPlayer::Error, const QString &message) { m_picture->setMessage(message); });
    // The slider counts in int and the player in 64-bit milliseconds; the cap is reached after
    // about 24.8 days.
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { m_position->setRange(0, int(qMin<qint64>(duration, INT_MAX))); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        // While the user holds the handle, progress must not pull it away.
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(position, INT_MAX)));
    });
}

void MediaVideoPlayer::togglePlayback()
{
    if (!m_player)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void MediaVideoPlayer::showFullScreen()
{
    if (!m_fullScreenPicture) {
        m_fullScreenPicture = new VideoFrameView;
        if (m_sink)
            m_fullScreenPicture->follow(*m_sink);
        m_fullScreenPicture->setAttribute(Qt::WA_DeleteOnClose);
        m_fullScreenPicture->setWindowTitle(tr("Video"));
        connect(m_fullScreenPicture, &VideoFrameView::clicked, this, &MediaVideoPlayer::togglePlayback);
    }
    m_fullScreenPicture->showFullScreen();
    m_fullScreenPicture->activateWindow();
}

void MediaVideoPlayer::setMaximumPictureHeight(int height)
{
    m_maxPictureHeight = qMax(1, height);
    // heightForWidth depends on the limit, so the layout has to ask for it again.
    updateGeometry();
}

void MediaVideoPlayer::setPictureCornerRadius(qreal radius) { m_picture->setCornerRadius(radius); }

// A width of 800 gives 450, or 300 under a maximum of 300; resizeEvent then makes the picture 533
// wide and starts it at (800 - 533) / 2 = 133.
int MediaVideoPlayer::pictureHeight(int width) const { return qMin(qRound(width * 9.0 / 16.0), m_maxPictureHeight); }

// For a width of 400 this is 225 + 6 + 24 = 255.
int MediaVideoPlayer::heightForWidth(int width) const { return pictureHeight(width) + controlsGap + controlsHeight; }

QSize MediaVideoPlayer::sizeHint() const { return {400, heightForWidth(400)}; }

void MediaVideoPlayer::setSymbolColor(const QColor &color)
{
    m_symbolColor = color;
    updatePlayButton();
}

void MediaVideoPlayer::updatePlayButton()
{
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString text = playing ? tr("Pause") : tr("Play");
    m_play->setAccessibleName(text);
    m_play->setToolTip(text);
    m_play->setIcon(QIcon(QPixmap::fromImage(
        PreviewStyle::symbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), m_symbolColor, 14))));
    // Drawn again here because setSymbolColor relies on this method for both icons.
    m_fullScreen->setIcon(QIcon(QPixmap::fromImage(
        PreviewStyle::symbol(QStringLiteral("arrow.up.left.and.arrow.down.right"), m_symbolColor, 14))));
}

void MediaVideoPlayer::resizeEvent(QResizeEvent *)
{
    const int picture = pictureHeight(width());
    // A picture held down by the maximum height keeps 16:9, centred.
    const int pictureWidth = qMin(width(), qRound(picture * 16.0 / 9.0));
    m_picture->setGeometry((width() - pictureWidth) / 2, 0, pictureWidth, picture);
    const int y = picture + controlsGap;
    m_play->setGeometry(0, y, controlsHeight, controlsHeight);
    const int sliderX = controlsHeight + controlsGap;
    // The same 30 pixels are left free on both sides: at a width of 400 the slider runs from 30 to
    // 370 and the full-screen button starts at 376. Below 60 the width would turn negative, hence
    // the 0.
    m_position->setGeometry(sliderX, y, qMax(0, width() - 2 * sliderX), controlsHeight);
    m_fullScreen->setGeometry(width() - controlsHeight, y, controlsHeight, controlsHeight);
}

} // namespace tessaly

#include "moc_MediaVideoPlayer.cpp"
