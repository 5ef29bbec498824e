// The guard that keeps a press not meant for a question from answering it.

#include "chrome/PressGuard.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace tessaly;

namespace {

using namespace std::chrono_literals;

TEST(PressGuardTest, APressBeforeTheQuestionOrInItsFirstMomentDoesNotAnswerIt)
{
    // Far longer than any test runs: the question never settles.
    constexpr std::chrono::milliseconds never = 24h;
    using Step = std::function<void(QPushButton &)>;
    const auto click = [](QPushButton &button) { QTest::mouseClick(&button, Qt::LeftButton); };
    // As the window system sends one: the second press comes again as a
    // double-click.
    const auto doubleClick = [](QPushButton &button) {
        QTest::mousePress(&button, Qt::LeftButton);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QTest::mousePress(&button, Qt::LeftButton);
        QTest::mouseDClick(&button, Qt::LeftButton);
        QTest::mouseRelease(&button, Qt::LeftButton);
    };
    const struct {
        const char *name;
        std::chrono::milliseconds quiet;
        Step beforeShown;
        Step shown;
        bool answered;
    } cases[] = {
        {"a click in the first moment", never, {}, click, false},
        {"a double-click in the first moment", never, {}, doubleClick, false},
        {"Space on the focused button in the first moment", never, {},
         [](QPushButton &button) {
             button.setFocus();
             QTest::keyClick(&button, Qt::Key_Space);
         },
         false},
        // Queued as it shows, as a click the window system had while the
        // question painted: handled only after the paint, it is still in
        // the first moment.
        {"a click queued as it showed", 0ms,
         [](QPushButton &button) {
             const QPointF centre = QRectF(button.rect()).center();
             for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                 QCoreApplication::postEvent(&button, new QMouseEvent(type, centre, button.mapToGlobal(centre),
                                                                      Qt::LeftButton, type == QEvent::MouseButtonPress
                                                                          ? Qt::LeftButton : Qt::NoButton,
                                                                      Qt::NoModifier));
             }
         },
         {}, false},
        {"a press that began before it showed", 0ms,
         [](QPushButton &button) {
             const QPointF centre = QRectF(button.rect()).center();
             QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&button, &press);
         },
         [](QPushButton &button) { QTest::mouseRelease(&button, Qt::LeftButton); }, false},
        // Once it settled, a click is a click.
        {"a click once it settled", 0ms, {}, click, true},
        {"a double-click once it settled", 0ms, {}, doubleClick, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog question;
        auto *button = new QPushButton(QStringLiteral("Allow"), &question);
        (new QVBoxLayout(&question))->addWidget(button);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        auto *guard = new PressGuard(&question, c.quiet);
        if (c.beforeShown)
            c.beforeShown(*button);
        question.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
        if (c.quiet == 0ms) {
            ASSERT_TRUE(QTest::qWaitFor([guard] { return guard->isSettled(); }));
        }
        if (c.shown)
            c.shown(*button);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicks > 0, c.answered);
    }
}

// The quiet time runs from when the question is on the screen, not from
// when it was first asked to paint or painted: Qt asks as it shows the
// window, before the window manager maps it. A question made ready but
// kept off the screen never settles; shown on the screen, it does.
TEST(PressGuardTest, TheQuietTimeStartsOnlyOnceTheQuestionIsOnTheScreen)
{
    const struct {
        const char *name;
        std::function<void(QDialog &)> offScreen;
    } cases[] = {
        {"shown, but not on the screen",
         [](QDialog &question) {
             question.setAttribute(Qt::WA_DontShowOnScreen);
             question.show();
         }},
        {"painted into a picture", [](QDialog &question) { question.grab(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog question;
        (new QVBoxLayout(&question))->addWidget(new QPushButton(QStringLiteral("Allow")));
        auto *guard = new PressGuard(&question, 0ms);
        c.offScreen(question);
        // What the guard queued on a paint or an update is handled here.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(guard->isSettled());

        question.hide();
        question.setAttribute(Qt::WA_DontShowOnScreen, false);
        question.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));
        EXPECT_TRUE(QTest::qWaitFor([guard] { return guard->isSettled(); }));
    }

    // A guard made for a question on the screen already, whose expose has
    // passed, starts its quiet time at once.
    QDialog shown;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    auto *late = new PressGuard(&shown, 0ms);
    EXPECT_TRUE(QTest::qWaitFor([late] { return late->isSettled(); }));
}

} // namespace
