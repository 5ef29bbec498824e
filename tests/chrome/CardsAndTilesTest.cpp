#include "chrome/CaptureTypeButton.h"
#include "chrome/CopyFlash.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "themes/Theme.h"

#include "ColourEmojiFont.h"
#include "Contrast.h"
#include "PixelSearch.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// The share of `colour` in a pixel painted over white.
double shareOver(QColor pixel, QColor colour)
{
    // Over white, a channel that the colour has at 0 falls by its share.
    if (colour.red() == 0)
        return 1.0 - pixel.redF();
    return 1.0 - pixel.blueF();
}

QImage paintedOverWhite(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(TintedCard, OpacityByState)
{
    struct Case {
        bool active, hovered;
        double opacity;
    };
    for (const Case &c : {Case{true, false, 1.0}, Case{true, true, 1.0}, Case{false, true, 0.8},
                          Case{false, false, 0.4}})
        EXPECT_EQ(TintedCard::restingOpacity(c.active, c.hovered), c.opacity) << c.active << c.hovered;
}

TEST(TintedCard, ExactSizeHoverTrackingAndActiveAtOnce)
{
    QWidget window;
    auto *card = new TintedCard(QSize(28, 24), &window);
    window.show();
    EXPECT_EQ(card->size(), QSize(28, 24));
    EXPECT_EQ(card->contentOpacity(), 0.4);

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->isHovered());
    // The hover change fades rather than jumps.
    EXPECT_LT(card->contentOpacity(), 0.8);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->isHovered());

    card->setActive(true);
    EXPECT_EQ(card->contentOpacity(), 1.0);
    card->setActive(false);
    EXPECT_EQ(card->contentOpacity(), 0.4);
}

TEST(CaptureTypeButton, FillsAndFramesByState)
{
    const QColor blue(0, 0, 255);
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        QWidget row;
        auto *layout = new QHBoxLayout(&row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *tile = new CaptureTypeButton(blue);
        tile->setActive(active);
        layout->addWidget(tile);
        row.resize(240, 100);
        row.show();
        // As wide as the row, exactly 52 high.
        EXPECT_EQ(tile->size(), QSize(240, 52));
        const QImage image = paintedOverWhite(*tile);
        EXPECT_NEAR(shareOver(image.pixelColor(20, 26), blue), active ? 0.25 : 0.1, 0.01);
        const double edge = shareOver(image.pixelColor(120, 0), blue);
        EXPECT_NEAR(edge, active ? 1.0 : 0.3 + 0.7 * 0.1, 0.06);
    }
}

// A prefix is the user's: an emoji one is drawn whole in colour (a red
// heart), not in a text font's black outline. On a grey tile.
TEST(CaptureTypeButton, DrawsAnEmojiPrefixInColour)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    CaptureTypeButton tile(QColor(128, 128, 128));
    tile.setText(QStringLiteral("\u2764\uFE0F"));
    tile.resize(tile.sizeHint());
    EXPECT_GT(test::colouredPixels(paintedOverWhite(tile)), 20);
}

// A pill drawn over a surface: the pixel in its middle.
QColor pillOver(const QColor &surface, ToolbarPill &pill)
{
    pill.resize(80, 30);
    QImage image(pill.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(surface);
    pill.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(40, 15);
}

// A pill over the rendered pane's background stands out from it as the
// editor's pill does from the editor's background, in every theme.
TEST(ToolbarPill, StandsOutFromAnySurfaceAsTheEditorsDoes)
{
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        const QColor editor = theme.color(Theme::editorBackground);
        const QColor rendered = theme.color(Theme::renderedBackground);
        ToolbarPill editorPill;
        editorPill.setTheme(theme);
        ToolbarPill renderedPill;
        renderedPill.setTheme(theme, rendered);
        const QColor overEditor = pillOver(editor, editorPill);
        const QColor overRendered = pillOver(rendered, renderedPill);
        const int shifts[][2] = {{overEditor.red() - editor.red(), overRendered.red() - rendered.red()},
                                 {overEditor.green() - editor.green(), overRendered.green() - rendered.green()},
                                 {overEditor.blue() - editor.blue(), overRendered.blue() - rendered.blue()}};
        for (const auto &shift : shifts)
            EXPECT_NEAR(shift[1], shift[0], 1) << overRendered.name().toStdString() << " on " << rendered.name().toStdString();
    }
    // The light theme's pill shows: about 14 levels below white.
    ToolbarPill pill;
    const Theme &light = Theme::named(QStringLiteral("system-light"));
    pill.setTheme(light, light.color(Theme::renderedBackground));
    EXPECT_LE(pillOver(light.color(Theme::renderedBackground), pill).red(), 242);
}

// A pill hides what lies under it (its symbols sit on it, never on text
// scrolled beneath) and shows in every theme: its edge stands 3:1 against
// the surface around it, over the editor's background or the rendered
// pane's.
TEST(ToolbarPill, IsAnOpaqueBackingWhoseEdgeShowsInEveryTheme)
{
    for (const Theme &theme : Theme::builtIns()) {
        SCOPED_TRACE(theme.id().toStdString());
        for (const Theme::Role role : {Theme::editorBackground, Theme::renderedBackground}) {
            SCOPED_TRACE(Theme::roleName(role).toStdString());
            const QColor surface = theme.color(role);
            ToolbarPill pill;
            pill.setTheme(theme, surface);
            EXPECT_EQ(pillOver(Qt::black, pill).rgb(), pillOver(Qt::white, pill).rgb());
            const QColor middle = pillOver(surface, pill);
            QImage image(pill.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(surface);
            pill.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            const QColor edge = image.pixelColor(pill.width() / 2, 0);
            EXPECT_GE(test::contrastRatio(edge, surface), 3.0) << edge.name().toStdString();
            // The fill itself stays the faint material it was.
            EXPECT_LT(test::contrastRatio(middle, surface), 1.5);
        }
    }
}

TEST(ToolbarPill, PadsItsRowInACapsule)
{
    ToolbarPill pill;
    auto *label = new QLabel(QStringLiteral("Tool"));
    pill.row()->addWidget(label);
    pill.show();
    pill.adjustSize();
    EXPECT_EQ(label->geometry().left(), ToolbarPill::horizontalPadding);
    EXPECT_EQ(label->geometry().top(), ToolbarPill::verticalPadding);
    EXPECT_EQ(pill.width() - label->geometry().right() - 1, ToolbarPill::horizontalPadding);
    // The capsule: the round ends leave the corners unpainted.
    QImage image(pill.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    pill.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_GT(image.pixelColor(pill.width() / 2, pill.height() / 2).alpha(), 0);
}

TEST(CopyFlash, LiesBehindTheContentAndFollowsItsSize)
{
    QWidget host;
    auto *content = new QLabel(QStringLiteral("Copied"), &host);
    content->setGeometry(0, 0, 80, 20);
    auto *flash = new CopyFlash(&host, Qt::green);
    host.resize(120, 40);
    host.show();
    EXPECT_EQ(flash->geometry(), host.rect());
    host.resize(200, 60);
    EXPECT_EQ(flash->geometry(), QRect(0, 0, 200, 60));
    // Lowest of the host's children, and never hit.
    EXPECT_EQ(host.children().first(), flash);
    EXPECT_EQ(host.childAt(150, 50), nullptr);
    EXPECT_EQ(host.childAt(10, 10), content);

    EXPECT_EQ(flash->fillOpacity(), 0.0);
    flash->setActive(true);
    EXPECT_TRUE(flash->isActive());
    EXPECT_LT(flash->fillOpacity(), CopyFlash::activeOpacity);
}

} // namespace
