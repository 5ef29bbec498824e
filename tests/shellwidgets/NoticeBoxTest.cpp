#include "shell/widgets/NoticeBox.h"

#include "platform/NextStartNotice.h"
#include "platform/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// A notice tells and holds nothing up: over the window but not modal, not
// taking the focus from what the user types into, its text shown as
// written, gone with its OK.
TEST(NoticeBoxTest, TellsWithoutHoldingAnythingUp)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<QMessageBox> box =
        NoticeBox::show(&window, QStringLiteral("Text Not Added"), QStringLiteral("<b>Plan</b> was not added"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Text Not Added"));
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(box->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Plan</b> was not added"));
    ASSERT_EQ(box->buttons().size(), 1);
    box->buttons().first()->click();
    EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }));

    // Without a window it shows on its own.
    QPointer<QMessageBox> alone = NoticeBox::show(nullptr, QStringLiteral("Text Not Added"), QStringLiteral("x"));
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->isVisible());
    alone->close();
    EXPECT_TRUE(QTest::qWaitFor([&alone] { return alone.isNull(); }));
}

// What the last process kept to tell is shown by the next, once, as any
// notice.
TEST(NoticeBoxTest, ShowsTheNoticeKeptForThisStartOnce)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    NextStartNotice kept(settings);
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(NoticeBox::showKept(&window, kept), nullptr);

    kept.keep({QStringLiteral("Text Not Added"), QStringLiteral("The text was dropped.")});
    QPointer<QMessageBox> box = NoticeBox::showKept(&window, kept);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Text Not Added"));
    EXPECT_EQ(box->text(), QStringLiteral("The text was dropped."));
    EXPECT_EQ(NoticeBox::showKept(&window, kept), nullptr);
    box->close();
    EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }));
}

} // namespace
