// The desktop clipboard as a pasteboard, on the offscreen platform, which
// keeps the clipboard inside the process.

#include "platform/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace tessaly;

// Puts another program's HTML on the process's clipboard, then checks that clearing removes it,
// that forms set afterwards pile up side by side, and that a second clear drops them before a new
// string goes in. Both the pasteboard and QGuiApplication's clipboard work on the same state, so
// each block depends on what the one before it left.
TEST(ClipboardPasteboard, ClearsThenCollectsForms)
{
    ClipboardPasteboard &pasteboard = ClipboardPasteboard::general();
    auto *other = new QMimeData;
    other->setHtml(QStringLiteral("<b>another program</b>"));
    // The clipboard takes ownership of the mime data, so nothing here deletes it.
    QGuiApplication::clipboard()->setMimeData(other);
    ASSERT_TRUE(pasteboard.types().contains(QStringLiteral("text/html")));

    pasteboard.clearContents();
    EXPECT_TRUE(pasteboard.types().isEmpty());

    pasteboard.setData(QStringLiteral("text/rtf"), "{\\rtf1 x}");
    pasteboard.setData(QStringLiteral("application/rtf"), "{\\rtf1 x}");
    pasteboard.setString(QStringLiteral("caf\u00E9"));
    QStringList types = pasteboard.types();
    // Sorting takes the order of the forms out of the comparison.
    types.sort();
    EXPECT_EQ(types, (QStringList{"application/rtf", "text/plain", "text/rtf"}));
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 x}"));
    EXPECT_EQ(pasteboard.data(QStringLiteral("text/plain")), QStringLiteral("caf\u00E9").toUtf8());
    // Other programs read the text as text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("caf\u00E9"));

    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("next"));
    EXPECT_EQ(pasteboard.types(), QStringList{QStringLiteral("text/plain")});
}
