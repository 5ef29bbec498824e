// The three tools run as the desktop runs them, on small note files.

#include "ToolRun.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using tessaly::test::readAll;
using tessaly::test::ToolRun;
using tessaly::test::writeFile;

namespace {

// Each macro must expand to a string literal, as QStringLiteral needs; the value is the program
// that ToolRun::of hands to QProcess.
const QString thumbnailer = QStringLiteral(TESSALY_THUMBNAILER);
const QString metadata = QStringLiteral(TESSALY_METADATA);
const QString preview = QStringLiteral(TESSALY_PREVIEW);

// googletest builds a new fixture object for each test, so every test starts with its own
// temporary folder and SetUp's files, and QTemporaryDir removes the folder when the object goes.
// What one test leaves behind, such as old.png, cannot reach another.
class ToolsTest : public ::testing::Test {
protected:
    // Creates all the names in badInputs except missing.tessaly, whose absence is the case. A
    // failed ASSERT here makes googletest skip the test body, so no tool runs against half a set
    // of inputs.
    void SetUp() override
    {
        // The two dots matter: MetadataIsOneJsonLine expects the title Plans.v2, so only the last
        // suffix may be dropped.
        writeFile(path("Plans.v2.tessaly"), "# Plans\n+ buy milk\n! call the bank\n= 2+2\n");
        // A lone 0xE9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte sequence,
        // which the newline after it breaks.
        writeFile(path("latin1.tessaly"), "# caf\xE9\n");
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tessaly"));
        // Opening a FIFO to read normally blocks until a writer comes, and none does here. A tool
        // stuck on it would run into ToolRun's 120000 ms limit and give status -1, not the 1 the
        // tests expect.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.tessaly")).constData(), 0600), 0);
        // The size is 16777217 bytes, one more than 16 MiB; resize sets that length without the
        // test having to write the content.
        QFile over(path("over.tessaly"));
        ASSERT_TRUE(over.open(QIODevice::WriteOnly) && over.resize(16 * 1024 * 1024 + 1));
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // The inputs every tool refuses.
    const QStringList badInputs{"missing.tessaly", "latin1.tessaly", "folder.tessaly", "fifo.tessaly",
                                "over.tessaly"};
    QTemporaryDir dir;
};

QRgb pixel(const QImage &image, int x, int y) { return image.pixel(x, y); }

TEST_F(ToolsTest, ThumbnailIsTheRequestedSquareLightUnlessDark)
{
    const struct {
        int size;
        bool dark;
        // qRgb sets alpha to 255, so a pixel that equals this is also fully opaque.
        QRgb background;
    } cases[] = {{128, false, qRgb(247, 247, 247)}, {256, true, qRgb(38, 38, 38)}, {512, false, qRgb(247, 247, 247)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString out = path(QString("thumb-%1.png").arg(c.size));
        QStringList arguments{"-s", QString::number(c.size), path("Plans.v2.tessaly"), out};
        if (c.dark)
            arguments << "--dark";
        const ToolRun run = ToolRun::of(thumbnailer, arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

        QImage image;
        ASSERT_TRUE(image.load(out, "png"));
        EXPECT_EQ(image.size(), QSize(c.size, c.size));
        // The card fills the square but its rounded corners; the lines are
        // at the top, so the bottom right is card.
        EXPECT_EQ(pixel(image, c.size - 6, c.size - 6), c.background);
        // For size 128 the two card samples are (122, 122) and (64, 126). The second can lie
        // nearer the edge because at mid-width there is no rounding.
        EXPECT_EQ(pixel(image, c.size / 2, c.size - 2), c.background);
        // The outermost pixel lies outside the rounding and must be fully transparent, so the PNG
        // has to keep its transparency.
        EXPECT_EQ(qAlpha(pixel(image, 0, 0)), 0);
        // Something other than the card is drawn near the top left: the
        // heading's text.
        bool drawn = false;
        // Searches 34 by 14 pixels and stops at the first that differs; both loops test drawn, so
        // the outer one ends too. Starting at 6 avoids the transparent corner, which would also
        // differ from the card.
        for (int y = 6; y < 20 && !drawn; ++y)
            for (int x = 6; x < 40 && !drawn; ++x)
                drawn = pixel(image, x, y) != c.background;
        EXPECT_TRUE(drawn);
    }
}

TEST_F(ToolsTest, ThumbnailerRefusesWithoutWritingAnything)
{
    for (const QString &input : badInputs) {
        SCOPED_TRACE(input.toStdString());
        const QString out = path("refused.png");
        const ToolRun run = ToolRun::of(thumbnailer, {"-s", "128", path(input), out});
        // Status 1 is for an input or output that cannot be used, 2 for a wrong command line.
        // ToolRun gives -1 for a crash or a timeout, so neither passes as a refusal.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.refusedQuietly()) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("tessaly-thumbnailer: ")) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // An existing thumbnail is left as it was.
    writeFile(path("old.png"), "old");
    EXPECT_EQ(ToolRun::of(thumbnailer, {"-s", "128", path("latin1.tessaly"), path("old.png")}).status, 1);
    EXPECT_EQ(readAll(path("old.png")), "old");

    // A folder that cannot take the PNG.
    const ToolRun unwritable =
        ToolRun::of(thumbnailer, {"-s", "128", path("Plans.v2.tessaly"), path("no/such/folder/out.png")});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_TRUE(unwritable.refusedQuietly()) << unwritable.err.toStdString();

    // In order: no arguments, no -s, a size of zero, a size that is no number, no output, one
    // argument too many, an unknown option. The note named is a good one, so only the command line
    // can cause the refusal.
    const QStringList wrong[] = {
        {},
        {path("Plans.v2.tessaly"), path("out.png")},
        {"-s", "0", path("Plans.v2.tessaly"), path("out.png")},
        {"-s", "big", path("Plans.v2.tessaly"), path("out.png")},
        {"-s", "128", path("Plans.v2.tessaly")},
        {"-s", "128", path("Plans.v2.tessaly"), path("out.png"), "extra"},
        {"-s", "128", "--light", path("Plans.v2.tessaly"), path("out.png")},
    };
    for (const QStringList &arguments : wrong) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = ToolRun::of(thumbnailer, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "usage: tessaly-thumbnailer -s SIZE INPUT OUTPUT [--dark]\n");
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

TEST_F(ToolsTest, MetadataIsOneJsonLine)
{
    const ToolRun run = ToolRun::of(metadata, {path("Plans.v2.tessaly")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    // Compared byte for byte, so key order and spacing count. The note's newlines come out
    // escaped, which keeps the output to one line; the description is the + line without its
    // marker.
    EXPECT_EQ(run.out, "{\"title\":\"Plans.v2\",\"textContent\":\"# Plans\\n+ buy milk\\n! call the bank\\n= 2+2\\n\","
                       "\"description\":\"buy milk\",\"numberOfPages\":1}\n");
    EXPECT_EQ(run.out.count('\n'), 1);
    EXPECT_TRUE(QJsonDocument::fromJson(run.out).isObject());

    writeFile(path("empty.tessaly"), "");
    // An empty note is accepted, and the description and numberOfPages keys are left out rather
    // than written empty.
    EXPECT_EQ(ToolRun::of(metadata, {path("empty.tessaly")}).out, "{\"title\":\"empty\",\"textContent\":\"\"}\n");

    for (const QString &input : badInputs) {
        SCOPED_TRACE(input.toStdString());
        const ToolRun refused = ToolRun::of(metadata, {path(input)});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.refusedQuietly()) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.startsWith("tessaly-metadata: ")) << refused.err.toStdString();
    }
    // One argument is the right number, so the --json case shows that an unknown option is not
    // taken for a file name, which would give status 1.
    for (const QStringList &arguments : {QStringList{}, QStringList{"a", "b"}, QStringList{"--json"}}) {
        const ToolRun wrong = ToolRun::of(metadata, arguments);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.err, "usage: tessaly-metadata FILE\n");
        EXPECT_TRUE(wrong.out.isEmpty());
    }
}

TEST_F(ToolsTest, PreviewDrawsTheWindowOffscreen)
{
    const struct {
        QStringList options;
        QSize size;
        QRgb background;
    } cases[] = {
        {{}, {600, 400}, qRgb(255, 255, 255)},
        {{"--dark"}, {600, 400}, qRgb(38, 38, 38)},
        {{"--size", "320x480"}, {320, 480}, qRgb(255, 255, 255)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = path("preview.png");
        const ToolRun run = ToolRun::of(preview, QStringList{path("Plans.v2.tessaly"), "--png", out} + c.options);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        QImage image;
        ASSERT_TRUE(image.load(out, "png"));
        EXPECT_EQ(image.size(), c.size);
        // Samples (2, 398) and (598, 398) at 600x400, and (2, 478) and (318, 478) at 320x480: the
        // background must reach both bottom corners, unlike the thumbnail's rounded card.
        EXPECT_EQ(pixel(image, 2, c.size.height() - 2), c.background);
        EXPECT_EQ(pixel(image, c.size.width() - 2, c.size.height() - 2), c.background);
        // The next case uses the same name, so a leftover image could otherwise be loaded in place
        // of one that was never written.
        QFile::remove(out);
    }

    for (const QString &input : badInputs) {
        SCOPED_TRACE(input.toStdString());
        const ToolRun refused = ToolRun::of(preview, {path(input), "--png", path("refused.png")});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.refusedQuietly()) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.startsWith("tessaly-preview: ")) << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("refused.png")));
    }
    // Besides the empty list: a second file, --png without its value, a size without the x, and a
    // size of zero width.
    const QStringList wrong[] = {
        {},
        {path("Plans.v2.tessaly"), path("latin1.tessaly")},
        {path("Plans.v2.tessaly"), "--png"},
        {path("Plans.v2.tessaly"), "--png", path("out.png"), "--size", "600"},
        {path("Plans.v2.tessaly"), "--png", path("out.png"), "--size", "0x400"},
        // The image's options without an image.
        {path("Plans.v2.tessaly"), "--dark"},
    };
    for (const QStringList &arguments : wrong) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = ToolRun::of(preview, arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "usage: tessaly-preview FILE [--png OUT [--size WxH] [--dark]]\n");
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

} // namespace
