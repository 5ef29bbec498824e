// The text commands of tessaly-dev refuse standard input that is not UTF-8,
// with status 2 and one line saying so, before printing anything. (Input
// that is not UTF-8 cannot be written into a fixture file.)

#include "DevEnvironment.h"

#include <QFile>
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

// A character cut off at the very end is refused like any other invalid
// byte: the input was cut short, and its last character would be dropped.
TEST(TextCommands, InputCutInsideACharacterIsRefused)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QList<QStringList> commands{
        {"parse"}, {"inline-parse"}, {"import-md"}, {"render-html"}, {"duration"}, {"escape"}, {"math-number"},
    };
    for (const QByteArray &cut : {QByteArray("+ caf\xC3"), QByteArray("- 5 \xE2\x82")}) {
        for (const QStringList &command : commands) {
            SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString() + " " + cut.toHex().toStdString());
            const tessaly::test::DevRun run = tessaly::test::runDev(home, command, cut);
            EXPECT_EQ(run.status, 2);
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_EQ(run.err.toStdString(),
                      "tessaly-dev " + command.first().toStdString() + ": standard input is not valid UTF-8\n");
        }
    }

    // A file cut the same way.
    const QString file = home.filePath(QStringLiteral("cut.tessaly"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("+ caf\xC3");
    out.close();
    const QString png = home.filePath(QStringLiteral("out.png"));
    const tessaly::test::DevRun run =
        tessaly::test::runDev(home, {QStringLiteral("preview"), file, QStringLiteral("--png"), png});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.isEmpty());
    // (Qt may warn about the platform first.)
    EXPECT_TRUE(run.err.endsWith("tessaly-dev preview: " + file.toUtf8() + " is not valid UTF-8\n"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
}
