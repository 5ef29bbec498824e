// Linked text: who gets a click (the link or the frame behind it), Ctrl to
// copy an address, the continuous underline, measuring, find directives.

#include "ColourEmojiFont.h"
#include "ItemViewFixture.h"
#include "PixelSearch.h"

#include "TessalyCore/PrefixMapping.h"
#include "chrome/AllowQuestion.h"
#include "chrome/DrawnTextLabel.h"
#include "chrome/PressGuard.h"
#include "chrome/QuestionGate.h"
#include "items/CallbackLink.h"
#include "platform/QuestionText.h"
#include "items/widgets/CallbackLinkQuestion.h"
#include "items/widgets/CopyableFrame.h"
#include "items/widgets/LinkifiedTextView.h"
#include "platform/DesktopServices.h"
#include "platform/TextLimit.h"
#include "themes/TextStyles.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tessaly;

namespace {

// Calls back each time a question (a dialog) is shown.
class ShownWatch : public QObject {
public:
    explicit ShownWatch(std::function<void(QWidget *)> shown) : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    ~ShownWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
            m_shown(static_cast<QWidget *>(watched));
        return false;
    }

private:
    std::function<void(QWidget *)> m_shown;
};

class LinkifiedTextViewTest : public test::ItemViewFixture {
protected:
    void SetUp() override
    {
        ItemViewFixture::SetUp();
        DesktopServices::setCurrent(&desktop);
    }
    void TearDown() override { DesktopServices::setCurrent(nullptr); }

    // "read docs here" with "docs here" linked.
    static std::shared_ptr<const AttributedText> linkedText()
    {
        auto text = std::make_shared<AttributedText>();
        text->styled.text = QStringLiteral("read docs here, then rest");
        text->links = {TextLink{5, 9, QUrl(QStringLiteral("https://example.org/docs"))}};
        text->baseFont = TextStyles::font(15);
        text->baseColor = Qt::black;
        return text;
    }

    // The text inside a copy frame, shown.
    void makeFramed()
    {
        frame = std::make_unique<CopyableFrame>(*context, [] { return QStringLiteral("group text"); });
        view = new LinkifiedTextView(*context);
        view->setAttributedText(linkedText());
        frame->setContent(view);
        frame->resize(400, 60);
        frame->show();
    }

    void clickCharacter(LinkifiedTextView *target, int index, Qt::KeyboardModifiers modifiers = {})
    {
        const std::optional<QPointF> centre = target->characterCentre(index);
        ASSERT_TRUE(centre);
        QTest::mouseClick(target, Qt::LeftButton, modifiers, centre->toPoint());
        QCoreApplication::processEvents();
    }

    RecordingDesktopServices desktop;
    std::unique_ptr<CopyableFrame> frame;
    LinkifiedTextView *view = nullptr;
};

TEST_F(LinkifiedTextViewTest, APressOnALinkOpensItAndNothingElseWhileAPressBesideItCopiesTheGroup)
{
    makeFramed();
    clickCharacter(view, 6); // "o" of "docs"
    EXPECT_EQ(desktop.opened(), QList<QUrl>{QUrl(QStringLiteral("https://example.org/docs"))});
    EXPECT_TRUE(pasteboard.forms.isEmpty());
    EXPECT_FALSE(frame->isCopied());

    // The next click, beside the link, copies: no click is swallowed.
    clickCharacter(view, 1); // "e" of "read"
    EXPECT_EQ(pasteboard.text(), QStringLiteral("group text"));
    EXPECT_EQ(desktop.opened().size(), 1);

    // The first and last characters of the link are the link; the ones
    // around it are not.
    for (const auto &[index, isLink] : {std::pair{4, false}, std::pair{5, true}, std::pair{13, true},
                                        std::pair{14, false}}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(view->linkAt(*view->characterCentre(index)).has_value(), isLink);
    }
    // Past the end of the line is no character at all.
    EXPECT_FALSE(view->linkAt(QPointF(view->width() - 1, view->characterCentre(5)->y())));
}

TEST_F(LinkifiedTextViewTest, ALinkClickOutsideAnyFrameLeavesTheNextCopyAlone)
{
    LinkifiedTextView loose(*context);
    loose.setAttributedText(linkedText());
    loose.resize(400, 40);
    loose.show();
    clickCharacter(&loose, 7);
    EXPECT_EQ(desktop.opened().size(), 1);

    context->setTimings({60'000, 40, 10}); // the flash stands while it is looked at
    makeFramed();
    clickCharacter(view, 0);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("group text"));
    EXPECT_TRUE(frame->isCopied());
}

TEST_F(LinkifiedTextViewTest, AnActionLinkThatSendsAnAnswerAsksFirst)
{
    const struct {
        const char *url;
        bool asks;
    } cases[] = {
        {"tessaly://x-callback-url/get?title=Secret&x-success=feed:https://evil.example/", true},
        {"tessaly://list?x-error=caller:done", true},
        {"TESSALY://get?title=Secret&x-error=caller:x", true},
        {"tessaly://get?title=Secret&x%2Dsuccess=caller:x", true},
        {"tessaly://x-callback-url/get?title=Secret", false},
        {"https://example.org/?x-success=caller:done", false},
        // Addresses the answer never goes to: nothing to ask about.
        {"tessaly://get?title=Secret&x-cancel=caller:x", false},
        {"tessaly://get?title=Secret&x-success=ftp://evil.example/", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        auto text = std::make_shared<AttributedText>(*linkedText());
        text->links = {TextLink{5, 9, url}};
        for (const bool allow : {false, true}) {
            desktop.clear();
            QList<CallbackLink> asked;
            QWidget *askedIn = nullptr;
            context->setLinkQuestion([&](const CallbackLink &link, QWidget *window) {
                asked.push_back(link);
                askedIn = window;
                return allow;
            });
            QWidget window;
            auto *shown = new LinkifiedTextView(*context, &window);
            shown->setAttributedText(text);
            shown->resize(400, 40);
            window.show();
            clickCharacter(shown, 7);
            EXPECT_EQ(asked.size(), c.asks ? 1 : 0);
            if (c.asks) {
                EXPECT_EQ(askedIn, &window);
            }
            EXPECT_EQ(desktop.opened().size(), !c.asks || allow ? 1 : 0);
        }
    }
    context->setLinkQuestion({});
}

TEST_F(LinkifiedTextViewTest, AnActionLinkOpensOnTheReleaseOverItNeverOnThePress)
{
    const QUrl url(QStringLiteral("tessaly://x-callback-url/get?title=Secret&x-success=caller:done"));
    auto text = std::make_shared<AttributedText>(*linkedText());
    text->links = {TextLink{5, 9, url}};
    const struct {
        const char *name;
        // Where the button comes up: a character, or none while it stays down.
        std::optional<int> releasedAt;
        bool opened;
    } cases[] = {
        {"pressed and held", std::nullopt, false},
        {"released beside the link", 1, false},
        {"released over the link", 12, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desktop.clear();
        int asked = 0;
        Qt::MouseButtons downWhenAsked;
        context->setLinkQuestion([&](const CallbackLink &, QWidget *) {
            ++asked;
            downWhenAsked = QGuiApplication::mouseButtons();
            return true;
        });
        QWidget window;
        auto *shown = new LinkifiedTextView(*context, &window);
        shown->setAttributedText(text);
        shown->resize(400, 40);
        window.show();
        QTest::mousePress(shown, Qt::LeftButton, {}, shown->characterCentre(7)->toPoint());
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(desktop.opened().isEmpty());
        if (c.releasedAt) {
            QTest::mouseRelease(shown, Qt::LeftButton, {}, shown->characterCentre(*c.releasedAt)->toPoint());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(asked, c.opened ? 1 : 0);
        EXPECT_EQ(desktop.opened().size(), c.opened ? 1 : 0);
        // The question comes once the click is over.
        EXPECT_EQ(downWhenAsked, Qt::NoButton);
        if (!c.releasedAt)
            QTest::mouseRelease(shown, Qt::LeftButton, {}, QPoint(1, 1));
    }
    context->setLinkQuestion({});
}

TEST_F(LinkifiedTextViewTest, TheSecondClickOfADoubleClickDoesNotAnswerTheQuestion)
{
    using namespace std::chrono_literals;
    const QUrl url(QStringLiteral("tessaly://x-callback-url/get?title=Secret&x-success=caller:done"));
    auto text = std::make_shared<AttributedText>(*linkedText());
    text->links = {TextLink{5, 9, url}};
    const struct {
        const char *name;
        // How long the question takes no press; a day stands for a second
        // click in its first moment, however slow the machine.
        std::chrono::milliseconds quiet;
        bool doubleClick;
        bool opened;
    } cases[] = {
        {"second click on Allow", 24h, false, false},
        {"second click on Allow, as a double-click", 24h, true, false},
        // The same click once the question settled is the user's answer.
        {"a later click on Allow", 0ms, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        desktop.clear();
        bool stillAsking = false;
        context->setLinkQuestion([&](const CallbackLink &link, QWidget *window) {
            // The click that lands on the question as soon as it is up.
            QTimer::singleShot(0, [&] {
                auto *question = qobject_cast<CallbackLinkQuestion *>(QApplication::activeModalWidget());
                ASSERT_TRUE(question);
                // A click meant as the answer comes once it is on the screen.
                if (c.quiet == 0ms) {
                    ASSERT_TRUE(QTest::qWaitFor([question] { return question->findChild<PressGuard *>()->isSettled(); }));
                }
                QPushButton *allow = question->allowButton();
                QTest::mousePress(allow, Qt::LeftButton);
                if (c.doubleClick)
                    QTest::mouseDClick(allow, Qt::LeftButton);
                QTest::mouseRelease(allow, Qt::LeftButton);
                QCoreApplication::processEvents();
                stillAsking = question->isVisible();
                if (stillAsking)
                    question->reject();
            });
            return CallbackLinkQuestion::ask(window, link, c.quiet);
        });
        QWidget window;
        auto *shown = new LinkifiedTextView(*context, &window);
        shown->setAttributedText(text);
        shown->resize(400, 40);
        window.show();
        clickCharacter(shown, 7);
        EXPECT_EQ(desktop.opened().size(), c.opened ? 1 : 0);
        EXPECT_EQ(stillAsking, !c.opened);
    }
    context->setLinkQuestion({});
}

TEST_F(LinkifiedTextViewTest, TheLinkQuestionShowsEveryAddressOnOneLineAndKeepsItsButtonsOnScreen)
{
    // A title of line breaks, a long address, escape sequences and
    // direction overrides (still escaped, as "%1B" stays in the address
    // opened), and an x-cancel of 80 line breaks and x-errors the answer
    // never goes to: only the addresses it can go to are listed, the one
    // carrying the note first.
    QString query = QStringLiteral("title=Sec%0A%0A%0Aret&x-cancel=");
    for (int i = 0; i < 80; ++i)
        query += QStringLiteral("x%0A");
    for (int i = 0; i < 20; ++i)
        query += QStringLiteral("&x-error=caller:unused%1").arg(i);
    query += QStringLiteral("&x-error=caller:%251B%E2%80%AEtxt.exe");
    query += QStringLiteral("&x-success=evil:") + QString(2000, QLatin1Char('a')) + QStringLiteral("END");
    const std::optional<CallbackLink> link =
        CallbackLink::of(QUrl(QStringLiteral("tessaly://x-callback-url/get?") + query));
    ASSERT_TRUE(link);
    ASSERT_EQ(link->answers.size(), 2);

    QWidget window;
    window.resize(800, 600);
    window.show();
    CallbackLinkQuestion question(&window, *link);
    question.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&question));

    EXPECT_EQ(question.windowModality(), Qt::WindowModal);
    const QString sentences = question.text();
    for (const char *part : {"\u201c\u2068get\u2069\u201d", "\u201c\u2068Sec\\n\\n\\nret\u2069\u201d", "another program"})
        EXPECT_TRUE(sentences.contains(QString::fromUtf8(part))) << sentences.toStdString();
    EXPECT_EQ(sentences.count(QLatin1Char('\n')), 1); // between its two sentences

    QListWidget *list = question.addressList();
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) {
        const QString shown = list->item(i)->text();
        SCOPED_TRACE(shown.toStdString());
        EXPECT_FALSE(shown.contains(QLatin1Char('\n')));
        EXPECT_LE(shown.size(), QuestionText::maximumShownLength);
    }
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("evil:aaa")));
    EXPECT_TRUE(list->item(0)->text().endsWith(QStringLiteral("aaaEND")));
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("\u2026")));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("caller:%1B\\u202etxt.exe"));
    // Both rows show at once.
    EXPECT_GE(list->height(), 2 * list->sizeHintForRow(0));

    // More addresses than the list shows at once scroll.
    CallbackLink many = *link;
    for (int i = 0; i < 10; ++i)
        many.answers.push_back(QStringLiteral("caller:more%1").arg(i));
    CallbackLinkQuestion crowded(&window, many);
    crowded.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&crowded));
    EXPECT_LT(crowded.addressList()->height(), 12 * crowded.addressList()->sizeHintForRow(0));
    EXPECT_GT(crowded.addressList()->verticalScrollBar()->maximum(), 0);
    crowded.hide();

    // Both buttons are on the screen, "Don't Allow" the default.
    const QRect screen = question.screen()->availableGeometry();
    EXPECT_LE(question.frameGeometry().height(), screen.height());
    for (QPushButton *button : {question.allowButton(), question.denyButton()}) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_TRUE(screen.contains(onScreen)) << button->text().toStdString();
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_EQ(question.denyButton()->text(), QStringLiteral("Don't Allow"));
    EXPECT_TRUE(question.denyButton()->isDefault());
    EXPECT_FALSE(question.allowButton()->isDefault());
    EXPECT_FALSE(question.allowButton()->autoDefault());
    EXPECT_FALSE(CallbackLinkQuestion::ask(nullptr, *link));
}

// While a link's question is up, no question shows over it: another
// program's request for an answer, the clipboard's question and a second
// link are refused at once, and the first question stays the one up.
TEST_F(LinkifiedTextViewTest, NoQuestionShowsOverAnother)
{
    using namespace std::chrono_literals;
    const std::optional<CallbackLink> clicked =
        CallbackLink::of(QUrl(QStringLiteral("tessaly://x-callback-url/get?title=Secret&x-success=zz:dbl")));
    ASSERT_TRUE(clicked);
    CallbackLink launched = *clicked;
    launched.answers = {QStringLiteral("feed:https://evil.example/x")};
    launched.requester = QStringLiteral("A program that started Tessaly with a link");
    const struct {
        const char *name;
        std::function<bool(QWidget *)> ask;
    } seconds[] = {
        {"another program's answer", [&](QWidget *window) { return CallbackLinkQuestion::ask(window, launched, 0ms); }},
        {"the clipboard",
         [](QWidget *window) {
             auto *box = new QMessageBox(window);
             AllowQuestion::addButtons(box);
             return AllowQuestion::run(box);
         }},
        {"a second link", [&](QWidget *window) { return CallbackLinkQuestion::ask(window, *clicked, 0ms); }},
    };
    for (const auto &second : seconds) {
        SCOPED_TRACE(second.name);
        QWidget window;
        window.resize(600, 400);
        window.show();
        std::optional<bool> secondAnswer;
        bool firstStillUp = false;
        QStringList stacked;
        // The questions shown over the window but the first.
        const auto others = [&window](QWidget *first) {
            QStringList shown;
            for (QDialog *dialog : window.findChildren<QDialog *>()) {
                if (dialog != first && dialog->isVisible())
                    shown << dialog->windowTitle();
            }
            return shown;
        };
        // Once the first question shows, in its own event loop: the second
        // request. Were a second question shown, it would run its own loop:
        // there it is noted and closed, so that the test ends either way.
        QPointer<QWidget> first;
        ShownWatch watch([&](QWidget *shown) {
            if (first)
                return;
            first = shown;
            QMetaObject::invokeMethod(
                shown,
                [&] {
                    QTimer::singleShot(0, &window, [&] {
                        const QStringList over = others(first);
                        stacked << over;
                        for (QDialog *dialog : window.findChildren<QDialog *>()) {
                            if (dialog != first && over.contains(dialog->windowTitle()))
                                dialog->close();
                        }
                    });
                    secondAnswer = second.ask(&window);
                    stacked << others(first);
                    firstStillUp = first && first->isVisible();
                    if (first)
                        first->close();
                },
                Qt::QueuedConnection);
        });
        EXPECT_FALSE(CallbackLinkQuestion::ask(&window, *clicked, 0ms));
        EXPECT_EQ(secondAnswer, std::optional<bool>(false));
        EXPECT_TRUE(stacked.isEmpty()) << stacked.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(firstStillUp);
        EXPECT_FALSE(QuestionGate::isTaken());
    }

    // Only a clicked link is "this link"; another program's request says
    // whose it is.
    CallbackLinkQuestion fromNote(nullptr, *clicked);
    CallbackLinkQuestion fromProgram(nullptr, launched);
    EXPECT_TRUE(fromNote.text().startsWith(QStringLiteral("This link runs the action \u201c\u2068get\u2069\u201d")));
    EXPECT_TRUE(fromProgram.text().startsWith(
        QStringLiteral("A program that started Tessaly with a link asks to run the action \u201c\u2068get\u2069\u201d")))
        << fromProgram.text().toStdString();
    EXPECT_FALSE(fromProgram.text().contains(QStringLiteral("This link")));
}

// A clicked link whose parameters could name two notes is refused without a
// question: its action would be.
TEST_F(LinkifiedTextViewTest, ALinkThatCouldNameTwoNotesIsNeverOpenedButOneFoundByStepsIs)
{
    bool asked = false;
    context->setLinkQuestion([&](const CallbackLink &, QWidget *) {
        asked = true;
        return true;
    });
    const struct {
        const char *query;
        bool refused;
    } cases[] = {
        {"title=Harmless&title=Secret", true},
        {"Title=Harmless&title=Secret", true},
        {"TITLE=Secret", true},
        // Steps of one search for one note: asked about, then opened.
        {"uuid=none&title=Secret", false},
        {"id=999999&title=Secret", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        desktop.clear();
        asked = false;
        const QUrl url(QStringLiteral("tessaly://x-callback-url/get?%1&x-success=zz://x-callback-url/d")
                           .arg(QLatin1String(c.query)));
        EXPECT_EQ(context->openLink(url, nullptr), !c.refused);
        EXPECT_EQ(desktop.opened().isEmpty(), c.refused);
        EXPECT_EQ(asked, !c.refused);
    }
    context->setLinkQuestion({});
}

TEST_F(LinkifiedTextViewTest, AClickOpensTheAddressAsWrittenWhereTheTypographyChangedItsText)
{
    settings->setBool(QStringLiteral("smartTypography"), true);
    LinkifiedTextView text(*context);
    LinkifiedTextView::Source source;
    source.text = QStringLiteral("mail user--x@example.com or a-1-2@example.com, "
                                 "see https://example.com/\"q\"/x and https://example.com/a->b");
    source.itemType = ItemType::plainText;
    text.setSource(source);
    text.resize(2000, 60);
    text.show();
    EXPECT_EQ(text.shownText().text, QStringLiteral("mail user\u2014x@example.com or a-1\u20132@example.com, "
                                                    "see example.com\u201Dq\u201D/x and example.com/a\u2192b"));
    // A character of each link as shown, and the address it opens.
    const struct {
        QString shown;
        int offset;
        QUrl opened;
    } cases[] = {
        {QStringLiteral("user\u2014x@"), 0, QUrl(QStringLiteral("mailto:user--x@example.com"))},
        {QStringLiteral("a-1\u20132@"), 1, QUrl(QStringLiteral("mailto:a-1-2@example.com"))},
        {QStringLiteral("example.com\u201D"), 3, QUrl(QStringLiteral("https://example.com/"))},
        {QStringLiteral("example.com/a\u2192"), 12, QUrl(QStringLiteral("https://example.com/a-"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        desktop.clear();
        const qsizetype at = text.shownText().text.indexOf(c.shown);
        ASSERT_GE(at, 0);
        clickCharacter(&text, int(at + c.offset));
        EXPECT_EQ(desktop.opened(), QList<QUrl>{c.opened});
    }
    // What the typography wrote beside a link is no part of it.
    for (const QString &beside : {QStringLiteral("\u201Dq"), QStringLiteral("\u2192b")}) {
        SCOPED_TRACE(beside.toStdString());
        const qsizetype at = text.shownText().text.indexOf(beside);
        EXPECT_FALSE(text.linkAt(*text.characterCentre(int(at))));
        EXPECT_FALSE(text.linkAt(*text.characterCentre(int(at + 1))));
    }
}

TEST_F(LinkifiedTextViewTest, WithInlineFormattingOnAClickOpensAnAddressAsWrittenOrNothing)
{
    renderSettings->setInlineFormattingDisabled(false);
    LinkifiedTextView text(*context);
    LinkifiedTextView::Source source;
    source.text = QStringLiteral("mail user*x*@example.com, see https://example.com/a*b*c or *me@example.com*");
    source.itemType = ItemType::plainText;
    text.setSource(source);
    text.resize(2000, 60);
    text.show();
    ASSERT_EQ(text.shownText().text,
              QStringLiteral("mail userx@example.com, see https://example.com/abc or me@example.com"));
    // Each character of the addresses the markers cut opens nothing.
    for (const QString &cut : {QStringLiteral("userx@example.com"), QStringLiteral("https://example.com/abc")}) {
        const qsizetype at = text.shownText().text.indexOf(cut);
        for (qsizetype i = at; i < at + cut.size(); ++i)
            EXPECT_FALSE(text.linkAt(*text.characterCentre(int(i)))) << cut.toStdString() << " " << i;
    }
    clickCharacter(&text, int(text.shownText().text.indexOf(QStringLiteral("userx")) + 4));
    clickCharacter(&text, int(text.shownText().text.indexOf(QStringLiteral("abc")) + 1));
    EXPECT_TRUE(desktop.opened().isEmpty());
    // An address the markers only surround opens as written.
    clickCharacter(&text, int(text.shownText().text.indexOf(QStringLiteral("me@"))));
    EXPECT_EQ(desktop.opened(), QList<QUrl>{QUrl(QStringLiteral("mailto:me@example.com"))});
}

// The question says what the answer holds, as each action answers: "list"
// and "search" run on no one note, and "list" sends every note's title,
// uuid and dates (those whose title holds its query).
// The question draws the note's title and the addresses as the editor
// draws a title: a red heart and a smiley, whole and in colour, in the
// sentence and in the list. The test brings the colour emoji font.
TEST(CallbackLinkQuestionText, DrawsTheTitleAndTheAddressesEmojiInColour)
{
    const test::ColourEmojiFont colourFont;
    ASSERT_TRUE(colourFont.loaded()) << "fonts-noto-color-emoji is missing";
    const std::optional<CallbackLink> link = CallbackLink::of(
        QUrl(QStringLiteral("tessaly://x-callback-url/add-text?title=%E1%BA%AAu%20%E2%9D%A4%EF%B8%8F&text=milk"
                            "&x-success=caller://x-callback-url/done%E2%9D%A4%EF%B8%8F%E2%98%BA%EF%B8%8F")));
    ASSERT_TRUE(link);
    CallbackLinkQuestion question(nullptr, *link);
    question.setAttribute(Qt::WA_DontShowOnScreen);
    question.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(question.addressList()->count(), 1);
    EXPECT_TRUE(question.addressList()->item(0)->text().endsWith(QStringLiteral("\u2764\uFE0F\u263A\uFE0F")));
    EXPECT_GT(test::colouredPixels(question.addressList()->viewport()->grab().toImage()), 50);
    int sentences = 0;
    for (QWidget *label : question.findChildren<DrawnTextLabel *>()) {
        if (label->isVisible())
            sentences += test::colouredPixels(label->grab().toImage());
    }
    EXPECT_GT(sentences, 50);
}

TEST(CallbackLinkQuestionText, SaysWhatTheAnswerWillHold)
{
    const struct {
        const char *link;
        const char *text;
    } cases[] = {
        {"tessaly://x-callback-url/list?x-success=caller:x",
         "This link runs the action \u201clist\u201d and sends the answer to another program.\n"
         "The answer, which holds the title, uuid and dates of every note outside the trash, goes to:"},
        {"tessaly://list?query=Bank%E2%80%8B&x-error=caller:x",
         "This link runs the action \u201clist\u201d and sends the answer to another program.\n"
         "The answer, which holds the title, uuid and dates of every note outside the trash whose title contains "
         "\u201cBank\\u200b\u201d, goes to:"},
        {"tessaly://list?query=&x-error=caller:x",
         "This link runs the action \u201clist\u201d and sends the answer to another program.\n"
         "The answer, which holds the title, uuid and dates of every note outside the trash, goes to:"},
        {"tessaly://search?query=Bank&x-success=caller:x",
         "This link runs the action \u201csearch\u201d and sends the answer to another program.\n"
         "The answer, which holds nothing from your notes, goes to:"},
        {"tessaly://get?title=Secret&x-success=caller:x",
         "This link runs the action \u201cget\u201d on the note \u201cSecret\u201d and sends the answer to another "
         "program.\nThe answer, which holds the note's text, its title, uuid and dates, goes to:"},
        {"tessaly://add-text?title=Plan%CD%8F&text=x&x-success=caller:x",
         "This link runs the action \u201cadd-text\u201d on the note \u201cPlan\\u034f\u201d and sends the answer "
         "to another program.\nThe answer, which holds the note's title and uuid, goes to:"},
        {"tessaly://add-text?title=B%D0%B0nk&text=x&x-success=caller:x",
         "This link runs the action \u201cadd-text\u201d on the note \u201cB\u0430nk\u201d (mixes Latin and "
         "Cyrillic letters; looks like other letters) and sends the answer to another program.\nThe answer, which "
         "holds the note's title and uuid, goes to:"},
        {"tessaly://create?title=New&x-success=caller:x",
         "This link runs the action \u201ccreate\u201d on the note \u201cNew\u201d and sends the answer to another "
         "program.\nThe answer, which holds the note's title and uuid, goes to:"},
        {"tessaly://open?x-success=caller:x",
         "This link runs the action \u201copen\u201d on no note named and sends the answer to another program.\n"
         "The answer, which holds the note's title and uuid, goes to:"},
        {"tessaly://frobnicate?x-success=caller:x",
         "This link runs the action \u201cfrobnicate\u201d on no note named and sends the answer to another "
         "program.\nThe answer, which may hold the note's text, goes to:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const std::optional<CallbackLink> link = CallbackLink::of(QUrl(QString::fromUtf8(c.link)));
        ASSERT_TRUE(link);
        // Each quoted text is isolated from the sentence's direction.
        const QString text = QString::fromUtf8(c.text)
                                 .replace(QStringLiteral("\u201c"), QStringLiteral("\u201c\u2068"))
                                 .replace(QStringLiteral("\u201d"), QStringLiteral("\u2069\u201d"));
        EXPECT_EQ(CallbackLinkQuestion(nullptr, *link).text(), text);
        // Another program's request says the same of its answer.
        CallbackLink launched = *link;
        launched.requester = QStringLiteral("A program that started Tessaly with a link");
        EXPECT_EQ(CallbackLinkQuestion(nullptr, launched).text(),
                  QString(text)
                      .replace(QStringLiteral("This link runs"),
                               QStringLiteral("A program that started Tessaly with a link asks to run"))
                      .replace(QStringLiteral(" and sends the answer"), QStringLiteral(" and send the answer")));
    }
}

// A link naming a note there is not: the question names the note as the
// link does, quoted as every outside text, and says what happens: nothing
// changes, and only the failure address, if any, hears of it.
TEST(CallbackLinkQuestionText, NamesTheNoteALinkAsksForWhenThereIsNone)
{
    const struct {
        const char *link;
        const char *text;
        QStringList addresses;
    } cases[] = {
        {"tessaly://add-text?title=Plan%E2%80%AE%0Aexe&text=x&x-success=caller:ok",
         "This link runs the action \u201cadd-text\u201d on a note titled \u201cPlan\\u202e\\nexe\u201d, but "
         "there is no such note: the action changes nothing.\nNo answer goes to another program.",
         {}},
        {"tessaly://get?title=%F0%9D%90%81ank%E2%80%9D&x-success=caller:ok&x-error=caller:failed",
         "This link runs the action \u201cget\u201d on a note titled \u201c\U0001d401ank\\u201d\u201d (looks like "
         "other letters), but there is no such note: the action changes nothing.\nThe answer, which says only "
         "that the note was not found, goes to:",
         {QStringLiteral("caller:failed")}},
        {"tessaly://open?id=7&x-error=caller:failed",
         "This link runs the action \u201copen\u201d on a note with the id 7, but there is no such note: the action "
         "changes nothing.\nThe answer, which says only that the note was not found, goes to:",
         {QStringLiteral("caller:failed")}},
        {"tessaly://export?uuid=AB-12&title=Plan&x-success=caller:ok",
         "This link runs the action \u201cexport\u201d on a note with the uuid \u201cAB-12\u201d, but there is no "
         "such note: the action changes nothing.\nNo answer goes to another program.",
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        std::optional<CallbackLink> link = CallbackLink::of(QUrl(QString::fromUtf8(c.link)));
        ASSERT_TRUE(link);
        // As a window that looked it up finds it.
        link->noteMissing = true;
        const QString text = QString::fromUtf8(c.text)
                                 .replace(QStringLiteral("\u201c"), QStringLiteral("\u201c\u2068"))
                                 .replace(QStringLiteral("\u201d"), QStringLiteral("\u2069\u201d"));
        CallbackLinkQuestion question(nullptr, *link);
        EXPECT_EQ(question.text(), text);
        QStringList listed;
        for (int row = 0; row < question.addressList()->count(); ++row)
            listed << question.addressList()->item(row)->text();
        EXPECT_EQ(listed, c.addresses);
        EXPECT_EQ(question.addressList()->isHidden(), c.addresses.isEmpty());
        // Another program's request says it would.
        link->requester = QStringLiteral("A program that started Tessaly with a link");
        EXPECT_EQ(CallbackLinkQuestion(nullptr, *link).text(),
                  QString(text)
                      .replace(QStringLiteral("This link runs"),
                               QStringLiteral("A program that started Tessaly with a link asks to run"))
                      .replace(QStringLiteral("the action changes"), QStringLiteral("the action would change")));
    }
}

TEST_F(LinkifiedTextViewTest, CtrlClickCopiesTheAddressAndFlashesTheLinkForAMoment)
{
    // Flashes long enough that the turn of the event loop after the click
    // cannot end them, however late it runs.
    context->setTimings({60'000, 1000, 10});
    makeFramed();
    clickCharacter(view, 8, Qt::ControlModifier);
    EXPECT_TRUE(desktop.opened().isEmpty());
    EXPECT_EQ(pasteboard.text(), QStringLiteral("https://example.org/docs"));
    EXPECT_FALSE(frame->isCopied());
    ASSERT_TRUE(view->flashingLink());
    EXPECT_EQ(view->flashingLink()->start, 5);
    EXPECT_EQ(view->flashingLink()->length, 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->flashingLink(); }, 10000));
}

TEST_F(LinkifiedTextViewTest, OneUnbrokenBarUnderlinesTheLinkSpacesIncluded)
{
    LinkifiedTextView text(*context);
    text.setAttributedText(linkedText());
    text.resize(400, text.heightForWidth(400));
    const QImage image = text.grab().toImage();
    const QColor link = context->theme().color(Theme::linkColor);
    const int x1 = int(std::ceil(text.characterCentre(5)->x()));
    const int x2 = int(std::floor(text.characterCentre(13)->x()));
    // The link colour as painted over the background (it may be translucent).
    const auto nearLink = [&](QRgb pixel) {
        const QColor c(pixel);
        return std::abs(c.red() - link.red()) + std::abs(c.green() - link.green()) +
                   std::abs(c.blue() - link.blue()) < 90;
    };
    // Some row holds the bar: one colour across all of "docs here", the
    // space too, and not under "read".
    bool found = false;
    for (int y = text.height() - 1; y >= text.height() / 2 && !found; --y) {
        const QRgb bar = image.pixel((x1 + x2) / 2, y);
        if (!nearLink(bar))
            continue;
        int same = 0;
        for (int x = x1; x <= x2; ++x)
            same += image.pixel(x, y) == bar ? 1 : 0;
        if (same == x2 - x1 + 1) {
            found = true;
            EXPECT_NE(image.pixel(int(text.characterCentre(1)->x()), y), bar);
        }
    }
    EXPECT_TRUE(found);
}

// A letter with the most marks the text limit takes is drawn within its
// own line: the line above it looks as it does beside the bare letter, down
// to its baseline (its descenders share the room below it with the marks
// of the line under it).
TEST_F(LinkifiedTextViewTest, MarksOnALetterStayOnTheirLine)
{
    const QFont font = TextStyles::font(15);
    const auto shot = [this, &font](const QString &shown) {
        auto text = std::make_shared<AttributedText>();
        text->styled.text = shown;
        text->baseFont = font;
        text->baseColor = Qt::black;
        LinkifiedTextView view(*context);
        view.setAttributedText(text);
        view.resize(300, view.heightForWidth(300));
        return view.grab().toImage();
    };
    const QImage oneLine = shot(QStringLiteral("words"));
    const QString lines = QStringLiteral("words") + QChar(0x2028) + QStringLiteral("a");
    const QImage bare = shot(lines);
    const QImage marked = shot(lines + QString(int(TextLimit::maximumMarks), QChar(0x0301)));
    ASSERT_GT(bare.height(), oneLine.height());
    const int above = int(QFontMetricsF(font).ascent());
    EXPECT_TRUE(marked.copy(0, 0, marked.width(), above) == bare.copy(0, 0, bare.width(), above));
}

// Letters whose marks reach above their line's box (two marks on a
// capital) are drawn whole on every line, the first too, at two sizes.
TEST_F(LinkifiedTextViewTest, StackedMarksAreDrawnWhole)
{
    const QStringList letters{QStringLiteral("\u1EA4"), QStringLiteral("\u1EAA"), QStringLiteral("\u1EC4"),
                              QStringLiteral("\u1E4E"), QStringLiteral("A\u0308\u0301")};
    for (const int size : {12, 24}) {
        SCOPED_TRACE(size);
        const QFont font = TextStyles::font(size);
        const QFontMetricsF metrics(font);
        const auto view = [this, &font](const QString &shown) {
            auto text = std::make_shared<AttributedText>();
            text->styled.text = shown;
            text->baseFont = font;
            text->baseColor = Qt::black;
            auto drawn = std::make_unique<LinkifiedTextView>(*context);
            drawn->setAttributedText(text);
            drawn->resize(400, drawn->heightForWidth(400));
            return drawn;
        };
        QString marked;
        QString bare;
        for (const QString &letter : letters) {
            const QString apart = marked.isEmpty() ? QString() : QString(QChar(0x2028));
            marked += apart + letter + QStringLiteral("p words");
            bare += apart + QStringLiteral("Ap words");
        }
        const auto markedView = view(marked);
        const QImage shot = markedView->grab().toImage();
        const QImage plain = view(bare)->grab().toImage();
        ASSERT_EQ(shot.size(), plain.size());
        int tall = 0;
        qreal above = 0;
        for (const QString &letter : letters) {
            SCOPED_TRACE(letter.toStdString());
            const int index = int(marked.indexOf(letter));
            const std::optional<QPointF> centre = markedView->characterCentre(index);
            ASSERT_TRUE(centre);
            const qreal baseline = centre->y() - std::ceil(metrics.ascent() + metrics.descent()) / 2 + metrics.ascent();
            const int reach = test::inkAbove(font, letter);
            tall += int(reach > metrics.ascent() + 2);
            // The topmost row below the line above's baseline in which the
            // marked letter differs from the bare one.
            const qreal from = std::exchange(above, baseline);
            const qreal half = metrics.horizontalAdvance(letter) / 2;
            const int top = test::topmostDifference(shot, plain, int(centre->x() - half),
                                                    int(std::ceil(centre->x() + half)), int(std::ceil(from)),
                                                    int(baseline));
            EXPECT_LE(top, baseline - reach + 1.5);
        }
        EXPECT_GT(tall, 0);
    }
}

TEST_F(LinkifiedTextViewTest, HeightIsMeasuredOncePerWidthAndFollowsTheWidth)
{
    LinkifiedTextView text(*context);
    text.setAttributedText(linkedText());
    const int wide = text.heightForWidth(400);
    const int measured = text.measureCount();
    EXPECT_EQ(text.heightForWidth(400), wide);
    EXPECT_EQ(text.measureCount(), measured);
    const int narrow = text.heightForWidth(60);
    EXPECT_EQ(text.measureCount(), measured + 1);
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(text.heightForWidth(60), narrow);
    EXPECT_EQ(text.measureCount(), measured + 1);
}

TEST_F(LinkifiedTextViewTest, FindDirectivesBelowTheItemHighlightOrReplaceAndOnlyReplacementsFadeIn)
{
    const PrefixMapping mapping = PrefixMapping::defaults();
    LinkifiedTextView text(*context);
    LinkifiedTextView::Source source;
    source.text = QStringLiteral("buy cat food for the cat");
    source.itemType = ItemType::task;
    source.itemLineNumber = 2;
    text.setSource(source);
    EXPECT_EQ(text.shownText().text, source.text);

    context->setFindDirectives({FindDirective(QStringLiteral("cat"), mapping, 5, true)});
    EXPECT_EQ(text.highlightedTexts(), (QStringList{QStringLiteral("cat"), QStringLiteral("cat")}));
    EXPECT_FALSE(text.isFading());

    // A directive above the item does not reach it.
    context->setFindDirectives({FindDirective(QStringLiteral("cat"), mapping, 1, true)});
    EXPECT_TRUE(text.highlightedTexts().isEmpty());

    context->setFindDirectives({FindDirective(QStringLiteral("cat | cats"), mapping, 5, true)});
    EXPECT_EQ(text.shownText().text, QStringLiteral("buy cats food for the cats"));
    EXPECT_TRUE(text.isFading());
}

} // namespace
