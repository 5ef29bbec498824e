#include "shell/widgets/ClipboardConsentQuestion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tessaly;

namespace {

// Answers the question that ask() shows, once it is up.
bool askAndAnswer(QWidget &window, const std::function<void(QMessageBox &)> &answer)
{
    QTimer::singleShot(0, &window, [&] {
        auto *box = window.findChild<QMessageBox *>();
        ASSERT_TRUE(box);
        answer(*box);
    });
    return ClipboardConsentQuestion::ask(&window, QStringLiteral("create"), QStringLiteral("Plan"));
}

QAbstractButton *button(QMessageBox &box, const QString &text)
{
    for (QAbstractButton *candidate : box.buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

TEST(ClipboardConsentQuestionTest, AsksOverTheWindowWithDontAllowAsTheDefault)
{
    QWidget window;
    window.show();
    std::unique_ptr<QMessageBox> box(
        ClipboardConsentQuestion::make(&window, QStringLiteral("add-text"), QStringLiteral("<b>Diary</b>")));
    // It names the action and the note, as plain text.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().contains(QStringLiteral("\u201cadd-text\u201d"))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("\u201c<b>Diary</b>\u201d"))) << box->text().toStdString();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->parentWidget(), &window);
    ASSERT_TRUE(button(*box, QStringLiteral("Allow")));
    ASSERT_TRUE(button(*box, QStringLiteral("Don't Allow")));
    EXPECT_EQ(box->defaultButton(), button(*box, QStringLiteral("Don't Allow")));
    EXPECT_EQ(box->escapeButton(), button(*box, QStringLiteral("Don't Allow")));
}

// The note is named as the link question names it: on one line, with what
// a title shows nothing of written out, so that it passes for no other.
TEST(ClipboardConsentQuestionTest, NamesTheNoteWithItsHiddenCharactersEscaped)
{
    const struct {
        const char *note;
        const char *named;
    } cases[] = {
        {"Plan\u034f", "\u201cPlan\\u034f\u201d"},
        {"Cafe\u0301", "\u201cCafe\\u0301\u201d"},
        {"Diary\ninto another line", "\u201cDiary\\ninto another line\u201d"},
        {"Caf\u00e9", "\u201cCaf\u00e9\u201d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        std::unique_ptr<QMessageBox> box(
            ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), QString::fromUtf8(c.note)));
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(c.named))) << box->text().toStdString();
    }
}

TEST(ClipboardConsentQuestionTest, OnlyAllowAllows)
{
    QWidget window;
    window.show();
    EXPECT_TRUE(askAndAnswer(window, [](QMessageBox &box) { button(box, QStringLiteral("Allow"))->click(); }));
    EXPECT_FALSE(askAndAnswer(window, [](QMessageBox &box) { button(box, QStringLiteral("Don't Allow"))->click(); }));
    // Return takes the default, Escape the refusal.
    EXPECT_FALSE(askAndAnswer(window, [](QMessageBox &box) { box.defaultButton()->click(); }));
    EXPECT_FALSE(askAndAnswer(window, [](QMessageBox &box) { box.reject(); }));
    // Each question is a new one: nothing is remembered.
    EXPECT_TRUE(askAndAnswer(window, [](QMessageBox &box) { button(box, QStringLiteral("Allow"))->click(); }));
    EXPECT_EQ(window.findChildren<QMessageBox *>().size(), 0);
}

TEST(ClipboardConsentQuestionTest, WithoutAWindowNobodyIsAsked)
{
    EXPECT_FALSE(ClipboardConsentQuestion::ask(nullptr, QStringLiteral("create"), QStringLiteral("Plan")));
}

} // namespace
