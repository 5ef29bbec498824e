/*
 * Checks that a bridge forwards each delegate call to a handler set on it, and gives empty results
 * while none is set.
 */
#include "shell/URLActionBridge.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(URLActionBridgeTest, AnswersThroughTheWindowsHandlersAndNothingWithoutThem)
{
    URLActionBridge bridge;
    // Calling through the delegate interface exercises the bridge as its users see it.
    URLActionDelegate &delegate = bridge;
    EXPECT_FALSE(delegate.currentNoteId());
    EXPECT_TRUE(delegate.renderedMarkdown().isEmpty());
    EXPECT_TRUE(delegate.renderedHTML().isEmpty());
    // Without a handler this call must simply do nothing.
    delegate.exportCurrentNote(QStringLiteral("bear"));

    std::optional<QString> exported;
    // Handlers can be set after the delegate reference was taken and take effect on the next call.
    bridge.currentNoteIdHandler = [] { return std::optional<qint64>(12); };
    bridge.exportCurrentNoteHandler = [&](const std::optional<QString> &destination) { exported = destination; };
    bridge.renderedMarkdownHandler = [] { return QStringLiteral("# Plan"); };
    bridge.renderedHTMLHandler = [] { return QStringLiteral("<h1>Plan</h1>"); };
    EXPECT_EQ(delegate.currentNoteId(), 12);
    delegate.exportCurrentNote(QStringLiteral("bear"));
    EXPECT_EQ(exported, QStringLiteral("bear"));
    EXPECT_EQ(delegate.renderedMarkdown(), QStringLiteral("# Plan"));
    EXPECT_EQ(delegate.renderedHTML(), QStringLiteral("<h1>Plan</h1>"));
}

} // namespace
