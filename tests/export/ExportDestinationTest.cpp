// The stored export destination: strict decoding, its JSON form and what the
// exports read from it.

#include "export/ExportDestination.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Written exactly as toJson() writes it, with the same member order, no spaces and slashes escaped
// as \/, because a test below compares the two byte for byte. Other tests cut or replace pieces of
// this text, and a replacement that finds no match changes nothing, so edits here must keep those
// pieces intact.
QByteArray full()
{
    return R"({"id":"obsidian","displayName":"Obsidian","transport":"urlScheme","format":"markdown",)"
                        R"("folderBookmark":"L3RtcC9h","urlSchemeTemplate":"obsidian:\/\/new?name={title}",)"
                        R"("fileExtension":"md","vault":" V ","folder":"F","tags":"a,b","includeMedia":false})";
}

// A destination of the given JSON members besides the required ones.
QByteArray with(const char *members)
{
    // The extra members go in after the last required one, so a non-empty argument must begin with
    // a comma.
    return QByteArray(R"({"id":"bear","displayName":"Bear","transport":"urlScheme","format":"markdown",)"
                      R"("fileExtension":"md","includeMedia":true)")
        + members + '}';
}

// A separate name from the plain tests, because GoogleTest does not allow TEST and TEST_F in one
// suite.
class ExportDestinationTest : public test::TempSettingsTest {};

} // namespace

// An optional member may be missing or null, but one of the wrong type rejects the whole
// destination instead of being skipped. Transport and format must be known values, while the id
// may be any string, as "somethingElse" shows.
TEST(ExportDestination, DecodesOnlyWhatHasEveryRequiredKeyOfTheRightType)
{
    struct Case {
        const char *name;
        QByteArray json;
        bool decodes;
    };
    const Case cases[] = {
        {"complete", full(), true},
        {"required only", with(""), true},
        {"keys in any order, unknown keys ignored",
         R"({"includeMedia":true,"extra":[1],"fileExtension":"md","format":"html","transport":"folder",)"
         R"("displayName":"X","id":"somethingElse"})",
         true},
        {"null optionals", with(R"(,"vault":null,"tags":null)"), true},
        {"empty", QByteArray(), false},
        {"not JSON", QByteArray("\x01\x02\x03"), false},
        {"an array", QByteArray("[]"), false},
        {"without includeMedia", full().replace(R"(,"includeMedia":false)", ""), false},
        {"without fileExtension", with("").replace(R"("fileExtension":"md",)", ""), false},
        {"includeMedia as a number", with("").replace("true", "1"), false},
        {"id as a number", with("").replace(R"("bear")", "3"), false},
        {"unknown transport", with("").replace("urlScheme", "carrier pigeon"), false},
        {"unknown format", with("").replace(R"("markdown")", R"("pdf")"), false},
        {"vault as a number", with(R"(,"vault":3)"), false},
        {"bookmark not Base64", with(R"(,"folderBookmark":"***")"), false},
        {"bookmark as a number", with(R"(,"folderBookmark":12)"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportDestination::fromJson(c.json).has_value(), c.decodes);
    }
}

TEST(ExportDestination, EncodesItsFieldsInOrderLeavingOutAbsentOnes)
{
    const std::optional<ExportDestination> decoded = ExportDestination::fromJson(full());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->folderBookmark, QByteArray("/tmp/a"));
    // The spaces around the vault survive decoding; trimming is left to the code that builds the
    // URL template.
    EXPECT_EQ(decoded->vault, QStringLiteral(" V "));
    EXPECT_EQ(decoded->toJson(), full());
    EXPECT_EQ(ExportDestination::fromJson(decoded->toJson()), decoded);

    // The optional fields are left unset, and the expected JSON has no members for them, not even
    // null ones.
    ExportDestination bare;
    bare.id = QStringLiteral("antinote");
    bare.displayName = QStringLiteral("Antinote");
    bare.transport = QStringLiteral("urlScheme");
    bare.format = QStringLiteral("markdown");
    bare.fileExtension = QStringLiteral("md");
    bare.includeMedia = false;
    EXPECT_EQ(bare.toJson(), QByteArray(R"({"id":"antinote","displayName":"Antinote","transport":"urlScheme",)"
                                        R"("format":"markdown","fileExtension":"md","includeMedia":false})"));
}

// The flavour follows from the id alone: 1 for obsidian, 2 for iaWriter, 3 for bear and 0 for
// other ids. Data that does not decode counts as no destination, so without includeMedia even the
// obsidian id gives flavour 0 and media switched on. An id without a flavour still keeps its own
// media flag, as the last case shows.
TEST_F(ExportDestinationTest, TheSavedFlavourAndMediaFlagFallBackWithoutADestination)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> stored;
        int flavor;
        bool includeMedia;
    };
    const Case cases[] = {
        {"absent", std::nullopt, 0, true},
        {"empty", QByteArray(), 0, true},
        {"undecodable", QByteArray("{"), 0, true},
        {"without includeMedia", full().replace(R"(,"includeMedia":false)", ""), 0, true},
        {"obsidian", full(), 1, false},
        {"iA Writer", full().replace(R"("id":"obsidian")", R"("id":"iaWriter")"), 2, false},
        {"bear", with(""), 3, true},
        {"letter case counts", with("").replace(R"("bear")", R"("Bear")"), 0, true},
        {"another id", with("").replace(R"("bear")", R"("drafts")").replace("true", "false"), 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings live on through the loop, so the absent case has to remove the key; an
        // empty value is a different case.
        c.stored ? settings->setData(QStringLiteral("exportDestination"), *c.stored)
                 : settings->remove(QStringLiteral("exportDestination"));
        EXPECT_EQ(ExportDestination::savedMarkdownFlavor(*settings), c.flavor);
        EXPECT_EQ(ExportDestination::savedIncludeMedia(*settings), c.includeMedia);
    }
}
