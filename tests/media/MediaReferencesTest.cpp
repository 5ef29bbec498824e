// Resolving a note's media reference back to a file.

#include "media/MediaLibrary.h"
#include "media/MediaReferences.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Checks which file a reference written in a note leads to, both as a path and as an image source.
// The tests place small files under a vault, an external folder or the internal storage root,
// resolve a reference and compare the result with the place expected to win. The active vault, the
// active external folder and the internal media folder are shared by the whole process, so
// TearDown resets all three.
class MediaReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vault.isValid());
        internal = internalStorageRoot();
    }
    void TearDown() override
    {
        setActiveVaultURL({});
        setActiveExternalMediaURL({});
        // The internal folder is not one of the fixture's temporary folders, so a file left in it
        // would be found by a later test. Asking for its path also creates it, which is why the
        // removal comes last.
        QDir(internalMediaDirectory()).removeRecursively();
    }

    // Makes the parent folders first, so that a case can name a file in a folder that does not
    // exist yet. The content is of no account, as only the path is resolved.
    static void place(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        test::writeFile(path, "x");
    }

    QUrl vaultURL() const { return QUrl::fromLocalFile(vault.path()); }

    QTemporaryDir vault;
    QString internal;
};

} // namespace

TEST_F(MediaReferences, OtherForms)
{
    EXPECT_EQ(alternateMediaReferences(QStringLiteral("media/a.png")), QStringList{"images/a.png"});
    EXPECT_EQ(alternateMediaReferences(QStringLiteral("images/a.png")), QStringList{"media/a.png"});
    // The folder name is matched by case, and a bare file name has no second form.
    EXPECT_TRUE(alternateMediaReferences(QStringLiteral("Media/a.png")).isEmpty());
    EXPECT_TRUE(alternateMediaReferences(QStringLiteral("a.png")).isEmpty());
}

TEST_F(MediaReferences, PathsAndAddressesComeBackTrimmedOnly)
{
    // A vault is passed and still plays no part. The tilde is not expanded here either, unlike in
    // resolveImageSource.
    for (const char *reference : {"/abs/a.png", "~/a.png", "https://example.org/a.png", "x://y"})
        EXPECT_EQ(resolveMediaPath(QString::fromLatin1(reference), vaultURL()), QString::fromLatin1(reference));
    // Trimming covers the no-break space as well as plain spaces and tabs.
    EXPECT_EQ(resolveMediaPath(QStringLiteral("\u00a0 /abs/a.png\t")), QStringLiteral("/abs/a.png"));
    // The space inside a web address stays as written, whereas a file path is percent-encoded.
    EXPECT_EQ(resolveImageSource(QStringLiteral(" https://example.org/a b.png ")),
              QStringLiteral("https://example.org/a b.png"));
}

// Each case places files, then resolves a reference with the vault passed.
TEST_F(MediaReferences, ResolutionOrder)
{
    // Where no listed file matches, the expected path is simply where the written reference would
    // be in the first base, so it need not exist.
    const struct {
        const char *name;
        QStringList files; // relative to "V" (vault), "E" (external) or "I" (internal root)
        bool externalSet;
        const char *reference;
        const char *expected;
    } cases[] = {
        {"media form in the vault", {"V/media/a.png"}, false, "media/a.png", "V/media/a.png"},
        {"spaces and tabs around", {"V/media/a.png"}, false, " \t\u3000media/a.png ", "V/media/a.png"},
        {"old form finds new folder", {"V/media/a.png"}, false, "images/a.png", "V/media/a.png"},
        {"new form finds old folder", {"V/images/a.png"}, false, "media/a.png", "V/images/a.png"},
        {"written form first", {"V/images/a.png", "V/media/a.png"}, false, "images/a.png", "V/images/a.png"},
        {"external before vault", {"V/media/a.png", "E/media/a.png"}, true, "media/a.png", "E/media/a.png"},
        {"vault before internal", {"I/media/a.png", "V/media/a.png"}, false, "media/a.png", "V/media/a.png"},
        {"internal last", {"I/media/a.png"}, true, "media/a.png", "I/media/a.png"},
        {"bare name in the root", {"V/a.png", "V/media/b.png"}, false, "a.png", "V/a.png"},
        {"bare name not in media", {"V/media/b.png"}, false, "b.png", "V/b.png"},
        {"missing: first base", {}, true, "images/a.png", "E/images/a.png"},
        {"missing: vault without external", {}, false, "media/a.png", "V/media/a.png"},
        {"line break kept", {"V/media/a.png"}, false, "media/a.png\n", "V/media/a.png\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so that files placed for one row cannot answer for the next.
        QTemporaryDir folders;
        const QString vaultPath = folders.path() + QStringLiteral("/vault");
        const QString externalPath = folders.path() + QStringLiteral("/external");
        QDir().mkpath(vaultPath);
        QDir().mkpath(externalPath);
        // Swaps the leading letter for its base and keeps the slash after it: "E/media/a.png"
        // becomes the external path followed by "/media/a.png".
        const auto expand = [&](const QString &relative) {
            const QString base = relative.startsWith('V') ? vaultPath
                : relative.startsWith('E')                ? externalPath
                                                          : internal;
            return base + relative.mid(1);
        };
        // The internal root is shared by all rows. Without this, I/media/a.png from "internal
        // last" would still be there for "missing: first base", whose images/a.png also tries
        // media/a.png, and the result would be the internal file instead of E/images/a.png.
        QDir(internalMediaDirectory()).removeRecursively();
        // Cleared as well as set, since the value would otherwise carry over from the row before.
        setActiveExternalMediaURL(c.externalSet ? QUrl::fromLocalFile(externalPath) : QUrl());
        for (const QString &file : c.files)
            place(expand(file));
        // Read as UTF-8 because one reference contains an ideographic space, which Latin-1 would
        // turn into three other characters.
        EXPECT_EQ(resolveMediaPath(QString::fromUtf8(c.reference), QUrl::fromLocalFile(vaultPath)),
                  expand(QString::fromUtf8(c.expected)));
    }
}

TEST_F(MediaReferences, ActiveVaultServesWhenNoneIsPassed)
{
    // None of the files in this test exists, so each result shows just which base comes first: the
    // internal root with no vault known, then the active vault, then the passed vault ahead of the
    // active one.
    EXPECT_EQ(resolveMediaPath(QStringLiteral("media/a.png")), internal + QStringLiteral("/media/a.png"));
    setActiveVaultURL(vaultURL());
    EXPECT_EQ(resolveMediaPath(QStringLiteral("media/a.png")), vault.path() + QStringLiteral("/media/a.png"));
    QTemporaryDir other;
    EXPECT_EQ(resolveMediaPath(QStringLiteral("media/a.png"), QUrl::fromLocalFile(other.path())),
              other.path() + QStringLiteral("/media/a.png"));
}

TEST_F(MediaReferences, ImageSourcesAreFileUrls)
{
    place(vault.path() + QStringLiteral("/media/a b.png"));
    EXPECT_EQ(resolveImageSource(QStringLiteral(" media/a b.png"), vaultURL()),
              QUrl::fromLocalFile(vault.path() + QStringLiteral("/media/a b.png")).toString(QUrl::FullyEncoded));
    // Spells out the %20, so that the encoding is checked without relying on QUrl for the expected
    // value.
    EXPECT_TRUE(resolveImageSource(QStringLiteral("media/a b.png"), vaultURL()).endsWith("/media/a%20b.png"));
    // Here the tilde becomes the home folder, and the file does not have to exist.
    EXPECT_EQ(resolveImageSource(QStringLiteral("~/pictures/c.png")),
              QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/pictures/c.png")).toString(QUrl::FullyEncoded));
}

// Resolving runs for every picture drawn and touches nothing; storing a
// file is what makes its folder.
TEST_F(MediaReferences, ResolvingCreatesNoFolderAndStoringDoes)
{
    // Put together by hand, because internalMediaDirectory() would create the very folder whose
    // absence is checked below.
    const QString folder = internal + QStringLiteral("/media");
    QDir(folder).removeRecursively();
    EXPECT_EQ(resolveMediaPath(QStringLiteral("media/a.png")), folder + QStringLiteral("/a.png"));
    EXPECT_EQ(resolveImageSource(QStringLiteral("images/a.png")),
              QUrl::fromLocalFile(internal + QStringLiteral("/images/a.png")).toString(QUrl::FullyEncoded));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // With no vault passed and no external folder set, this falls through to the internal folder
    // and creates it.
    EXPECT_EQ(mediaDirectory(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
