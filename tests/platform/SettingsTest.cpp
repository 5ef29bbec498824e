/*
 * Drives the settings store through temporary folders and checks both what its getters answer and
 * what lies on disk. A test changes the store through typed setters, then looks at the result
 * through the same store, a second store on the same path, the parsed JSON or the raw bytes.
 * Nothing here asks for a save: files are read while the store that wrote them still lives, so a
 * setter has to have written by the time it returns. The last test stands apart and only compares
 * the application's paths.
 */
#include "platform/AppPaths.h"
#include "platform/Logging.h"
#include "platform/Settings.h"

#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessaly::Settings;
using tessaly::test::readAll;
using tessaly::test::writeFile;

namespace {

// An absent file, bytes that do not parse and a root that is no object all come back as an empty
// object, so a test that expects a key or a size fails on the comparison.
QJsonObject fileObject(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

TEST(Settings, ValuesKeepTheirTypeAcrossARestart)
{
    QTemporaryDir dir;
    // The fresh temporary folder holds no "Tessaly" folder yet, so the first write depends on the
    // store making it.
    const QString path = dir.filePath(QStringLiteral("Tessaly/settings.json"));
    {
        // The inner scope ends the first store before the second opens the path, so the values
        // compared below can have come only from the file.
        Settings s(path);
        s.setBool(QStringLiteral("flag"), true);
        s.setNumber(QStringLiteral("days"), 7);
        s.setNumber(QStringLiteral("size"), 13.5);
        s.setString(QStringLiteral("text18"), QStringLiteral("18"));
        // The length has to be given: the first byte is NUL, and without a length the array would
        // end there and be empty.
        s.setData(QStringLiteral("blob"), QByteArray("\x00\x01zz", 4));
    }
    Settings s(path);
    EXPECT_EQ(s.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(s.numberValue(QStringLiteral("days")), 7.0);
    EXPECT_EQ(s.numberValue(QStringLiteral("size")), 13.5);
    EXPECT_EQ(s.stringValue(QStringLiteral("text18")), QStringLiteral("18"));
    EXPECT_EQ(s.dataValue(QStringLiteral("blob")), QByteArray("\x00\x01zz", 4));

    // A value of one type never answers as another.
    EXPECT_FALSE(s.numberValue(QStringLiteral("text18")).has_value());
    EXPECT_FALSE(s.boolValue(QStringLiteral("days")).has_value());
    EXPECT_FALSE(s.stringValue(QStringLiteral("blob")).has_value());
    EXPECT_FALSE(s.dataValue(QStringLiteral("text18")).has_value());
    EXPECT_FALSE(s.stringValue(QStringLiteral("flag")).has_value());
    EXPECT_EQ(s.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);
    // In the file the blob is a JSON object, so loading has to turn it back into bytes and not
    // hand out a map.
    EXPECT_EQ(s.value(QStringLiteral("blob")).typeId(), QMetaType::QByteArray);
    EXPECT_FALSE(s.value(QStringLiteral("missing")).isValid());
}

TEST(Settings, FileFormatIsAFlatJsonObjectWithTaggedData)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Settings s(path);
    s.setBool(QStringLiteral("b"), false);
    s.setString(QStringLiteral("t"), QStringLiteral("18"));
    s.setNumber(QStringLiteral("n"), 18);
    s.setData(QStringLiteral("d"), QByteArray("hi"));
    const QJsonObject o = fileObject(path);
    EXPECT_TRUE(o.value(QStringLiteral("b")).isBool());
    EXPECT_EQ(o.value(QStringLiteral("t")), QJsonValue(QStringLiteral("18")));
    EXPECT_EQ(o.value(QStringLiteral("n")), QJsonValue(18));
    // The bytes 0x68 0x69 of "hi" are "aGk=" in Base64. The "$data" key sets them apart from a
    // plain string with the same text.
    EXPECT_EQ(o.value(QStringLiteral("d")).toObject(),
              QJsonObject({{QStringLiteral("$data"), QStringLiteral("aGk=")}}));
    EXPECT_EQ(o.size(), 4);
}

TEST(Settings, ChangedOnlyOnARealChangeAndReadingWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Settings s(path);
    // The spy listens before the default is read, so a signal sent by mere reading would spoil the
    // count below.
    QSignalSpy spy(&s, &Settings::changed);
    EXPECT_EQ(s.boolValue(QStringLiteral("x"), true), true);
    EXPECT_FALSE(QFile::exists(path)) << "reading a default must not write it";

    s.setBool(QStringLiteral("x"), true);
    s.setBool(QStringLiteral("x"), true);
    s.setNumber(QStringLiteral("x"), 1); // a number is not the Boolean true
    s.remove(QStringLiteral("x"));
    s.remove(QStringLiteral("x"));
    // The three signals are the first setBool, the change from true to the number 1 and the first
    // remove. Setting true again and removing an absent key send none.
    ASSERT_EQ(spy.count(), 3);
    for (const auto &args : spy)
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("x"));
    EXPECT_FALSE(s.contains(QStringLiteral("x")));
}

TEST(Settings, ReloadReportsWhatAnotherWriterChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Settings a(path);
    // Both stores open before the write, so this one starts without the key. Opened later, it
    // would already hold "v" and reload would have no change to report.
    Settings b(path);
    a.setString(QStringLiteral("k"), QStringLiteral("v"));
    QSignalSpy spy(&b, &Settings::changed);
    b.reload();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(b.stringValue(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(Settings, UnreadableFileActsAsEmptyAndIsReplacedOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not json");
    // Closing flushes the buffered bytes. Before that the store could find an empty file instead
    // of the broken text.
    f.close();
    Settings s(path);
    EXPECT_FALSE(s.contains(QStringLiteral("k")));
    s.setBool(QStringLiteral("k"), true);
    EXPECT_TRUE(fileObject(path).value(QStringLiteral("k")).toBool());
}

// A file cut short by a crash or edited by hand keeps its values: the first
// write moves it aside under the next free ".damaged" name instead of
// replacing it.
TEST(Settings, DamagedFileIsKeptAsideBeforeTheFirstWrite)
{
    // An object cut short, roots that are an array and a number, an empty file, and a string whose
    // last byte starts a two-byte character that never ends.
    const QByteArray damaged[] = {
        QByteArray(R"({"appearance": "dark", "fontSize": 15,)"),
        QByteArray("[1, 2]"),
        QByteArray("15"),
        QByteArray(""),
        QByteArray("{\"k\": \"caf\xc3\"}"),
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, bytes);
        // Taking the first backup name forces the store on to ".damaged.2" and shows that an older
        // backup is not overwritten.
        writeFile(path + QStringLiteral(".damaged"), "older");
        // The capture starts before the store is built, because the first entry expected comes
        // from loading.
        tessaly::test::LogCapture log(tessaly::log::settings());
        Settings s(path);
        EXPECT_FALSE(s.contains(QStringLiteral("appearance")));
        ASSERT_EQ(log.take().size(), 1);
        // Reading alone changes nothing on disk.
        EXPECT_EQ(readAll(path), bytes);

        s.setString(QStringLiteral("newNote"), QStringLiteral("none"));
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged.2")), bytes);
        EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), QByteArray("older"));
        EXPECT_EQ(fileObject(path), QJsonObject({{QStringLiteral("newNote"), QStringLiteral("none")}}));
        EXPECT_EQ(log.take().size(), 1);

        // Only once: the later writes replace the store's own file.
        s.setString(QStringLiteral("other"), QStringLiteral("x"));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged.3")));
        EXPECT_EQ(fileObject(path).size(), 2);
    }
}

TEST(Settings, ReadableFileIsNeverKeptAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeFile(path, R"({"appearance": "dark"})");
    Settings s(path);
    s.setNumber(QStringLiteral("fontSize"), 15);
    // The whole folder is listed, so a backup left under any other visible name fails too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
    EXPECT_EQ(fileObject(path).value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));

    // Damaged by another writer while running: the values held are kept.
    writeFile(path, "{");
    // The reload meets "{" and must not empty the store. The next write then has to keep the
    // broken bytes aside and build the new file from the values still in memory, "appearance"
    // among them.
    s.reload();
    EXPECT_EQ(s.stringValue(QStringLiteral("appearance")), QStringLiteral("dark"));
    s.setBool(QStringLiteral("k"), true);
    EXPECT_EQ(readAll(path + QStringLiteral(".damaged")), QByteArray("{"));
    EXPECT_EQ(fileObject(path).value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
}

TEST(AppPaths, FollowXdgFolders)
{
    // The expected paths come from the environment, so the test needs both XDG variables set. An
    // unset one reads as empty and leaves just "/Tessaly/settings.json" to compare with.
    EXPECT_EQ(tessaly::AppPaths::settingsFile(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessaly/settings.json"));
    EXPECT_EQ(tessaly::AppPaths::databaseFile(),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tessaly/db.sqlite"));
}
