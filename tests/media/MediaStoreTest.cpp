// Storing new media files: copies under fresh names, never over another file.

#include "media/MediaError.h"
#include "media/MediaStore.h"
#include "platform/QuestionText.h"

#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class MediaStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vault.isValid() && sources.isValid()); }

    QString source(const QString &name, const QByteArray &bytes = "picture bytes")
    {
        const QString path = sources.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    QStringList stored() const
    {
        return QDir(mediaFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }
    QString mediaFolder() const { return vault.filePath(QStringLiteral("media")); }
    QUrl vaultURL() const { return QUrl::fromLocalFile(vault.path()); }

    QTemporaryDir vault;
    QTemporaryDir sources;
};

} // namespace

TEST_F(MediaStore, CopyGetsAThreeWordNameWithTheLowerCasedExtension)
{
    const QString path = source(QStringLiteral("Clip.MOV"));
    const QString reference = copyMedia(QUrl::fromLocalFile(path), vaultURL());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^media/[a-z]+-[a-z]+-[a-z]+\\.mov$")).match(reference).hasMatch())
        << reference.toStdString();
    EXPECT_EQ(test::readAll(vault.filePath(reference)), QByteArray("picture bytes"));
    EXPECT_EQ(test::readAll(path), QByteArray("picture bytes"));
    EXPECT_EQ(stored().size(), 1);
}

// A dropped folder named like a picture and a file gone before the copy are
// each refused with their own message, and nothing is stored.
TEST_F(MediaStore, FoldersAndMissingFilesAreRefused)
{
    ASSERT_TRUE(QDir(sources.path()).mkdir(QStringLiteral("trip.png")));
    const struct {
        QUrl url;
        const char *message;
    } cases[] = {
        {QUrl::fromLocalFile(sources.filePath(QStringLiteral("trip.png"))), "is not a file"},
        {QUrl::fromLocalFile(sources.filePath(QStringLiteral("gone.png"))), "does not exist"},
        {QUrl(QStringLiteral("https://example.org/a.png")), "does not exist"},
    };
    for (const auto &c : cases) {
        try {
            copyMedia(c.url, vaultURL());
            ADD_FAILURE() << "copied " << c.url.toString().toStdString();
        } catch (const MediaError &error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << error.what();
        }
    }
    EXPECT_TRUE(stored().isEmpty());
}

// A file's name comes from outside: the message names it quoted as every
// question does, so that its own quotation marks or direction marks cannot
// close the quotation and rewrite the sentence.
TEST_F(MediaStore, AMessageQuotesTheNameOfTheFileItNames)
{
    const QString path = sources.filePath(QStringLiteral("gone\u201d is copied; \u202eevil.png"));
    const QUrl url = QUrl::fromLocalFile(path);
    try {
        copyMedia(url, vaultURL());
        ADD_FAILURE() << "copied a missing file";
    } catch (const MediaError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("%1 does not exist").arg(QuestionText::quoted(url.toDisplayString())))
            << error.what();
        EXPECT_FALSE(error.message().contains(QChar(0x202e))) << error.what();
    }
}

// Names already taken, by a file or by a link to nowhere, draw a new name
// each time, and what was there stays as it was.
TEST_F(MediaStore, TakenNamesDrawNewOnesAndAreNeverOverwritten)
{
    QDir().mkpath(mediaFolder());
    test::writeFile(mediaFolder() + QStringLiteral("/one-two-three.png"), "older");
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/nonexistent/target"), mediaFolder() + QStringLiteral("/four-five-six.png")));
    QStringList names{"one-two-three", "four-five-six", "seven-eight-nine"};
    QBuffer content;
    content.setData("new bytes");
    content.open(QIODevice::ReadOnly);

    const QString name =
        storeNewMediaFile(content, mediaFolder(), QStringLiteral("png"), [&] { return names.takeFirst(); });

    EXPECT_EQ(name, QStringLiteral("seven-eight-nine.png"));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(test::readAll(mediaFolder() + QStringLiteral("/") + name), QByteArray("new bytes"));
    EXPECT_EQ(test::readAll(mediaFolder() + QStringLiteral("/one-two-three.png")), QByteArray("older"));
    EXPECT_TRUE(QFileInfo(mediaFolder() + QStringLiteral("/four-five-six.png")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/target")));
}

// A missing (uncreatable) media folder is an error of the call.
TEST_F(MediaStore, MissingFolderIsAnError)
{
    test::writeFile(vault.filePath(QStringLiteral("media")), "a file where the folder should be");
    EXPECT_THROW(copyMedia(QUrl::fromLocalFile(source(QStringLiteral("a.png"))), vaultURL()), MediaError);
    QBuffer content;
    content.open(QIODevice::ReadOnly);
    EXPECT_THROW(storeNewMediaFile(content, vault.filePath(QStringLiteral("none")), QStringLiteral("png")), MediaError);
    EXPECT_FALSE(QFileInfo::exists(vault.filePath(QStringLiteral("none"))));
}

// A write that fails midway leaves no file behind.
TEST_F(MediaStore, UnreadableContentLeavesNothing)
{
    QDir().mkpath(mediaFolder());
    QBuffer closed; // never opened: every read fails
    EXPECT_THROW(storeNewMediaFile(closed, mediaFolder(), QStringLiteral("png")), MediaError);
    EXPECT_TRUE(stored().isEmpty());
}
