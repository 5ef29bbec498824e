// Reading highlight.js style sheets, colouring code with them, and keeping
// the colours of unchanged blocks.

#include "code/CodeColoring.h"
#include "code/CodeHighlightService.h"
#include "code/CodeHighlighter.h"
#include "code/CodeStyleSheet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

using namespace tessaly;

namespace {

// Channels run from 0 to 255 but alpha from 0 to 1, so an alpha given as a byte is divided by 255
// before it is compared.
RgbaColor rgb(int red, int green, int blue, double alpha = 1.0)
{
    return RgbaColor{red, green, blue, alpha};
}

TEST(CodeStyleSheetTest, ColoursAreReadInTheirCssForms)
{
    struct Case {
        const char *text;
        std::optional<RgbaColor> color;
    };
    // Three hex digits are each doubled: #ABC is AA, BB, CC, or 170, 187, 204. The last two of
    // eight digits are alpha, so 80 gives 128 / 255. Spaces around a name are dropped. A wrong
    // digit count, a digit that is not hex, a keyword that names no colour and an empty text all
    // give no colour.
    const Case cases[] = {
        {"#a0a1a7", rgb(160, 161, 167)}, {"#ABC", rgb(170, 187, 204)},      {"#00000080", rgb(0, 0, 0, 128 / 255.0)},
        {"rgb(1, 2, 3)", rgb(1, 2, 3)},  {"rgba(1,2,3,0.5)", rgb(1, 2, 3, 0.5)}, {" white ", rgb(255, 255, 255)},
        {"#12", std::nullopt},           {"#ggg", std::nullopt},               {"inherit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodeStyleSheet::parseColor(QString::fromUtf8(c.text)), c.color);
    }
}

TEST(CodeStyleSheetTest, SpansTakeTheRulesOfTheirClassesAndOfTheSpansAroundThem)
{
    // Red marks what must not take effect. The rule for "pre code.hljs" would outrank ".hljs" by
    // its element names, and the "::selection" rule would win by coming later; either would turn
    // the root red instead of #111111.
    const CodeStyleSheet sheet = CodeStyleSheet::parse(QStringLiteral(R"CSS(
        pre code.hljs { display: block; color: #ff0000 }
        /* a comment { color: #ff0000 } */
        .hljs { color: #111111; background: #fafafa }
        .hljs::selection { color: #ff0000 }
        .hljs-keyword, .hljs-doctag { color: #222222; font-weight: bold }
        .hljs-title { color: #444444 }
        .hljs-title.function_ { color: #333333 }
        .hljs-string { color: #666666 }
        .hljs-meta .hljs-string { color: #555555 }
        .diff .hljs-meta { color: #777777 }
        .hljs-comment { color: #888888; font-style: italic }
        .hljs-operator { opacity: 0.5 }
        .hljs-operator { color: #999999 }
        .hljs-addition { background-color: #00ff00 }
        .hljs-link { text-decoration: underline }
        .hljs-strong { font-weight: 700 }
        .hljs-keyword.plain { font-weight: normal }
    )CSS"));
    const QStringList root{QStringLiteral("hljs"), QStringLiteral("python")};
    const QStringList diffRoot{QStringLiteral("hljs"), QStringLiteral("diff")};
    const auto span = [](const char *classes) { return QString::fromUtf8(classes).split(QLatin1Char(' ')); };
    // Sets the colour alone and leaves the other fields at their defaults, so comparing whole
    // styles also catches a weight, slant, underline or background that should not be there.
    const auto colored = [](RgbaColor color) {
        CodeStyle style;
        style.color = color;
        return style;
    };
    struct Case {
        const char *what;
        // Scopes run from the outermost span inwards, each with the classes of one span. The style
        // asked for is that of the last one.
        QList<QStringList> scopes;
        CodeStyle style;
    };
    CodeStyle keyword = colored(rgb(0x22, 0x22, 0x22));
    keyword.bold = true;
    // The rule for ".hljs-keyword.plain" sets only the weight, so the colour still comes from
    // ".hljs-keyword".
    CodeStyle plainKeyword = keyword;
    plainKeyword.bold = false;
    CodeStyle comment = colored(rgb(0x88, 0x88, 0x88));
    comment.italic = true;
    // The addition rule gives no text colour, so the root's #111111 shows through. The root's own
    // background, #fafafa, appears in no expected style; only the background of an inner span
    // does.
    CodeStyle addition = colored(rgb(0x11, 0x11, 0x11));
    addition.background = rgb(0, 255, 0);
    CodeStyle keywordInAddition = keyword;
    keywordInAddition.background = rgb(0, 255, 0);
    CodeStyle link = colored(rgb(0x11, 0x11, 0x11));
    link.underline = true;
    CodeStyle strong = colored(rgb(0x11, 0x11, 0x11));
    strong.bold = true;
    // Rules for one span add up: the operator takes #999999 from one rule and 0.5 from another,
    // which becomes the colour's alpha. A class with no rule, such as "hljs-doctag-unknown", takes
    // everything from the spans around it, here the comment's grey and italics. "meta" is tried
    // under both roots because its only rule needs "diff" around it.
    const Case cases[] = {
        {"root", {root}, colored(rgb(0x11, 0x11, 0x11))},
        {"keyword", {root, span("hljs-keyword")}, keyword},
        {"more classes win", {root, span("hljs-title function_")}, colored(rgb(0x33, 0x33, 0x33))},
        {"title", {root, span("hljs-title")}, colored(rgb(0x44, 0x44, 0x44))},
        {"string", {root, span("hljs-string")}, colored(rgb(0x66, 0x66, 0x66))},
        {"string in meta", {root, span("hljs-meta"), span("hljs-string")}, colored(rgb(0x55, 0x55, 0x55))},
        {"string deep in meta", {root, span("hljs-meta"), span("hljs-params"), span("hljs-string")},
         colored(rgb(0x55, 0x55, 0x55))},
        {"meta outside diff", {root, span("hljs-meta")}, colored(rgb(0x11, 0x11, 0x11))},
        {"meta in diff", {diffRoot, span("hljs-meta")}, colored(rgb(0x77, 0x77, 0x77))},
        {"inherits", {root, span("hljs-comment"), span("hljs-doctag-unknown")}, comment},
        {"opacity", {root, span("hljs-operator")}, colored(rgb(0x99, 0x99, 0x99, 0.5))},
        {"background covers inner spans", {root, span("hljs-addition"), span("hljs-keyword")}, keywordInAddition},
        {"background", {root, span("hljs-addition")}, addition},
        {"underline", {root, span("hljs-link")}, link},
        {"numeric weight", {root, span("hljs-strong")}, strong},
        {"later and more specific", {root, span("hljs-keyword plain")}, plainKeyword},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sheet.style(c.scopes), c.style);
    }
    EXPECT_EQ(sheet.base(), colored(rgb(0x11, 0x11, 0x11)));
}

TEST(CodeStyleSheetTest, TheThemesOfTheColourThemesAreCompiledIn)
{
    for (const QString &name : CodeStyleSheet::builtInNames()) {
        SCOPED_TRACE(name.toStdString());
        const CodeStyleSheet *sheet = CodeStyleSheet::named(name);
        // Ends the test on a missing sheet, before the pointer is used below.
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->base().color.has_value());
        EXPECT_TRUE(sheet->style({{QStringLiteral("hljs")}, {QStringLiteral("hljs-keyword")}}).color.has_value());
    }
    // An unknown name gives null and not some default sheet, so a caller has to check before using
    // the result.
    EXPECT_EQ(CodeStyleSheet::named(QStringLiteral("no-such-theme")), nullptr);
}

// The text of each run of a highlighted text.
QStringList runTexts(const QString &code, const CodeHighlighter::Highlighted &highlighted)
{
    QStringList texts;
    for (const CodeHighlighter::Run &run : highlighted.runs)
        texts.append(code.mid(run.start, run.length));
    return texts;
}

// Finds the first place the text occurs and gives the colour of the run holding its first
// character. The run may begin earlier or end before the text does, so this says nothing about the
// rest of the text. A text that is not found has position -1, which lies in no run, and gives no
// colour.
std::optional<RgbaColor> colorOf(const QString &code, const CodeHighlighter::Highlighted &highlighted,
                                 const QString &text)
{
    const qsizetype at = code.indexOf(text);
    for (const CodeHighlighter::Run &run : highlighted.runs) {
        if (at >= run.start && at < run.start + run.length)
            return run.style.color;
    }
    return std::nullopt;
}

TEST(CodeHighlighterTest, CodeIsColouredInTheThemeOrNotAtAll)
{
    CodeHighlighter &highlighter = CodeHighlighter::shared();
    ASSERT_TRUE(highlighter.isAvailable());
    ASSERT_TRUE(highlighter.setTheme(QStringLiteral("atom-one-light")));
    // A refused name leaves the theme set before it in place, which the next check and the colours
    // below depend on.
    EXPECT_FALSE(highlighter.setTheme(QStringLiteral("no-such-theme")));
    EXPECT_EQ(highlighter.theme(), QStringLiteral("atom-one-light"));

    // The code holds "<", "&" and both kinds of quotes, which are escaped in markup. If "&" were
    // counted as the five characters of "&amp;", each run after it would start four characters too
    // late.
    const QString code = QStringLiteral("def f(a):\n    return a < 2 and \"x&y\" != 'z' # done");
    const std::optional<CodeHighlighter::Highlighted> python = highlighter.highlight(code, QStringLiteral("python"));
    ASSERT_TRUE(python);
    // The runs spell the code out exactly, entities decoded.
    EXPECT_EQ(runTexts(code, *python).join(QString()), code);
    EXPECT_EQ(colorOf(code, *python, QStringLiteral("def")), rgb(0xa6, 0x26, 0xa4));
    EXPECT_EQ(colorOf(code, *python, QStringLiteral("\"x&y\"")), rgb(0x50, 0xa1, 0x4f));
    EXPECT_EQ(colorOf(code, *python, QStringLiteral("# done")), rgb(0xa0, 0xa1, 0xa7));
    // The operator has no colour of its own in this theme: it gets the text colour, the same one
    // the plain run below has.
    EXPECT_EQ(colorOf(code, *python, QStringLiteral(" < ")), rgb(0x38, 0x3a, 0x42));
    // Aliases and any case name the same language.
    EXPECT_EQ(highlighter.highlight(code, QStringLiteral("PY")), python);

    // Without a language the code is one run in the theme's text colour.
    const std::optional<CodeHighlighter::Highlighted> plain = highlighter.highlight(code, std::nullopt);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->runs.size(), 1);
    EXPECT_EQ(plain->runs.first().length, code.size());
    EXPECT_EQ(plain->runs.first().style.color, rgb(0x38, 0x3a, 0x42));

    // An empty language is treated as an unknown name and refused. Only an absent one asks for
    // plain text.
    EXPECT_FALSE(highlighter.highlight(code, QStringLiteral("no-such-language")));
    EXPECT_FALSE(highlighter.highlight(code, QString()));

    // The theme is state of the shared highlighter, not part of the question, so the same call now
    // gives other colours. The earlier result is a value of its own and keeps the light ones.
    ASSERT_TRUE(highlighter.setTheme(QStringLiteral("monokai")));
    const std::optional<CodeHighlighter::Highlighted> dark = highlighter.highlight(code, QStringLiteral("python"));
    ASSERT_TRUE(dark);
    EXPECT_NE(colorOf(code, *dark, QStringLiteral("def")), colorOf(code, *python, QStringLiteral("def")));
}

// Through the highlighter's own thread, as the program colours.
TEST(CodeColoringTest, AnUnchangedBlockIsHighlightedOnce)
{
    // Declared before the colouring, whose function refers to it, so that it is destroyed after
    // it.
    CodeHighlightService service;
    CodeColoring coloring([&service](const QString &code, const std::optional<QString> &language,
                                     const QString &theme, QObject *receiver, CodeColoring::HighlightAnswer answer) {
        service.highlight(code, language, theme, receiver, std::move(answer));
    });
    // The first call puts the question and may return null while the answer is on its way. After
    // the wait, the second call reads what was kept; if it had to ask again, the question count
    // would show it.
    const auto colored = [&](const QString &code, const std::optional<QString> &language, const QString &theme) {
        coloring.color(code, language, theme);
        service.waitForAnswers();
        return coloring.color(code, language, theme);
    };
    const QString code = QStringLiteral("int main() { return 0; }");
    const QString light = QStringLiteral("atom-one-light");
    const auto first = colored(code, QStringLiteral("cpp"), light);
    ASSERT_TRUE(first);
    // This compares pointers, not runs: the kept object itself must come back.
    EXPECT_EQ(coloring.color(code, QStringLiteral("cpp"), light), first);
    EXPECT_EQ(service.questionCount(), 1);

    // Another theme, language or text is highlighted anew, each in its own
    // theme whatever the highlighter was set to before.
    const auto dark = colored(code, QStringLiteral("cpp"), QStringLiteral("github-dark"));
    ASSERT_TRUE(dark);
    EXPECT_NE(*dark, *first);
    EXPECT_EQ(colored(code, QStringLiteral("cpp"), light), first);
    colored(code + QLatin1Char(' '), QStringLiteral("cpp"), light);
    colored(code + QLatin1Char(' '), QStringLiteral("cpp"), light);
    // The three questions are the code in the light theme, in the dark one, and with a space
    // added. Going back to the light theme asks nothing, since the dark result did not displace
    // it.
    EXPECT_EQ(service.questionCount(), 3);

    // "Not coloured" is kept too; no language and an empty one differ.
    EXPECT_EQ(colored(code, QStringLiteral("nope"), light), nullptr);
    EXPECT_EQ(colored(code, QStringLiteral("nope"), light), nullptr);
    EXPECT_EQ(colored(code, QString(), light), nullptr);
    EXPECT_NE(colored(code, std::nullopt, light), nullptr);
    // Three more questions: "nope", the empty language and none at all. Null from the colouring
    // can mean either refused or not yet answered; the helper has waited, so here it means
    // refused.
    EXPECT_EQ(service.questionCount(), 6);
}

TEST(CodeColoringTest, ColoursOnTheirWayAreAskedForOnceAndCallBackTheirCallersStillThere)
{
    // Answers are put aside here until the test runs them, so it decides when a reply arrives and
    // needs no thread or event loop.
    QList<std::function<void()>> held;
    int asked = 0;
    CodeColoring coloring([&](const QString &code, const std::optional<QString> &, const QString &, QObject *,
                              CodeColoring::HighlightAnswer answer) {
        ++asked;
        CodeHighlighter::Highlighted runs;
        // One run over the whole code with a default style is enough: this test is about who gets
        // called, not about colours.
        runs.runs.append(CodeHighlighter::Run{0, code.size(), CodeStyle()});
        // The answer and the runs are captured by copy, because both are gone from the stack by
        // the time the held function is called.
        held.append([answer, runs] { answer(runs); });
    });
    const QString code = QStringLiteral("ls -la");
    const QString theme = QStringLiteral("monokai");
    QObject stays;
    auto goes = std::make_unique<QObject>();
    QStringList called;
    EXPECT_EQ(coloring.color(code, QStringLiteral("bash"), theme, &stays, [&] { called << QStringLiteral("stays"); }),
              nullptr);
    EXPECT_EQ(coloring.color(code, QStringLiteral("bash"), theme, goes.get(), [&] { called << QStringLiteral("goes"); }),
              nullptr);
    // A third request, with nobody to call back, joins the pending question like the second did,
    // so the count stays at one.
    EXPECT_EQ(coloring.color(code, QStringLiteral("bash"), theme), nullptr);
    EXPECT_TRUE(coloring.isPending(code, QStringLiteral("bash"), theme));
    EXPECT_EQ(asked, 1);
    // This caller goes away while its question is still open. Its callback must be dropped then,
    // or "goes" would appear in the list below.
    goes.reset();

    ASSERT_EQ(held.size(), 1);
    // Takes the held answer out and runs it at once. The callbacks run inside this call, so the
    // list can be checked on the next line.
    held.takeFirst()();
    EXPECT_EQ(called, QStringList{QStringLiteral("stays")});
    EXPECT_FALSE(coloring.isPending(code, QStringLiteral("bash"), theme));
    // Kept: answered at once, no call back, no question.
    const auto kept = coloring.color(code, QStringLiteral("bash"), theme, &stays, [&] { called << QStringLiteral("again"); });
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->runs.size(), 1);
    EXPECT_EQ(called, QStringList{QStringLiteral("stays")});
    EXPECT_EQ(asked, 1);
}

} // namespace
