#include "editor/ExactText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tessaly;

namespace {

// What the editor reads back from the shown text and its runs: in each run,
// every look of stand-in of one of its originals turned back.
QString readBack(const ExactText::Shown &shown)
{
    QString text = shown.text;
    for (const ExactText::Run &run : shown.runs) {
        for (qsizetype i = run.start; i < run.start + run.length; ++i) {
            for (const QChar original : run.originals) {
                if (text.at(i) == ExactText::standIn(original))
                    text[i] = original;
            }
        }
    }
    return text;
}

} // namespace

TEST(ExactText, ShowsOneStandInPerCharacterTheDocumentWouldNotKeep)
{
    const QString text = QStringLiteral("a\r\nb\rc") + QChar(0x2029) + QChar(0xFDD0) + QChar(0xFDD1)
        + QChar(0x2028) + QChar(0x00A0) + QStringLiteral("\t\n");
    const QList<qsizetype> standIns{1, 4, 6, 7, 8};
    const ExactText::Shown shown = ExactText::shown(text);
    // Stops the test on a length mismatch, since the loop reads both strings at the same index.
    ASSERT_EQ(shown.text.size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (standIns.contains(i)) {
            EXPECT_TRUE(ExactText::isStandIn(shown.text.at(i))) << i;
            EXPECT_EQ(shown.text.at(i), ExactText::standIn(text.at(i))) << i;
        } else {
            EXPECT_EQ(shown.text.at(i), text.at(i)) << i;
        }
    }
    EXPECT_EQ(shown.text.at(4), QChar(0x240D));
    EXPECT_EQ(readBack(shown), text);
}

// Runs are as long as they can be without reading a character wrongly: a
// typed look of stand-in, or two characters shown alike, end one.
TEST(ExactText, MarksStandInsInAsFewRunsAsReadBackExactly)
{
    const QChar frameStart(0xFDD0);
    const QChar frameEnd(0xFDD1);
    const QChar paragraph(0x2029);
    struct Case {
        const char *name;
        QString text;
        std::vector<ExactText::Run> runs;
    };
    // In the last case the typed ¶ at 1 is also the look of 0x2029, so one run over all four
    // characters would read it back as a paragraph separator; a second run starts at 3 instead.
    const std::vector<Case> cases{
        {"no stand-ins", QStringLiteral("plain\ntext ␍ typed"), {}},
        {"carriage returns across lines", QStringLiteral("a\rb\r\nc\r"), {{1, 6, QStringLiteral("\r")}}},
        {"different looks share a run",
         QStringLiteral("\r") + paragraph + QStringLiteral("x\r") + frameStart,
         {{0, 5, QStringLiteral("\r") + paragraph + frameStart}}},
        {"frame markers look alike", QString(frameStart) + frameStart + frameEnd + frameStart,
         {{0, 2, frameStart}, {2, 1, frameEnd}, {3, 1, frameStart}}},
        {"a typed look ends the run reading it",
         QStringLiteral("\r␍\r"),
         {{0, 1, QStringLiteral("\r")}, {2, 1, QStringLiteral("\r")}}},
        {"a typed look of another stand-in stays inside",
         QStringLiteral("\r¶\r"),
         {{0, 3, QStringLiteral("\r")}}},
        {"and ends the run once its stand-in comes",
         QStringLiteral("\r¶\r") + paragraph,
         {{0, 3, QStringLiteral("\r")}, {3, 1, paragraph}}},
    };
    for (const Case &c : cases) {
        const ExactText::Shown shown = ExactText::shown(c.text);
        EXPECT_EQ(std::vector<ExactText::Run>(shown.runs.begin(), shown.runs.end()), c.runs) << c.name;
        EXPECT_EQ(readBack(shown), c.text) << c.name;
    }
}
