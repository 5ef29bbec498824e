// Runs every fixture file under tests/data through tessaly-dev.
//
// A fixture file holds cases of input and expected output, like the
// example files of a markup parser's test suite:
//
//   @@@ what the case shows
//   $ parse --short --blocks-disabled
//   #Title
//   >>>
//   {"type":"heading","content":"Title","rawText":"#Title"}
//   <<<
//
// "$" gives the arguments (split like a shell would, {tmp} is the file's
// temporary folder); the lines up to ">>>" are standard input, joined by line
// feeds with no final one (end the input with an empty line to send one); the
// lines up to "<<<" are the expected standard output, each ending in a line
// feed. "<<< 2" expects exit status 2 instead of 0. A line "!!!" among the
// expected lines ends the standard output; the lines after it, up to "<<<",
// are the expected standard error, each ending in a line feed (without
// "!!!", standard error is not checked). In input and output, <CR> stands
// for a carriage return, <TAB> for a tab, and <NOEOL> at the end of the last
// expected line means the output has no final line feed.
// Anything outside a case is commentary. The cases of one file run in order
// and share one settings and data folder.
//
// Commands that print records with many fields (parse, sync) print them all
// by default; the cases use --short, which leaves out each field at a new
// record's value, and sync cases --relative-ids, so that a case shows what it
// is about and an inserted case does not renumber the ones after it
// (`tessaly-dev help` describes the options).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "FixtureFile.h"

namespace {

using tessaly::test::FixtureCase;
using tessaly::test::readFixture;

std::vector<std::string> fixtureFiles()
{
    std::vector<std::string> files;
    QDir dir(QStringLiteral(TESSALY_FIXTURE_DIR));
    const QStringList names = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        files.push_back(name.toStdString());
    return files;
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, Cases)
{
    const QString path = QStringLiteral(TESSALY_FIXTURE_DIR "/") + QString::fromStdString(GetParam());
    QString error;
    const auto cases = readFixture(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_FALSE(cases.empty()) << "no cases in " << path.toStdString();

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    for (const FixtureCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1:%2: %3").arg(GetParam().c_str()).arg(c.line).arg(c.name).toStdString());
        QStringList arguments = c.arguments;
        for (QString &a : arguments)
            a.replace(QLatin1String("{tmp}"), tmp.path());
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(TESSALY_DEV_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted());
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.expectedStatus) << err.toStdString();
        EXPECT_EQ(out.toStdString(), c.expected.toStdString()) << err.toStdString();
        if (c.expectedErrors) {
            EXPECT_EQ(err.toStdString(), c.expectedErrors->toStdString());
        }
    }
}

std::string fixtureName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param.substr(0, info.param.rfind('.'));
    for (char &ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Data, Fixture, ::testing::ValuesIn(fixtureFiles()), fixtureName);

} // namespace
