#include "platform/NextStartNotice.h"

#include "platform/Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// A notice kept at quit is there for the next process to take, once; two
// kept before a start are both told, in the order they came.
TEST(NextStartNoticeTest, IsTakenOnceByTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        Settings quitting(path);
        NextStartNotice(quitting).keep({QStringLiteral("Text Not Added"), QStringLiteral("\u201cPlan\u201d lost")});
        NextStartNotice(quitting).keep({QStringLiteral("Other"), QStringLiteral("\u201cDiary\u201d lost")});
    }
    Settings starting(path);
    EXPECT_EQ(NextStartNotice(starting).take(),
              (NextStartNotice::Notice{QStringLiteral("Text Not Added"),
                                       QStringLiteral("\u201cPlan\u201d lost\n\n\u201cDiary\u201d lost")}));
    EXPECT_EQ(NextStartNotice(starting).take(), std::nullopt);
    Settings later(path);
    EXPECT_EQ(NextStartNotice(later).take(), std::nullopt);
}

TEST(NextStartNoticeTest, WhatIsNoNoticeIsDroppedUntold)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    for (const char *stored : {"", "not json", "[1]", R"({"title":"x"})", R"({"title":1,"message":"m"})"}) {
        SCOPED_TRACE(stored);
        settings.setString(QStringLiteral("noticeAtNextStart"), QString::fromUtf8(stored));
        EXPECT_EQ(NextStartNotice(settings).take(), std::nullopt);
        EXPECT_FALSE(settings.contains(QStringLiteral("noticeAtNextStart")));
        // And a notice kept after it stands alone.
        settings.setString(QStringLiteral("noticeAtNextStart"), QString::fromUtf8(stored));
        NextStartNotice(settings).keep({QStringLiteral("T"), QStringLiteral("m")});
        EXPECT_EQ(NextStartNotice(settings).take(), (NextStartNotice::Notice{QStringLiteral("T"), QStringLiteral("m")}));
    }
}

} // namespace
