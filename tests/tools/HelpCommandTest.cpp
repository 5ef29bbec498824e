// tessaly-dev help: one line per command, each starting with the command's
// name, so that a reader can copy any line as it stands.

#include "DevEnvironment.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::test::DevRun;
using tessaly::test::runDev;

TEST(HelpCommand, EveryLineStartsWithItsCommandsName)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const DevRun help = runDev(home, {QStringLiteral("help")});
    ASSERT_EQ(help.status, 0) << help.err.toStdString();
    const QList<QByteArray> lines = help.out.split('\n');
    const qsizetype start = lines.indexOf("commands:");
    ASSERT_GE(start, 0) << help.out.toStdString();

    // A command's line is indented by two spaces; the lines explaining it
    // further are indented deeper. A name is lower case, digits and hyphens.
    const QRegularExpression name(QStringLiteral("^[a-z][a-z0-9-]*$"));
    QStringList names;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i));
        if (!line.startsWith(QLatin1String("  ")) || line.at(2).isSpace())
            continue;
        const QString first = line.mid(2).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(name.match(first).hasMatch()) << line.toStdString();
        names.append(first);
    }
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(' ').toStdString();
    // Commands whose usage text leaves the name out are listed under it.
    for (const char *command : {"about", "appearance", "license-type", "markup", "privacy", "record-key", "shot",
                                "setting"})
        EXPECT_TRUE(names.contains(QLatin1String(command))) << command;
    EXPECT_TRUE(help.out.contains("\n  license-type < TEXT\n")) << help.out.toStdString();
}
