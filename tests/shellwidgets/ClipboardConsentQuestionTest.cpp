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
    return ClipboardConsentQuestion::ask(&window, QStringLiteral("create"), QStringLiteral("Plan"), true);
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
        ClipboardConsentQuestion::make(&window, QStringLiteral("add-text"), QStringLiteral("<b>Diary</b>"), true));
    // It names the action and the note, as plain text.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box->text().contains(QStringLiteral("\u201c\u2068add-text\u2069\u201d"))) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("\u201c\u2068<b>Diary</b>\u2069\u201d"))) << box->text().toStdString();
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
        {"Plan\u034f", "\u201c\u2068Plan\\u034f\u2069\u201d"},
        {"Cafe\u0301", "\u201c\u2068Cafe\\u0301\u2069\u201d"},
        {"Diary\ninto another line", "\u201c\u2068Diary\\ninto another line\u2069\u201d"},
        {"Caf\u00e9", "\u201c\u2068Caf\u00e9\u2069\u201d"},
        {"My\u00a0note", "\u201c\u2068My\\xa0note\u2069\u201d"},
        {"B\u0430nk", "\u201c\u2068B\u0430nk\u2069\u201d (mixes Latin and Cyrillic letters; looks like other letters)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        std::unique_ptr<QMessageBox> box(
            ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), QString::fromUtf8(c.note), false));
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(c.named))) << box->text().toStdString();
    }
}

// A text that holds the quotation marks the sentence puts around it cannot
// close its quotation and move the sentence's words: these two requests,
// one text read from the clipboard into another note, read apart.
TEST(ClipboardConsentQuestionTest, QuotationMarksInATextCannotRewriteTheSentence)
{
    const QString note = QStringLiteral("Diary");
    const QString action = QStringLiteral("add-text");
    const QString joint = QStringLiteral("\u201d into the note \u201c");
    std::unique_ptr<QMessageBox> asked(ClipboardConsentQuestion::make(nullptr, action + joint + note, QStringLiteral("Bank"), false));
    std::unique_ptr<QMessageBox> other(ClipboardConsentQuestion::make(nullptr, action, note + joint + QStringLiteral("Bank"), false));
    EXPECT_NE(asked->text(), other->text());
    for (QMessageBox *box : {asked.get(), other.get()}) {
        // The sentence's own marks alone: two around each text.
        EXPECT_EQ(box->text().count(QStringLiteral("\u201c")), 2) << box->text().toStdString();
        EXPECT_EQ(box->text().count(QStringLiteral("\u201d")), 2) << box->text().toStdString();
    }
}

// It speaks of an answer only to a request that gets one, and says what
// the answer holds: the note's title and uuid, not the text.
TEST(ClipboardConsentQuestionTest, PromisesNoAnswerTheRequestDoesNotGet)
{
    std::unique_ptr<QMessageBox> answered(
        ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), QStringLiteral("Diary"), true));
    EXPECT_EQ(answered->informativeText(), QStringLiteral("Whatever you copied last goes into the note, and the "
                                                          "program gets an answer naming the note: its title and uuid."));
    std::unique_ptr<QMessageBox> unanswered(
        ClipboardConsentQuestion::make(nullptr, QStringLiteral("add-text"), QStringLiteral("Diary"), false));
    EXPECT_EQ(unanswered->informativeText(), QStringLiteral("Whatever you copied last goes into the note."));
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
    EXPECT_FALSE(ClipboardConsentQuestion::ask(nullptr, QStringLiteral("create"), QStringLiteral("Plan"), true));
}

} // namespace
