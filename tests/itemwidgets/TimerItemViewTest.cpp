// Timer cards: counting from their first showing on the shared tick, and
// what they show when the text names no countable phases.

#include "ItemViewFixture.h"

#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/OutlineCard.h"
#include "items/widgets/TimerItemView.h"
#include "platform/ManualClock.h"
#include "rendered/RenderSettings.h"
#include "themes/FontCatalog.h"

#include <QAccessible>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class TimerItemViewTest : public test::ItemViewFixture {
protected:
    void SetUp() override
    {
        ItemViewFixture::SetUp();
        context->setClock(&clock);
    }

    std::unique_ptr<TimerItemView> shown(const QString &text, bool loops)
    {
        auto view = std::make_unique<TimerItemView>(*context);
        view->setItem(item(loops ? ItemType::loopingTimer : ItemType::timer, text), loops);
        view->resize(400, view->heightForWidth(400));
        view->show();
        return view;
    }

    // The clock moves and the shared tick fires, as a second passing would.
    void pass(double seconds)
    {
        clock.advance(seconds);
        context->timerTick().tick();
    }

    static QStringList dots(const TimerItemView &view)
    {
        QStringList names;
        for (const ThemeRoles::Role role : view.face().dots)
            names.append(Theme::roleName(Theme::Role(role)));
        return names;
    }

    ManualClock clock;
};

TEST_F(TimerItemViewTest, ACountdownRunsFromItsFirstShowingOnTheSharedTick)
{
    auto view = shown(QStringLiteral("25m work, 5m break"), false);
    ASSERT_TRUE(view->startDate());
    EXPECT_EQ(*view->startDate(), clock.now());
    EXPECT_EQ(view->shownText(), QStringLiteral("25:00 work"));
    EXPECT_EQ(dots(*view), (QStringList{QStringLiteral("timer"), QStringLiteral("tertiary")}));
    EXPECT_EQ(ItemAccessibility::value(view.get()), QStringLiteral("25:00 work"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view.get())->text(QAccessible::Name), QStringLiteral("Timer: 25m work, 5m break"));

    pass(1500);
    EXPECT_EQ(view->shownText(), QStringLiteral("5:00 break"));
    EXPECT_EQ(dots(*view), (QStringList{QStringLiteral("completionSuccess"), QStringLiteral("timer")}));
    pass(300);
    EXPECT_EQ(view->shownText(), QStringLiteral("0:00 break"));
    EXPECT_EQ(dots(*view), (QStringList{QStringLiteral("completionSuccess"), QStringLiteral("completionSuccess")}));
    EXPECT_EQ(ItemAccessibility::value(view.get()), QStringLiteral("Finished"));

    // An edited text keeps the start: the timer is not restarted.
    view->setItem(item(ItemType::timer, QStringLiteral("40m work")), false);
    EXPECT_EQ(view->shownText(), QStringLiteral("10:00 work"));

    // A jump of the clock redraws without waiting for the tick.
    clock.advance(60);
    context->notifyClockMoved();
    EXPECT_EQ(view->shownText(), QStringLiteral("9:00 work"));
}

TEST_F(TimerItemViewTest, ThePhaseDotsFadeToTheirNewColoursOverAFifthOfASecond)
{
    auto view = shown(QStringLiteral("1m work, 1m rest"), false);
    const Theme &theme = context->theme();
    const auto rgba = [](const QList<QColor> &colors) {
        QList<QRgb> values;
        for (const QColor &color : colors)
            values.append(color.rgba());
        return values;
    };
    const QList<QRgb> before = rgba({theme.color(Theme::timer), theme.color(Theme::tertiary)});
    const QList<QRgb> after = rgba({theme.color(Theme::completionSuccess), theme.color(Theme::timer)});
    EXPECT_EQ(rgba(view->dotColors()), before);
    // Ticks within a phase start no fade.
    pass(30);
    EXPECT_FALSE(view->dotFade());

    pass(30);
    QVariantAnimation *fade = view->dotFade();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 200);
    // The fade is driven by hand: the colours start where the last phase
    // left them, pass between, and end at the new phase's.
    fade->setCurrentTime(0);
    EXPECT_EQ(rgba(view->dotColors()), before);
    fade->setCurrentTime(100);
    const QList<QRgb> halfway = rgba(view->dotColors());
    ASSERT_EQ(halfway.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(halfway.at(i), before.at(i));
        EXPECT_NE(halfway.at(i), after.at(i));
    }
    fade->setCurrentTime(200);
    EXPECT_EQ(rgba(view->dotColors()), after);
}

TEST_F(TimerItemViewTest, TimersOnScreenShareOneTick)
{
    auto first = shown(QStringLiteral("5m"), false);
    auto second = shown(QStringLiteral("1m, 1m"), true);
    EXPECT_EQ(context->timerTick().subscribers(), 2);
    EXPECT_TRUE(context->timerTick().isRunning());
    second->hide();
    EXPECT_EQ(context->timerTick().subscribers(), 1);
    first.reset();
    EXPECT_FALSE(context->timerTick().isRunning());

    // A view that was never shown has not started: it shows the full time.
    TimerItemView hidden(*context);
    hidden.setItem(item(ItemType::timer, QStringLiteral("5m")), false);
    pass(30);
    EXPECT_FALSE(hidden.startDate());
    EXPECT_EQ(hidden.shownText(), QStringLiteral("5:00"));
}

TEST_F(TimerItemViewTest, UncountableTextsShowTheInvalidTextOnTheSameCard)
{
    for (const QString &text : {QStringLiteral("abc"), QString(), QStringLiteral("99999999999999999999"),
                                QString(307, QLatin1Char('9')) + QLatin1Char('h')}) {
        SCOPED_TRACE(text.left(30).toStdString());
        auto view = shown(text, true);
        EXPECT_EQ(view->shownText(), QStringLiteral("Invalid duration: ") + text);
        EXPECT_TRUE(view->face().dots.isEmpty());
        EXPECT_FALSE(view->isTicking());
        EXPECT_TRUE(ItemAccessibility::value(view.get()).isEmpty());
        // Drawing it does not fail.
        EXPECT_FALSE(view->grab().isNull());
        EXPECT_GT(view->heightForWidth(200), 0);
    }
}

} // namespace

TEST_F(TimerItemViewTest, DotsAndNamesStayInsideTheCardAtAnyWidth)
{
    struct Case {
        const char *text;
        int width;
        bool wraps;
    };
    const Case cases[] = {
        {"25m work, 5m break", 380, false},
        {"25m deep focus on the quarterly report, 5m stretch and water", 240, true},
        {"25m deep focus on the quarterly report, 5m stretch and water", 1100, false},
        {"5m Supercalifragilisticexpialidocious, 5m b, 5m c", 200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.width));
        auto view = shown(QString::fromUtf8(c.text), false);
        view->resize(c.width, view->heightForWidth(c.width));
        const QRectF content(view->rect().marginsRemoved(OutlineCard::padding()));
        const QList<QRectF> dots = view->dotRects();
        ASSERT_EQ(dots.size(), view->face().dots.size());
        for (const QRectF &dot : dots)
            EXPECT_TRUE(content.contains(dot)) << dot.x() << "," << dot.y();
        const QRectF name = view->phaseNameRect();
        EXPECT_TRUE(content.adjusted(0, -0.5, 0, 0.5).contains(name));
        EXPECT_LT(name.right(), dots.front().left());
        // A name that wraps makes the card taller, never wider.
        EXPECT_EQ(view->height() > view->heightForWidth(4000), c.wraps);
    }
}

TEST_F(TimerItemViewTest, ManyPhasesWrapTheirDotsAndKeepTheName)
{
    // One dot per phase: 40 of them are wider than a 420-pixel card, 120
    // than a 600-pixel one.
    const auto phases = [](int count) {
        QStringList parts{QStringLiteral("1m warm up")};
        for (int i = 1; i < count; ++i)
            parts.append(QStringLiteral("1m p%1").arg(i));
        return parts.join(QStringLiteral(", "));
    };
    const struct {
        int phases;
        int width;
    } cases[] = {{40, 420}, {120, 600}, {40, 260}};
    const QFont nameFont =
        FontCatalog::namedFont(FontCatalog::timerLabelFamily, context->renderSettings().renderedFontSize());
    const qreal nameWidth = QFontMetricsF(nameFont).horizontalAdvance(QStringLiteral("warm up"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.phases) + " phases at " + std::to_string(c.width));
        auto view = shown(phases(c.phases), false);
        view->resize(c.width, view->heightForWidth(c.width));
        ASSERT_EQ(view->shownText(), QStringLiteral("1:00 warm up"));
        const QRectF content(view->rect().marginsRemoved(OutlineCard::padding()));
        // The name keeps its whole width, on one line.
        const QRectF name = view->phaseNameRect();
        EXPECT_GE(name.width(), nameWidth);
        EXPECT_LT(name.height(), 2 * QFontMetricsF(nameFont).height());
        EXPECT_TRUE(content.adjusted(0, -0.5, 0, 0.5).contains(name));
        // Every dot is drawn inside the card, right of the name, none over
        // another.
        const QList<QRectF> dots = view->dotRects();
        ASSERT_EQ(dots.size(), c.phases);
        for (qsizetype i = 0; i < dots.size(); ++i) {
            EXPECT_TRUE(content.contains(dots.at(i))) << i << ": " << dots.at(i).x() << "," << dots.at(i).y();
            EXPECT_GT(dots.at(i).left(), name.right());
            if (i > 0) {
                EXPECT_FALSE(dots.at(i).intersects(dots.at(i - 1))) << i;
            }
        }
        // They wrap onto more rows: the card grows taller.
        EXPECT_GT(dots.last().top(), dots.first().top());
        EXPECT_GT(view->height(), view->heightForWidth(4000));
    }
}
