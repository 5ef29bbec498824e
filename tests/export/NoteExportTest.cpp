// Copies and exports of the whole note, and the flash that reports them.

#include "export/ActionFeedback.h"
#include "export/NoteExport.h"

#include "RecordingPasteboard.h"
#include "TempSettings.h"

#include "rendered/CopyBuilder.h"
#include "rendered/HtmlPage.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tessaly;
using test::RecordingPasteboard;

namespace {

const RtfWriter::Fonts fonts{QStringLiteral("Sans"), QStringLiteral("Mono")};

// The smallest note with something to format: one section holding one loose task, whose content
// has bold marks. It is built anew at each call, so the copy under test and the expected text
// start from equal input.
QList<RenderedSection> note()
{
    NoteItem task;
    task.type = ItemType::task;
    task.content = QStringLiteral("Ship **it**");
    task.sectionHeading = QStringLiteral("Plan");
    CategoryGroup group{ItemType::task, 0, 0, false, std::nullopt, {Chunk::loose(task)}};
    return {RenderedSection{QStringLiteral("Plan"), {group}}};
}

class NoteExportTest : public test::TempSettingsTest {};

} // namespace

// Pins down when the signal fires and when the flash ends. With a delay of zero the clears are due
// at once, but they need the event loop, so all three reports run before the first of them.
TEST(ActionFeedback, NotifiesChangesOnlyAndClearsAfterTheEarliestReport)
{
    ActionFeedback feedback(std::chrono::milliseconds(0));
    QSignalSpy changes(&feedback, &ActionFeedback::exportResultChanged);
    // There is no result yet, so setting none changes nothing and must not notify.
    feedback.setExportResult(std::nullopt);
    EXPECT_EQ(changes.count(), 0);
    feedback.report(true);
    feedback.report(true);
    // The second report repeats the value, so two reports give one signal.
    EXPECT_EQ(changes.count(), 1);
    feedback.report(false);
    EXPECT_EQ(feedback.exportResult(), false);
    EXPECT_EQ(changes.count(), 2);
    // The first report's clear ends the flash; the later ones find nothing
    // left to clear.
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(feedback.exportResult(), std::nullopt);
    // Gives the remaining clears their turn. The total stays at three signals: to true, to false,
    // and to no result.
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 3);
}

// Goes through the stored values of copyFormat, including none at all and the unknown "rtf"; both
// fall back to Markdown.
TEST_F(NoteExportTest, CopiesInThePreferredFormat)
{
    struct Case {
        std::optional<QString> stored;
        CopyFormat format;
        bool rich;
    };
    const Case cases[] = {
        {std::nullopt, CopyFormat::markdown, false},
        {QStringLiteral("plain"), CopyFormat::plainText, false},
        {QStringLiteral("richText"), CopyFormat::richText, true},
        {QStringLiteral("rtf"), CopyFormat::markdown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(absent)")).toStdString());
        // An absent setting has to be removed and not just skipped, or the value of an earlier row
        // would still apply.
        c.stored ? settings->setString(QStringLiteral("copyFormat"), *c.stored)
                 : settings->remove(QStringLiteral("copyFormat"));
        RecordingPasteboard pasteboard;
        // An hour keeps the flash from being cleared before the result is checked at the end of
        // the pass.
        ActionFeedback feedback(std::chrono::hours(1));
        EXPECT_TRUE(NoteExport::copyNoteInPreferredFormat(note(), {}, {}, pasteboard, fonts, *settings, feedback));
        EXPECT_EQ(QString::fromUtf8(pasteboard.data(QStringLiteral("text/plain"))),
                  CopyBuilder::documentCopyText(note(), {}, {}, c.format));
        // Rich text is offered beside the plain text and not instead of it, so a program that
        // reads only plain text still gets something to paste.
        EXPECT_EQ(pasteboard.types().contains(QStringLiteral("text/rtf")), c.rich);
        EXPECT_EQ(feedback.exportResult(), true);
    }
    // The two formats differ, so the check above tells them apart.
    EXPECT_NE(CopyBuilder::documentCopyText(note(), {}, {}, CopyFormat::plainText),
              CopyBuilder::documentCopyText(note(), {}, {}, CopyFormat::markdown));
}

// Separates having no usable destination, which copies to the clipboard, from having one that
// fails, which does not.
TEST_F(NoteExportTest, ExportsToTheClipboardWithoutADestination)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> destination;
        bool copies;
    };
    // The fourth record is valid JSON but lacks keys such as displayName and format, so it counts
    // as no destination. The last one is complete but carries no folder bookmark: the export
    // reports failure and does not fall back to the clipboard.
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"empty", QByteArray(), true},
        {"undecodable", QByteArray("\x01\x02 not a destination"), true},
        {"missing required keys", QByteArray(R"({"id":"obsidian","transport":"folder"})"), true},
        {"a folder", QByteArray(R"({"id":"customFolder","displayName":"Folder","transport":"folder",)"
                                R"("format":"markdown","fileExtension":"md","includeMedia":false})"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.destination ? settings->setData(QStringLiteral("exportDestination"), *c.destination)
                      : settings->remove(QStringLiteral("exportDestination"));
        RecordingPasteboard pasteboard;
        // Gives the pasteboard known content, so a failed export can be seen to leave it alone
        // instead of clearing it.
        pasteboard.setString(QStringLiteral("before"));
        ActionFeedback feedback(std::chrono::hours(1));
        const bool exported = NoteExport::exportNoteToDestination(QStringLiteral("Title"), QStringLiteral("# md"),
                                                                  QStringLiteral("<p>x</p>"), pasteboard, *settings,
                                                                  feedback);
        EXPECT_EQ(exported, c.copies);
        EXPECT_EQ(feedback.exportResult(), c.copies);
        EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), c.copies ? QByteArray("# md") : QByteArray("before"));
        // The HTML is expected as a whole document with the title, not as the bare fragment passed
        // in. After a failure the type is absent, which reads as an empty string.
        EXPECT_EQ(QString::fromUtf8(pasteboard.data(QStringLiteral("text/html"))),
                  c.copies ? HtmlPage::htmlDocument(QStringLiteral("Title"), QStringLiteral("<p>x</p>")) : QString());
    }
}
