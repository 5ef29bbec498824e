// Linked text: who gets a click (the link or the frame behind it), Ctrl to
// copy an address, the continuous underline, measuring, find directives.

#include "ItemViewFixture.h"

#include "TessalyCore/PrefixMapping.h"
#include "items/CallbackLink.h"
#include "items/widgets/CallbackLinkQuestion.h"
#include "items/widgets/CopyableFrame.h"
#include "items/widgets/LinkifiedTextView.h"
#include "platform/DesktopServices.h"
#include "themes/TextStyles.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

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
        {"tessaly://x-callback-url/get?title=Secret&x-success=ftp://evil.example/", true},
        {"tessaly://list?x-error=caller:done", true},
        {"TESSALY://get?title=Secret&x-cancel=caller:x", true},
        {"tessaly://get?title=Secret&x%2Dsuccess=caller:x", true},
        {"tessaly://x-callback-url/get?title=Secret", false},
        {"https://example.org/?x-success=caller:done", false},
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

TEST_F(LinkifiedTextViewTest, TheLinkQuestionNamesActionNoteAndAnswersAndDefaultsToDontAllow)
{
    QWidget window;
    const std::optional<CallbackLink> link = CallbackLink::of(
        QUrl(QStringLiteral("tessaly://x-callback-url/get?title=Secret&x-success=ftp://evil.example/&x-error=b:c")));
    ASSERT_TRUE(link);
    std::unique_ptr<QMessageBox> box(CallbackLinkQuestion::make(&window, *link));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const QString all = box->text() + QLatin1Char('\n') + box->informativeText();
    for (const char *part : {"\u201cget\u201d", "\u201cSecret\u201d", "ftp://evil.example/", "b:c"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(part))) << all.toStdString();
    ASSERT_TRUE(box->defaultButton());
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Don't Allow"));
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole);
    EXPECT_FALSE(CallbackLinkQuestion::ask(nullptr, *link));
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
