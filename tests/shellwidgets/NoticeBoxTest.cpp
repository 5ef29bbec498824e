#include "shell/widgets/NoticeBox.h"

#include "chrome/DrawnTextLabel.h"
#include "platform/NextStartNotice.h"
#include "platform/Settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTextEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "ColourEmojiFont.h"
#include "PixelSearch.h"

#include <memory>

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

// The notice draws the title it names as the editor draws it: its emoji
// whole and in colour, its marks whole, the sentence wrapped within the
// box and shown whole; the text in its details box has its emoji in colour
// too. The test brings the colour emoji font.
TEST(NoticeBoxTest, DrawsTheNamedTitleAndTheTextAsTheEditorDoes)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const QString message = QStringLiteral(
        "The text for the note \u201C\u1EAAu \u2764\uFE0F \U0001F3F3\uFE0F\u200D\U0001F308\u201D was not added: "
        "the database was busy for longer than the program waits for it.");
    std::unique_ptr<QMessageBox> box(NoticeBox::make(nullptr, QStringLiteral("Text Not Added"), message,
                                                     QStringLiteral("- milk \u263A\uFE0F")));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_EQ(box->text(), message);
    auto *label = box->findChild<DrawnTextLabel *>(QStringLiteral("drawnMessageText"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), message);
    // All of it within the box, as tall as its wrapped lines.
    EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box.get(), QPoint()), label->size())));
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->heightForWidth(label->width()), 2 * label->fontMetrics().height());
    EXPECT_GT(test::colouredPixels(label->grab().toImage()), 100);
    auto *details = box->findChild<QTextEdit *>();
    ASSERT_NE(details, nullptr);
    EXPECT_GT(test::colouredPixels(details->viewport()->grab().toImage()), 20);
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

    kept.keep({QStringLiteral("Text Not Added"), QStringLiteral("The text was dropped."), QStringLiteral("- milk")});
    QPointer<QMessageBox> box = NoticeBox::showKept(&window, kept);
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->findChild<QTextEdit *>());
    EXPECT_EQ(box->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("- milk"));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Text Not Added"));
    EXPECT_EQ(box->text(), QStringLiteral("The text was dropped."));
    EXPECT_EQ(NoticeBox::showKept(&window, kept), nullptr);
    box->close();
    EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }));
}

QAbstractButton *noticeButton(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *candidate : box.buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// A text the user may want back (one that could not be stored) shows apart
// from the message, open from the start, as it is, to select, but with its
// direction controls written out, so that it cannot reorder itself; "Copy
// Text" copies all of it as it is, however long: the box shows only its
// start.
TEST(NoticeBoxTest, ShowsTheTextToSelectAndCopiesAllOfIt)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString longText = QString(NoticeBox::shownTextLength - 1, QLatin1Char('x')) + QStringLiteral("\U0001F600 end");
    const struct {
        const char *why;
        QString text;
        QString shown;
    } cases[] = {
        {"a short text, its direction controls written out", QStringLiteral("- milk\u202e evil\n\u2067eggs \u201d"),
         QStringLiteral("- milk\\u202e evil\n\\u2067eggs \u201d")},
        {"a long text, never cut inside a character", longText,
         QString(NoticeBox::shownTextLength - 1, QLatin1Char('x'))
             + QStringLiteral("\n[5 more characters: Copy Text copies them all]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        QPointer<QMessageBox> box =
            NoticeBox::show(&window, {QStringLiteral("Text Not Added"), QStringLiteral("Not added."), c.text});
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Not added."));
        const QTextEdit *shown = box->findChild<QTextEdit *>();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(QTest::qWaitFor([shown] { return shown->isVisible(); }));
        EXPECT_TRUE(shown->isReadOnly());
        EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(shown->toPlainText() == c.shown) << shown->toPlainText().right(60).toStdString();
        QGuiApplication::clipboard()->clear();
        QAbstractButton *copy = noticeButton(*box, QStringLiteral("Copy Text"));
        ASSERT_TRUE(copy);
        copy->click();
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == c.text);
        EXPECT_TRUE(QTest::qWaitFor([&box] { return box.isNull(); }));
    }
    // A notice with no text has none of this.
    std::unique_ptr<QMessageBox> plain(NoticeBox::make(&window, QStringLiteral("T"), QStringLiteral("m")));
    EXPECT_EQ(plain->findChild<QTextEdit *>(), nullptr);
    EXPECT_EQ(noticeButton(*plain, QStringLiteral("Copy Text")), nullptr);
}

} // namespace
