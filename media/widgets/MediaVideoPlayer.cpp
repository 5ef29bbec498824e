#include "MediaVideoPlayer.h"

#include "documents/PreviewStyle.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>
#include <QVideoWidget>

namespace tessaly {

namespace {

constexpr int controlsHeight = 24;
constexpr int controlsGap = 6;

} // namespace

MediaVideoPlayer::MediaVideoPlayer(const QUrl &source, QWidget *parent)
    : QWidget(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_video(new QVideoWidget(this)), m_play(new QToolButton(this)), m_position(new QSlider(Qt::Horizontal, this))
{
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);
    m_player->setSource(source);
    m_play->setAutoRaise(true);
    m_play->setAccessibleName(tr("Play"));
    m_play->setToolTip(tr("Play"));
    m_position->setAccessibleName(tr("Position"));
    m_position->setRange(0, 0);
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaVideoPlayer::updatePlayButton);
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 duration) { m_position->setRange(0, int(qMin<qint64>(duration, INT_MAX))); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(position, INT_MAX)));
    });
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int value) { m_player->setPosition(value); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_symbolColor = palette().color(QPalette::WindowText);
    updatePlayButton();
}

MediaVideoPlayer::~MediaVideoPlayer() { m_player->stop(); }

int MediaVideoPlayer::heightForWidth(int width) const
{
    return qRound(width * 9.0 / 16.0) + controlsGap + controlsHeight;
}

QSize MediaVideoPlayer::sizeHint() const { return {400, heightForWidth(400)}; }

void MediaVideoPlayer::setSymbolColor(const QColor &color)
{
    m_symbolColor = color;
    updatePlayButton();
}

void MediaVideoPlayer::updatePlayButton()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    const QString text = playing ? tr("Pause") : tr("Play");
    m_play->setAccessibleName(text);
    m_play->setToolTip(text);
    m_play->setIcon(QIcon(QPixmap::fromImage(
        PreviewStyle::symbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), m_symbolColor, 14))));
}

void MediaVideoPlayer::resizeEvent(QResizeEvent *)
{
    const int pictureHeight = qRound(width() * 9.0 / 16.0);
    m_video->setGeometry(0, 0, width(), pictureHeight);
    const int y = pictureHeight + controlsGap;
    m_play->setGeometry(0, y, controlsHeight, controlsHeight);
    m_position->setGeometry(controlsHeight + controlsGap, y, width() - controlsHeight - controlsGap, controlsHeight);
}

} // namespace tessaly
