/*
 * Shows a note's video through one child widget at a time: a player, a placeholder or a failure
 * label. A changed reference, remote media setting or vault leads to rebuild(), which works out
 * the fitting child and replaces the present one only when the answer differs. Hovering over a
 * player brings in a caption above it; its height counts in both heightForWidth() and
 * resizeEvent(), which must add up the same parts.
 */
#include "VideoItemView.h"

#include "HoverCaption.h"
#include "ItemViewContext.h"
#include "MediaFailureLabel.h"
#include "RemoteMediaPlaceholder.h"

#include "media/widgets/MediaVideoPlayer.h"
#include "rendered/RenderSettings.h"
#include "themes/TextStyles.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tessaly {

namespace {

constexpr int videoPadding = 4;        // above and below whatever is shown
constexpr int maximumPictureHeight = 400;
constexpr qreal pictureCornerRadius = 4;

} // namespace

VideoItemView::VideoItemView(ItemViewContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_caption(new HoverCaption(this, [] { return TextStyles::font(TextStyles::TextStyle::caption2); }))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A web video switches between the placeholder and the player when
    // remote media are allowed or forbidden; a new vault may hold the file.
    connect(&m_context.renderSettings(), &RenderSettings::allowRemoteMediaChanged, this, &VideoItemView::rebuild);
    connect(&m_context, &ItemViewContext::vaultURLChanged, this, &VideoItemView::rebuild);
    // rebuild() colours only a player it has just made, so an existing one is recoloured here. The
    // caption needs just the repaint, as paintEvent() reads the theme each time.
    connect(&m_context, &ItemViewContext::themeChanged, this, [this] {
        if (m_player)
            m_player->setSymbolColor(m_context.theme().color(Theme::secondary));
        update();
    });
}

void VideoItemView::setVideo(const QString &reference, const NoteItem &item)
{
    m_item = item;
    // The item is stored before this test, so an edited item with the same reference is kept
    // without disturbing playback. m_hasVideo lets a first, empty reference through, which would
    // otherwise equal the initial m_reference.
    if (m_hasVideo && reference == m_reference)
        return;
    m_hasVideo = true;
    m_reference = reference;
    rebuild();
}

// The pointers must return to null, since shown() and caption() test them to learn what exists.
void VideoItemView::clear()
{
    delete m_player;
    delete m_placeholder;
    delete m_failure;
    m_player = nullptr;
    m_placeholder = nullptr;
    m_failure = nullptr;
}

void VideoItemView::rebuild()
{
    if (!m_hasVideo)
        return;
    const bool allowRemote = m_context.renderSettings().allowRemoteMedia();
    const bool web = MediaItemPresentation::isWebAddress(m_reference);
    const std::optional<QUrl> url =
        web && !allowRemote ? std::nullopt : MediaItemPresentation::videoURL(m_reference, m_context.vaultURL());
    // The comparison below also asks shown(), because the initial members could match an empty
    // reference that fails, and then no child would ever be made.
    const MediaItemPresentation::Video shows = MediaItemPresentation::video(m_reference, allowRemote, url);
    // A player that exists keeps playing what it was made with.
    if (shows == m_shows && url == m_url && m_reference == m_shownReference && shown())
        return;
    clear();
    m_shownReference = m_reference;
    m_shows = shows;
    m_url = url;
    switch (shows) {
    case MediaItemPresentation::Video::placeholder:
        m_placeholder = new RemoteMediaPlaceholder(m_context, m_reference, this);
        break;
    case MediaItemPresentation::Video::failure:
        m_failure = new MediaFailureLabel(m_context, QStringLiteral("film.fill"), QStringLiteral("Failed to load video"),
                                          this);
        break;
    case MediaItemPresentation::Video::player:
        m_player = new MediaVideoPlayer(*url, this);
        m_player->setMaximumPictureHeight(maximumPictureHeight);
        m_player->setPictureCornerRadius(pictureCornerRadius);
        m_player->setSymbolColor(m_context.theme().color(Theme::secondary));
        break;
    }
    // caption() depends on m_player, so this has to follow the switch.
    m_caption->setText(caption());
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    shown()->show();
    updateGeometry();
    // If the size stays the same, no resize event arrives, so the new child is placed by a direct
    // call. The handler ignores its argument.
    resizeEvent(nullptr);
}

QWidget *VideoItemView::shown() const
{
    if (m_player)
        return m_player;
    if (m_placeholder)
        return m_placeholder;
    return m_failure;
}

std::optional<QString> VideoItemView::caption() const
{
    return m_player ? MediaItemPresentation::caption(m_reference) : std::nullopt;
}

bool VideoItemView::isHovered() const { return m_caption->isHovered(); }

bool VideoItemView::showsCaption() const { return m_caption->isShown(); }

// With a caption height of 16 and a child 225 high, the result is 4 + 16 + 225 + 4 = 249.
int VideoItemView::heightForWidth(int width) const
{
    QWidget *child = shown();
    if (!child)
        return 2 * videoPadding;
    const int childHeight = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    return videoPadding + m_caption->height() + childHeight + videoPadding;
}

QSize VideoItemView::sizeHint() const
{
    const int width = this->width() > 1 ? this->width() : 400;
    return QSize(width, heightForWidth(width));
}

QSize VideoItemView::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

void VideoItemView::resizeEvent(QResizeEvent *)
{
    if (QWidget *child = shown()) {
        const int top = videoPadding + m_caption->height();
        // Inverse of heightForWidth(): at height 249 with a 16 high caption, the child starts at
        // 20 and gets 225. Too little room gives height 0, not a negative one.
        child->setGeometry(0, top, width(), std::max(0, height() - top - videoPadding));
    }
}

void VideoItemView::setHovered(bool hovered)
{
    if (!m_caption->setHovered(hovered))
        return;
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

void VideoItemView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_player)
        setHovered(true);
}

void VideoItemView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // Not tied to m_player as entering is: the player may have been replaced while the pointer was
    // over it.
    setHovered(false);
}

// Accepting press and release keeps clicks from passing on to the parent widget.
void VideoItemView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void VideoItemView::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void VideoItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_caption->paint(painter, m_context.theme().color(Theme::secondary), videoPadding);
}

} // namespace tessaly

#include "moc_VideoItemView.cpp"
