// The text commands of tessaly-dev refuse standard input that is not UTF-8,
// with status 2 and one line saying so, before printing anything. (Input
// that is not UTF-8 cannot be written into a fixture file.)

#include "DevEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TextCommands, InvalidUtf8IsRefused)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = tessaly::test::devEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());

    const QList<QStringList> commands{
        {"copy", "plain"}, {"rendered-markdown"}, {"rendered-html"}, {"html-page"}, {"stylize"},
        {"math-number"},   {"math-segments"},     {"rich-text"},     {"rtf"},       {"pasteboard", "plain"},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSALY_DEV_BINARY), command);
        ASSERT_TRUE(process.waitForStarted());
        process.write("# Plan\n* caf\xC3 \xFF\xFE\n");
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "tessaly-dev " + command.first().toStdString() + ": standard input is not valid UTF-8\n");
    }
}
