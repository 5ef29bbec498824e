// The copy frame: a click copies the frame's text on a later turn and
// flashes; each click has its own reset; the accessible action copies too.

#include "ItemViewFixture.h"

#include "chrome/FlashReset.h"
#include "items/widgets/CopyableFrame.h"
#include "items/widgets/ItemAccessibility.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class CopyableFrameTest : public test::ItemViewFixture {
protected:
    void makeFrame()
    {
        frame = std::make_unique<CopyableFrame>(*context, [this] {
            ++asked;
            return text;
        });
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        label = new QLabel(QStringLiteral("a line"), content);
        button = new QPushButton(QStringLiteral("own"), content);
        layout->addWidget(label);
        layout->addWidget(button);
        frame->setContent(content);
        frame->resize(300, 120);
        frame->show();
    }

    QString text = QStringLiteral("- [ ] one");
    int asked = 0;
    std::unique_ptr<CopyableFrame> frame;
    QLabel *label = nullptr;
    QPushButton *button = nullptr;
};

TEST_F(CopyableFrameTest, AClickCopiesOnALaterTurnTheTextOfThatMoment)
{
    // A flash long enough that the turn of the event loop that copies
    // cannot also end it, however late that turn runs.
    context->setTimings({1000, 40, 10});
    makeFrame();
    QTest::mouseClick(label, Qt::LeftButton);
    // Nothing yet: the copy runs on a later turn of the event loop.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(pasteboard.forms.isEmpty());
    text = QStringLiteral("- [x] one");
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("- [x] one"));
    EXPECT_TRUE(frame->isCopied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isCopied(); }, 10000));
}

TEST_F(CopyableFrameTest, AButtonInsideTakesItsOwnClickAndNothingIsCopied)
{
    makeFrame();
    QSignalSpy pressed(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(frame->isCopied());
}

TEST_F(CopyableFrameTest, EveryClickCopiesAndStartsItsOwnResetSoTheFirstEndsTheFlash)
{
    // The delay is read at each copy: the first reset waits a second, the
    // second a minute, so which one ends the flash does not hang on how
    // busy the machine is.
    context->setTimings({1000, 40, 10});
    makeFrame();
    QSignalSpy copied(frame.get(), &CopyableFrame::copied);
    QTest::mouseClick(label, Qt::LeftButton);
    QCoreApplication::processEvents();
    context->setTimings({60'000, 40, 10});
    QTest::mouseClick(label, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(copied.count(), 2);
    EXPECT_EQ(frame->findChildren<FlashReset *>().size(), 2);
    // The first reset ends the flash while the second is still waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isCopied(); }, 10'000));
    EXPECT_EQ(frame->findChildren<FlashReset *>().size(), 1);
}

TEST_F(CopyableFrameTest, TheCopyFormatSettingDecidesTheFormsWritten)
{
    struct Case {
        const char *stored;
        bool rich;
    };
    for (const Case &c : {Case{"plain", false}, Case{"markdown", false}, Case{"richText", true},
                          Case{"html", false}}) {
        SCOPED_TRACE(c.stored);
        settings->setString(QStringLiteral("copyFormat"), QString::fromLatin1(c.stored));
        renderSettings->reload();
        pasteboard.forms.clear();
        makeFrame();
        QTest::mouseClick(label, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(pasteboard.text(), text);
        EXPECT_EQ(pasteboard.types().contains(QStringLiteral("text/rtf")), c.rich);
    }
}

TEST_F(CopyableFrameTest, TheAccessibleCopyActionCopiesLikeAClick)
{
    context->setTimings({60'000, 40, 10}); // the flash stands while it is looked at
    makeFrame();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(frame.get());
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(ItemAccessibility::copyAction));
    actions->doAction(ItemAccessibility::copyAction);
    EXPECT_EQ(asked, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(pasteboard.text(), text);
    EXPECT_TRUE(frame->isCopied());
}

} // namespace
