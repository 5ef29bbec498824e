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
        NextStartNotice(quitting).keep(
            {QStringLiteral("Text Not Added"), QStringLiteral("\u201cPlan\u201d lost"), QStringLiteral("- milk")});
        NextStartNotice(quitting).keep({QStringLiteral("Other"), QStringLiteral("\u201cDiary\u201d lost"), QString()});
        NextStartNotice(quitting).keep({QStringLiteral("Other"), QStringLiteral("\u201cWork\u201d lost"),
                                        QStringLiteral("call\n\u202eback")});
    }
    // The texts the notices hold come back whole, joined as the messages.
    Settings starting(path);
    EXPECT_EQ(NextStartNotice(starting).take(),
              (NextStartNotice::Notice{QStringLiteral("Text Not Added"),
                                       QStringLiteral("\u201cPlan\u201d lost\n\n\u201cDiary\u201d lost\n\n\u201cWork\u201d lost"),
                                       QStringLiteral("- milk\n\ncall\n\u202eback")}));
    EXPECT_EQ(NextStartNotice(starting).take(), std::nullopt);
    Settings later(path);
    EXPECT_EQ(NextStartNotice(later).take(), std::nullopt);
}

// The settings keep no more than one note's worth of texts: past it the
// text is cut, between whole characters, and says how much is missing.
TEST(NextStartNoticeTest, KeepsTextsUpToItsBound)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const qsizetype most = NextStartNotice::maximumKeptText;
    const struct {
        const char *why;
        QString text;
        QString kept;
    } cases[] = {
        {"at the bound", QString(most, QLatin1Char('x')), QString(most, QLatin1Char('x'))},
        {"past it", QString(most + 10, QLatin1Char('x')),
         QString(most, QLatin1Char('x')) + QStringLiteral("\n\n[10 more characters could not be kept]")},
        {"a pair across it", QString(most - 1, QLatin1Char('x')) + QStringLiteral("\U0001F600y"),
         QString(most - 1, QLatin1Char('x')) + QStringLiteral("\n\n[2 more characters could not be kept]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        NextStartNotice(settings).keep({QStringLiteral("T"), QStringLiteral("m"), c.text});
        const std::optional<NextStartNotice::Notice> taken = NextStartNotice(settings).take();
        ASSERT_TRUE(taken);
        EXPECT_TRUE(taken->text == c.kept) << taken->text.size() << " " << taken->text.right(60).toStdString();
    }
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
        NextStartNotice(settings).keep({QStringLiteral("T"), QStringLiteral("m"), QString()});
        EXPECT_EQ(NextStartNotice(settings).take(),
                  (NextStartNotice::Notice{QStringLiteral("T"), QStringLiteral("m"), QString()}));
    }
}

} // namespace
