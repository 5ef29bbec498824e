/*
 * Reads files from outside under strict conditions and checks what is refused and with which
 * message. The fixture lays out ordinary files beside a folder, a FIFO, a device and links to
 * them. One table runs each through readText and readBytes, which should differ only where the
 * bytes are not UTF-8. A second covers readStart, which gives the beginning of a file cut at a
 * line end, or at a character when no whole line fits.
 */
#include "platform/OutsideFile.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly;

namespace {

using Failure = OutsideFile::Failure;
using Links = OutsideFile::Links;

class OutsideFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::writeFile(path("note.tessaly"), "# Title\n+ task\n");
        // In UTF-8 the byte E9 opens a three-byte character, and the newline after it cannot
        // continue one.
        test::writeFile(path("latin1.tessaly"), "caf\xe9\n");
        // Ends on the first byte of a two-byte character, so the error shows only once the decoder
        // is told that the input is over.
        test::writeFile(path("cut.tessaly"), "caf\xc3");
        test::writeFile(path("ten.tessaly"), QByteArray(10, 'a'));
        ASSERT_TRUE(QDir().mkpath(path("folder.tessaly")));
        // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test
        // instead of failing it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.tessaly")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(path("note.tessaly"), path("link.tessaly")));
        // The device never runs out of bytes and reports a size of 0, so a size check alone would
        // let it through; it has to be refused by its type.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero.tessaly")));
        ASSERT_TRUE(QFile::link(path("fifo.tessaly"), path("fifo-link.tessaly")));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

TEST_F(OutsideFileTest, ReadsOnlyWholeRegularUtf8FilesWithinTheLimit)
{
    const struct {
        const char *name;
        Links links;
        // The limit is inclusive: the ten-byte file passes with 10 and is too large with 9.
        qint64 limit;
        Failure failure;
        // Just the end of the message; the path in front of it differs from run to run and is
        // checked separately.
        const char *error;
    } cases[] = {
        {"note.tessaly", Links::follow, 100, Failure::none, ""},
        {"ten.tessaly", Links::follow, 10, Failure::none, ""},
        {"ten.tessaly", Links::follow, 9, Failure::tooLarge, ": larger than 9 bytes"},
        {"link.tessaly", Links::follow, 100, Failure::none, ""},
        {"link.tessaly", Links::refuse, 100, Failure::notRegular, ": not a regular file"},
        {"zero.tessaly", Links::follow, 100, Failure::notRegular, ": not a regular file"},
        {"fifo.tessaly", Links::follow, 100, Failure::notRegular, ": not a regular file"},
        {"fifo-link.tessaly", Links::follow, 100, Failure::notRegular, ": not a regular file"},
        {"folder.tessaly", Links::follow, 100, Failure::notRegular, ": not a regular file"},
        {"missing.tessaly", Links::follow, 100, Failure::unreadable, ": No such file or directory"},
        {"latin1.tessaly", Links::follow, 100, Failure::notUtf8, " is not valid UTF-8"},
        {"cut.tessaly", Links::follow, 100, Failure::notUtf8, " is not valid UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OutsideFile::Text read = OutsideFile::readText(path(c.name), c.links, c.limit);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.text.has_value(), c.failure == Failure::none);
        if (c.failure == Failure::none) {
            // Encoding the text again must give the file's exact bytes, so nothing was dropped or
            // replaced in decoding.
            EXPECT_EQ(read.text->toUtf8(), test::readAll(path(c.name)));
            EXPECT_TRUE(read.error.isEmpty());
        } else {
            EXPECT_TRUE(read.error.contains(path(c.name))) << read.error.toStdString();
            EXPECT_TRUE(read.error.endsWith(QString::fromLatin1(c.error))) << read.error.toStdString();
        }
        // The bytes are refused alike, but for the decoding.
        const OutsideFile::Bytes bytes = OutsideFile::readBytes(path(c.name), c.links, c.limit);
        // Bytes are not decoded, so the two files with broken UTF-8 are read here without a
        // failure.
        EXPECT_EQ(bytes.failure, c.failure == Failure::notUtf8 ? Failure::none : c.failure);
    }
    EXPECT_EQ(OutsideFile::sizeText(OutsideFile::maximumSize), QStringLiteral("16 MiB"));
}

TEST_F(OutsideFileTest, TheStartOfAFileEndsAfterItsLastWholeLine)
{
    test::writeFile(path("lines.tessaly"), "one\ntwo\nthree\n");
    // Three two-byte characters and a newline. Three bytes end inside the second character, which
    // leaves one; four bytes hold exactly two.
    test::writeFile(path("long.tessaly"), "\xc3\xa9\xc3\xa9\xc3\xa9\n");
    const struct {
        const char *name;
        // The lines take 4, 4 and 6 bytes, 14 in all. At 13 only the last newline is missing, yet
        // the whole third line goes; 8 ends right after the second newline, and 7 falls just short
        // of it, leaving "one".
        qint64 bytes;
        const char *text;
    } cases[] = {
        {"lines.tessaly", 100, "one\ntwo\nthree\n"},
        {"lines.tessaly", 14, "one\ntwo\nthree\n"},
        {"lines.tessaly", 13, "one\ntwo\n"},
        {"lines.tessaly", 8, "one\ntwo\n"},
        {"lines.tessaly", 7, "one\n"},
        // One line longer than the start: cut before a character.
        {"long.tessaly", 3, "\xc3\xa9"},
        {"long.tessaly", 4, "\xc3\xa9\xc3\xa9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes));
        const OutsideFile::Text read = OutsideFile::readStart(path(c.name), c.bytes);
        ASSERT_TRUE(read.text) << read.error.toStdString();
        EXPECT_EQ(*read.text, QString::fromUtf8(c.text));
    }
    // What the whole file may not be, its start may not be either.
    EXPECT_EQ(OutsideFile::readStart(path("ten.tessaly"), 4, Links::follow, 9).failure, Failure::tooLarge);
    // Asking for a few bytes does not relax the check on the file's type.
    EXPECT_EQ(OutsideFile::readStart(path("fifo.tessaly"), 4).failure, Failure::notRegular);
}

} // namespace
