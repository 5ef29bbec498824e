/*
 * Checks the credits the program shows, for libraries and for fonts, from the decoding of single
 * files up to the data bundled with it. Acknowledgements come from one JSON file that is accepted
 * or refused as a whole, whereas font licences are gathered folder by folder and a family without
 * a readable licence is left out. Loading reports failure as an empty list in both cases, which is
 * why the bundled file is also decoded directly. Cases for damaged input write their own files
 * into temporary directories.
 */
#include "settings/Acknowledgement.h"
#include "settings/FontLicense.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly;
using test::writeFile;

namespace {

// A complete element that decodes by itself. Joined with a faulty one, it shows that a single bad
// element makes the whole list fail.
const QByteArray lib = R"({"name":"zlib","copyright":"(C) J","license":"Zlib","url":"https://zlib.net","text":"T"})";

TEST(AcknowledgementTest, DecodesOnlyAnArrayOfCompleteTextObjects)
{
    const auto good = Acknowledgement::decodeList(
        R"([{"text":"Full <b>text</b>","url":"u","license":"MIT","copyright":"c","name":"a","version":3},)" + lib + "]");
    ASSERT_TRUE(good);
    ASSERT_EQ(good->size(), 2);
    // Member order in the object does not matter; other members are ignored.
    EXPECT_EQ(good->at(0), (Acknowledgement{"a", "c", "MIT", "u", "Full <b>text</b>"}));
    EXPECT_EQ(good->at(1).name, QStringLiteral("zlib"));
    // An empty array is a valid list of nothing, unlike the refusals below, which give no list at
    // all.
    EXPECT_EQ(Acknowledgement::decodeList("[]"), QList<Acknowledgement>());

    // All five members must be present under their exact names and hold strings. The null bytes
    // are added as a QByteArray with a length, since they would end a string literal early.
    const struct {
        const char *what;
        QByteArray json;
    } refused[] = {
        {"empty", ""},
        {"a null url in one element", "[" + lib + R"(,{"name":"a","copyright":"c","license":"l","url":null,"text":"t"}])"},
        {"a member missing", R"([{"name":"a","copyright":"c","license":"l","url":"u"}])"},
        {"a member in other letter case", R"([{"Name":"a","copyright":"c","license":"l","url":"u","text":"t"}])"},
        {"a number for text", R"([{"name":"a","copyright":"c","license":"l","url":"u","text":1}])"},
        {"an element that is not an object", "[" + lib + ",\"x\"]"},
        {"an object at the top", lib},
        {"cut short", "[" + lib.left(40)},
        {"nulls after the array", "[" + lib + "]" + QByteArray(3, '\0')},
        {"a null byte inside", "[" + lib + QByteArray(1, '\0') + "]"},
        {"invalid UTF-8 in a text", R"([{"name":"a)" + QByteArray("\xff\xfe") + R"(","copyright":"c","license":"l","url":"u","text":"t"}])"},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(Acknowledgement::decodeList(c.json)) << c.what;
}

TEST(AcknowledgementTest, LoadsFromTheRootAndListsNothingForAnythingButARegularReadableFile)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EXPECT_TRUE(Acknowledgement::loadAll(root.path()).isEmpty());
    const QString file = root.filePath(Acknowledgement::fileName);
    // Opening a pipe for reading blocks until something opens it for writing, so a loader that did
    // not check the kind of file first would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // A pipe is never opened, so nothing waits for a writer.
    EXPECT_TRUE(Acknowledgement::loadAll(root.path()).isEmpty());
    // The same name is used in turn for a pipe, a folder and a regular file, so each has to be
    // removed before the next is made.
    QFile::remove(file);
    ASSERT_TRUE(QDir(root.path()).mkdir(Acknowledgement::fileName));
    EXPECT_TRUE(Acknowledgement::loadAll(root.path()).isEmpty());
    QDir(root.path()).rmdir(Acknowledgement::fileName);
    writeFile(file, "[" + lib + "]");
    const auto loaded = Acknowledgement::loadAll(root.path());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded.first().url, QStringLiteral("https://zlib.net"));
}

// The file the program carries: a broken one would silently credit nobody.
TEST(AcknowledgementTest, BundledFileDecodesStrictlyAndCreditsEachDependencyWithItsFullLicence)
{
    // Decoded directly because loadAll() returns a plain list, in which a refused file looks the
    // same as an empty one. The comparison below then ties the two paths together.
    QFile file(Acknowledgement::bundledRoot + QLatin1Char('/') + Acknowledgement::fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = Acknowledgement::decodeList(file.readAll());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(Acknowledgement::loadAll(Acknowledgement::bundledRoot), *decoded);

    // A dependency listed here must be in the file under exactly this name and licence. Further
    // elements in the file pass, provided they meet the general checks in the loop below. The
    // phrase is searched without regard to case.
    const struct {
        const char *name;
        const char *licence;
        const char *phrase; // a phrase only the full text holds
    } dependencies[] = {
        {"Qt 6", "LGPL 3.0", "GNU Lesser General Public License"},
        {"SQLite", "Public Domain", "public-domain"},
        {"highlight.js", "BSD 3-Clause", "Redistribution and use in source and binary forms"},
        {"libxkbcommon", "MIT", "Permission is hereby granted"},
        {"libxcb", "MIT", "Permission is hereby granted"},
        {"GoogleTest", "BSD 3-Clause", "Redistribution and use in source and binary forms"},
        {"md4c", "MIT", "Permission is hereby granted"},
        {"Qt Multimedia", "LGPL 3.0", "GNU Lesser General Public License"},
        {"GStreamer", "LGPL 2.1", "License: LGPL-2+"},
        {"libcurl", "curl License", "Permission to use, copy, modify, and distribute"},
        {"zlib", "zlib License", "provided 'as-is'"},
    };
    // Collects the names to find duplicates, and is used again at the end to make sure that no
    // font family is also credited as a library.
    QSet<QString> names;
    for (const Acknowledgement &a : *decoded) {
        EXPECT_FALSE(names.contains(a.name)) << "listed twice: " << a.name.toStdString();
        names.insert(a.name);
        EXPECT_TRUE(a.url.startsWith(QLatin1String("https://"))) << a.name.toStdString();
        EXPECT_FALSE(a.copyright.isEmpty()) << a.name.toStdString();
    }
    for (const auto &d : dependencies) {
        const auto it = std::find_if(decoded->begin(), decoded->end(),
                                     [&](const Acknowledgement &a) { return a.name == QLatin1String(d.name); });
        ASSERT_NE(it, decoded->end()) << d.name;
        EXPECT_EQ(it->license, QLatin1String(d.licence)) << d.name;
        EXPECT_TRUE(it->text.contains(QLatin1String(d.phrase), Qt::CaseInsensitive)) << d.name;
    }
    // The bundled font families are credited under Fonts, each with its
    // licence, and not among the libraries.
    const QList<FontLicense> fonts = FontLicense::loadAll(Acknowledgement::bundledRoot);
    const struct {
        const char *family;
        const char *licence;
        const char *phrase;
    } bundledFonts[] = {
        {"DSEG", "SIL OFL 1.1", "Open Font License"},
        {"Latin Modern", "Custom", "GUST Font License"},
        {"Share Tech", "SIL OFL 1.1", "SIL OPEN FONT LICENSE"},
    };
    // The sizes must agree before the loop uses one index for both lists. The comparison is by
    // position, so the table above has to follow the order in which loadAll() returns the
    // families.
    ASSERT_EQ(fonts.size(), qsizetype(std::size(bundledFonts)));
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        SCOPED_TRACE(bundledFonts[i].family);
        EXPECT_EQ(fonts[i].fontFamily, QLatin1String(bundledFonts[i].family));
        EXPECT_EQ(fonts[i].licenseType, QLatin1String(bundledFonts[i].licence));
        EXPECT_TRUE(fonts[i].licenseText.contains(QLatin1String(bundledFonts[i].phrase), Qt::CaseInsensitive));
        EXPECT_FALSE(names.contains(QLatin1String(bundledFonts[i].family)));
    }
}

TEST(FontLicenseTest, DetectsTheFirstMatchingPhraseOfTheLoweredText)
{
    // The order of the checks shows where several phrases match: SIL wins over Apache. Bitstream
    // Vera is recognised together with the words "MIT License", while the mere permission sentence
    // leaves it at plain MIT. Text that matches nothing, even empty text, is "Custom".
    const struct {
        const char *text;
        const char *type;
    } cases[] = {
        {"This Font Software is licensed under the SIL Open Font License, Version 1.1.", "SIL OFL 1.1"},
        {"SIL OPEN FONT LICENSE and also the Apache License 2.0", "SIL OFL 1.1"},
        {"Licensed under the Apache License, Version 2.0", "Apache 2.0"},
        {"UBUNTU FONT LICENCE Version 1.0", "Ubuntu Font License"},
        // The American spelling is not the licence's name.
        {"Ubuntu Font License Version 1.0", "Custom"},
        {"Bitstream Vera Fonts Copyright ... under the MIT License", "MIT + Bitstream Vera"},
        {"Bitstream Vera Fonts. Permission is hereby granted, free of charge", "MIT"},
        {"The MIT License (MIT)", "MIT"},
        {"PERMISSION IS HEREBY GRANTED", "MIT"},
        // A phrase broken across lines does not match.
        {"licensed under the SIL Open Font\nLicense, Version 1.1", "Custom"},
        {"", "Custom"},
        {"All rights reserved.", "Custom"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FontLicense::detectType(QString::fromUtf8(c.text)), QLatin1String(c.type)) << c.text;
}

TEST(FontLicenseTest, ListsFamiliesByCodePointWithTheirReadableLicence)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    EXPECT_TRUE(FontLicense::loadAll(root.path()).isEmpty());
    QDir fonts(root.path());
    ASSERT_TRUE(fonts.mkdir(QStringLiteral("Fonts")));
    fonts.cd(QStringLiteral("Fonts"));
    // These two names tell code point order from UTF-16 order. U+1D400 is stored as a surrogate
    // pair starting with 0xD835, which is less than 0xFF21, so comparing units would put it first;
    // by code point it comes last.
    const QString fullwidthA = QString(QChar(0xFF21));
    const QString mathA = QString::fromUcs4(U"\U0001D400");
    // A null byte array, written {}, means that the file is not created at all. This differs from
    // an empty array, which would create an empty file.
    auto family = [&](const QString &name, const QByteArray &txt, const QByteArray &md) {
        ASSERT_TRUE(fonts.mkpath(name));
        if (!txt.isNull())
            writeFile(fonts.filePath(name + QStringLiteral("/LICENSE.txt")), txt);
        if (!md.isNull())
            writeFile(fonts.filePath(name + QStringLiteral("/LICENSE.md")), md);
    };
    family(QStringLiteral("b"), "Apache License", {});
    family(QStringLiteral("a"), {}, "MIT License");
    // With both files readable, LICENSE.txt is preferred over LICENSE.md.
    family(QStringLiteral("Z"), "txt: SIL Open Font License", "md");
    // The byte 0xFF cannot occur in UTF-8, so the text file counts as unreadable and LICENSE.md
    // takes its place.
    family(QStringLiteral("A"), "bad \xff UTF-8", "md: Permission is hereby granted");
    family(QStringLiteral(".hidden"), "hidden", {});
    family(mathA, "math", {});
    family(fullwidthA, "fullwidth", {});
    family(QStringLiteral("none"), {}, {});
    // Both files end in the middle of a UTF-8 sequence. With neither readable, the family is
    // missing from the list, just like the one without any licence file.
    family(QStringLiteral("both bad"), "\xc3", "\xe2\x82");
    // LICENSE.txt that is a folder counts as unreadable.
    family(QStringLiteral("folder"), {}, "Custom text");
    // Made after the call above, which has already created the family's folder and its LICENSE.md,
    // the file expected to be used instead.
    ASSERT_TRUE(fonts.mkpath(QStringLiteral("folder/LICENSE.txt")));
    // An ordinary file directly under Fonts is not a family and must not appear.
    writeFile(fonts.filePath(QStringLiteral("plain file")), "Apache License");

    const QList<FontLicense> loaded = FontLicense::loadAll(root.path());
    QStringList order;
    for (const FontLicense &f : loaded)
        order.push_back(f.fontFamily);
    // Capitals come before small letters, and a folder whose name starts with a dot is listed too.
    // The names "none", "both bad" and "plain file" are absent.
    EXPECT_EQ(order, (QStringList{".hidden", "A", "Z", "a", "b", "folder", fullwidthA, mathA}));
    auto find = [&](const QString &name) {
        return *std::find_if(loaded.begin(), loaded.end(), [&](const FontLicense &f) { return f.fontFamily == name; });
    };
    // Type and text both come from LICENSE.md, so the type is detected from the file that was
    // finally chosen.
    EXPECT_EQ(find(QStringLiteral("A")), (FontLicense{"A", "MIT", "md: Permission is hereby granted"}));
    EXPECT_EQ(find(QStringLiteral("Z")).licenseText, QStringLiteral("txt: SIL Open Font License"));
    EXPECT_EQ(find(QStringLiteral("Z")).licenseType, QStringLiteral("SIL OFL 1.1"));
    EXPECT_EQ(find(QStringLiteral("a")).licenseType, QStringLiteral("MIT"));
    EXPECT_EQ(find(QStringLiteral("folder")).licenseText, QStringLiteral("Custom text"));
}

} // namespace
