// Named block cards: the header and accent, and the item views kept by line.

#include "ItemViewFixture.h"

#include "items/widgets/CalloutCard.h"
#include "items/widgets/KeyedViewList.h"
#include "items/widgets/NamedBlockView.h"
#include "items/widgets/PlainTextItemView.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "ColourEmojiFont.h"
#include "Contrast.h"
#include "PixelSearch.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class NamedBlockViewTest : public test::ItemViewFixture {
protected:
    NamedBlockView::ItemViewMaker maker()
    {
        return [this](const NoteItem &item, QWidget *existing, QWidget *parent) -> QWidget * {
            auto *view = qobject_cast<PlainTextItemView *>(existing);
            if (!view)
                view = new PlainTextItemView(*context, parent);
            view->setItem(item);
            ++made;
            return view;
        };
    }
    int made = 0;
};

TEST_F(NamedBlockViewTest, TheCardIsHeadedByItsNameInTheFirstItemsAccent)
{
    NamedBlockView view(*context);
    view.setBlock(QStringLiteral("Morning routine"),
                  {item(ItemType::numbered, QStringLiteral("wake"), 4), item(ItemType::task, QStringLiteral("run"), 5)},
                  maker());
    EXPECT_EQ(view.header()->text(), QStringLiteral("MORNING ROUTINE"));
    EXPECT_EQ(view.accentRole(), ThemeRoles::bullet);
    EXPECT_EQ(view.header()->palette().color(QPalette::WindowText), context->theme().color(Theme::bullet));
    EXPECT_EQ(view.rows().keys(), (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
    QWidget *first = view.rows().find(QStringLiteral("4"));

    // An edited item keeps its view; the first item alone decides the accent.
    view.setBlock(QStringLiteral("Morning routine"),
                  {item(ItemType::quotation, QStringLiteral("wake up"), 4), item(ItemType::task, QStringLiteral("run"), 5)},
                  maker());
    EXPECT_EQ(view.rows().find(QStringLiteral("4")), first);
    EXPECT_EQ(view.accentRole(), ThemeRoles::tertiary);
    EXPECT_EQ(made, 4);

    view.setBlock(QStringLiteral("Empty"), {}, maker());
    EXPECT_EQ(view.accentRole(), ThemeRoles::tertiary);
    EXPECT_EQ(view.rows().count(), 0);
    EXPECT_EQ(view.header()->text(), QStringLiteral("EMPTY"));
    EXPECT_FALSE(view.grab().isNull());
}

// A block's name is the note's text: its header draws it as the pane's
// rows do, a heart and a keycap in colour, not in a text font's black.
TEST_F(NamedBlockViewTest, TheHeaderDrawsEmojiInColour)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    NamedBlockView view(*context);
    view.setBlock(QStringLiteral("Packing \u2764\uFE0F 1\uFE0F\u20E3"), {}, maker());
    view.resize(300, view.sizeHint().height());
    EXPECT_GT(test::colouredPixels(view.header()->grab().toImage()), 20);
}

// Both card kinds draw the accent bar three pixels wide down the whole
// leading edge: its columns all in the bar's colour, square where it meets
// the card at the top, and the card's tint beside it. (The bar was once
// drawn as two overlapping shapes whose overlap came out as a hole, one
// and a half pixels wide.)
TEST_F(NamedBlockViewTest, TheAccentBarIsThreePixelsWideOnBothCardKinds)
{
    const QColor accent(200, 60, 20);
    CalloutCard callout;
    callout.setAccent(accent, false);
    NamedBlockView named(*context);
    named.setBlock(QStringLiteral("Steps"), {item(ItemType::task, QStringLiteral("one"), 1)}, maker());
    const QColor namedAccent = context->theme().color(named.accentRole());
    const struct {
        const char *name;
        QWidget *card;
        QColor tint;
        QColor bar;
    } cases[] = {
        {"callout", &callout, callout.tint(), accent},
        {"named block", &named, QColor::fromRgbF(namedAccent.redF(), namedAccent.greenF(), namedAccent.blueF(), 0.05f),
         QColor::fromRgbF(namedAccent.redF(), namedAccent.greenF(), namedAccent.blueF(), 0.4f)},
    };
    const auto near = [](const QColor &drawn, const QColor &expected) {
        return std::abs(drawn.red() - expected.red()) <= 2 && std::abs(drawn.green() - expected.green()) <= 2
            && std::abs(drawn.blue() - expected.blue()) <= 2;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.card->resize(240, 60);
        QImage image(c.card->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            c.card->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        const QColor card = test::over(c.tint, Qt::white);
        const QColor bar = test::over(c.bar, card);
        const int middle = image.height() / 2;
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(near(image.pixelColor(x, middle), bar)) << x << " " << image.pixelColor(x, middle).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(3, middle), card)) << image.pixelColor(3, middle).name().toStdString();
        // Square at its trailing corners, rounded at its leading ones.
        EXPECT_TRUE(near(image.pixelColor(2, 0), bar));
        EXPECT_TRUE(near(image.pixelColor(2, image.height() - 1), bar));
        EXPECT_FALSE(near(image.pixelColor(0, 0), bar));
    }
}

} // namespace
