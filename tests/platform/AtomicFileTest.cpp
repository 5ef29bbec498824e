#include "platform/AtomicFile.h"
#include "platform/Logging.h"
#include "platform/Settings.h"

#include "FileSizeLimit.h"
#include "LogCapture.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

using tessaly::AtomicFile;
using tessaly::Settings;
using tessaly::test::FileSizeLimit;
using tessaly::test::LogCapture;
using tessaly::test::readAll;

namespace {

// A writer of whole files: none on success, else the failure it reported.
struct FileWriter {
    const char *name;
    std::function<std::optional<QString>(const QString &path, const QByteArray &bytes)> write;
};

const FileWriter atomicFileWriter{"AtomicFile", &AtomicFile::write};

// The settings store writes its whole file at each change and logs a failure.
const FileWriter settingsWriter{"Settings", [](const QString &path, const QByteArray &bytes) {
                                    Settings settings(path);
                                    LogCapture log(tessaly::log::settings());
                                    settings.setString(QStringLiteral("text"), QString::fromLatin1(bytes));
                                    const QStringList lines = log.take();
                                    return lines.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(lines.join(QLatin1Char('\n')));
                                }};

} // namespace

// A write the disk cannot take (here: past the file size limit, as on a full
// disk) must fail, say so, and leave the old file whole, whether the bytes
// are few (Qt keeps those in a buffer until the commit) or many.
TEST(AtomicFile, FailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const FileWriter &writer : {atomicFileWriter, settingsWriter}) {
        for (const qsizetype size : {qsizetype(500), qsizetype(100000)}) {
            SCOPED_TRACE(std::string(writer.name) + " " + std::to_string(size));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("file.json"));
            ASSERT_EQ(writer.write(path, "old"), std::nullopt);
            const QByteArray before = readAll(path);
            ASSERT_FALSE(before.isEmpty());
            ASSERT_LT(before.size(), 100);

            const QByteArray bytes(size, 'x');
            std::optional<QString> failure;
            {
                FileSizeLimit limit(100);
                ASSERT_TRUE(limit.isActive());
                failure = writer.write(path, bytes);
            }
            ASSERT_TRUE(failure.has_value());
            EXPECT_TRUE(failure->contains(tooLarge)) << failure->toStdString();
            EXPECT_EQ(readAll(path), before);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.json")})
                << "the temporary file is left behind";

            // Once the disk takes it, the same write goes through.
            EXPECT_EQ(writer.write(path, bytes), std::nullopt);
            EXPECT_TRUE(readAll(path).contains(bytes));
        }
    }
}

TEST(AtomicFile, ReplacesTheFileAndReportsAMissingFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.tessaly"));
    EXPECT_EQ(AtomicFile::write(path, "first"), std::nullopt);
    EXPECT_EQ(AtomicFile::write(path, ""), std::nullopt);
    EXPECT_EQ(readAll(path), QByteArray());
    EXPECT_TRUE(AtomicFile::write(dir.filePath(QStringLiteral("gone/note.tessaly")), "x").has_value());
}
