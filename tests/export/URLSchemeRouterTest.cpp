/*
 * Feeds URL strings to URLSchemeRouter and checks both directions it serves: turning an incoming
 * tessaly URL into an action with typed parameters, and building the answer URL that goes back to
 * the caller. The first direction enters through parse, whose result carries the action, the
 * answer URLs that were kept, and lists of those refused or needing a question. The helpers
 * percentDecoded and noteId are also called directly, which pins their rules apart from a whole
 * URL. A kept answer URL is then passed to successCallbackURL, and the extended URL must get the
 * same verdict as before. Log lines are part of the contract where a URL or an answer is turned
 * away.
 */
#include "export/URLSchemeRouter.h"

#include "platform/Logging.h"

#include "LogCapture.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <limits>

using namespace tessaly;
using tessaly::test::LogCapture;

namespace {

using Kind = URLAction::Kind;

// Keeps just the action of a parse result, for tests that do not look at the answer URLs. An empty
// return means parse rejected the whole URL; a bad parameter value alone, such as a malformed id,
// still yields an action.
std::optional<URLAction> actionOf(const QString &url)
{
    const std::optional<ParsedURL> parsed = URLSchemeRouter::parse(url);
    return parsed ? std::optional<URLAction>(parsed->action) : std::nullopt;
}

TEST(URLSchemeRouterTest, TakesTheActionFromHostOrCallbackPathAndRejectsTheRest)
{
    const struct {
        const char *url;
        std::optional<Kind> kind;
        // The one line the router must log for this URL, or null when it must log nothing.
        const char *log;
    } cases[] = {
        {"tessaly://x-callback-url/create", Kind::create, nullptr},
        {"tessaly://create", Kind::create, nullptr},
        {"tessaly://x-callback-url//add-text//?text=a", Kind::addText, nullptr},
        {"tessaly://x-callback-url/bear-export-step", Kind::bearExportStep, nullptr},
        {"tessaly://search/?query=a", Kind::search, nullptr},
        {"tessaly://export#part", Kind::exportNote, nullptr},
        // Exact comparison of scheme and name; QUrl would lower-case both.
        {"TESSALY://create", std::nullopt, "Ignoring non-tessaly URL scheme"},
        {"Tessaly://x-callback-url/create", std::nullopt, "Ignoring non-tessaly URL scheme"},
        {"tessaly://Create", std::nullopt, "Unknown action: Create"},
        {"tessaly://X-Callback-URL/create", std::nullopt, "Unknown action: X-Callback-URL"},
        {"https://create", std::nullopt, "Ignoring non-tessaly URL scheme"},
        {"create", std::nullopt, "Ignoring non-tessaly URL scheme"},
        {"tessaly:create", std::nullopt, "Unknown action: "},
        {"tessaly://x-callback-url", std::nullopt, "Unknown action: "},
        {"tessaly://x-callback-url/", std::nullopt, "Unknown action: "},
        {"tessaly:///create", std::nullopt, "Unknown action: "},
        {"tessaly://x-callback-url/notes/create", std::nullopt, "Unknown action: notes/create"},
        // Text that cannot be taken apart names no action.
        {"tessaly://create?title=%zz", std::nullopt, "Unknown action: "},
        {"tessaly://create?title=%4", std::nullopt, "Unknown action: "},
        {"tessaly://create?title=a b", std::nullopt, "Unknown action: "},
        {"tessaly://create?title=caf\xc3\xa9", std::nullopt, "Unknown action: "},
        {"tessaly://create?title=%ff%fe", std::nullopt, "Unknown action: "},
        {"tessaly://create?title=%c3", std::nullopt, "Unknown action: "},
        {"tessaly://cr%65ate", Kind::create, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        // Created inside the loop so that the lines compared below come from this row alone.
        LogCapture log(log::urlScheme());
        const std::optional<URLAction> action = actionOf(QString::fromUtf8(c.url));
        EXPECT_EQ(action ? std::optional<Kind>(action->kind) : std::nullopt, c.kind);
        // Comparing the whole list also fails on a second line, or on a warning for a URL that was
        // accepted.
        EXPECT_EQ(log.lines(), c.log ? QStringList{QString::fromUtf8(c.log)} : QStringList());
    }
}

TEST(URLSchemeRouterTest, ReadsParametersByTheGrammar)
{
    const auto parsed = [](const char *url) {
        const std::optional<URLAction> action = actionOf(QString::fromUtf8(url));
        // A lambda that returns a value cannot use ASSERT_TRUE, which returns void. The check
        // therefore records the failure and the default action below lets the test go on without
        // reading an empty optional.
        EXPECT_TRUE(action) << url;
        return action.value_or(URLAction());
    };
    // Flags: "yes" and "no" count only in lower case; active-note follows open.
    URLAction create = parsed("tessaly://create");
    EXPECT_TRUE(create.open);
    // Without active-note, select takes the value of open, which is true by default; the next URL
    // shows it turning false together with open.
    EXPECT_TRUE(create.select);
    EXPECT_FALSE(create.clipboard);
    EXPECT_FALSE(create.title);
    create = parsed("tessaly://create?open=no");
    EXPECT_FALSE(create.open);
    EXPECT_FALSE(create.select);
    create = parsed("tessaly://create?open=no&active-note=yes&clipboard=YES");
    EXPECT_FALSE(create.open);
    EXPECT_TRUE(create.select);
    // "YES" is not recognised, so clipboard keeps its default of false. In the same way "No" below
    // leaves open at its default of true.
    EXPECT_FALSE(create.clipboard);
    create = parsed("tessaly://create?open=No&clipboard=yes");
    EXPECT_TRUE(create.open);
    EXPECT_TRUE(create.clipboard);

    // A bare name is skipped, "name=" is the empty text, a later item wins,
    // "+" stays and "%20" is a space; escapes decode as UTF-8.
    create = parsed("tessaly://create?title&text=a+b%20c&text=%E2%9C%93+%26%3D&type=");
    EXPECT_FALSE(create.title);
    // Items are split at "&" and "=" before their escapes are decoded. That is why %26 and %3D end
    // up as characters of the value instead of starting a new item.
    EXPECT_EQ(create.text, QStringLiteral("\u2713+&="));
    // An optional holding an empty string differs from an empty optional, so this fails if "type="
    // is treated like a missing parameter.
    EXPECT_EQ(create.type, QString());
    create = parsed("tessaly://create?title=&title");
    // The later bare "title" is skipped entirely and does not erase the empty value set before it.
    EXPECT_EQ(create.title, QString());

    EXPECT_EQ(parsed("tessaly://add-text?mode=prepend").mode, URLAction::AddTextMode::prepend);
    // An unrecognised spelling falls back to the default, append here and raw for the format
    // below, and does not reject the URL.
    EXPECT_EQ(parsed("tessaly://add-text?mode=Prepend").mode, URLAction::AddTextMode::append);
    EXPECT_EQ(parsed("tessaly://get?format=html").format, URLAction::ExportFormat::html);
    EXPECT_EQ(parsed("tessaly://get?format=markdown").format, URLAction::ExportFormat::markdown);
    EXPECT_EQ(parsed("tessaly://get?format=HTML").format, URLAction::ExportFormat::raw);
    const URLAction step = parsed("tessaly://x-callback-url/bear-export-step?identifier=B-1&token=ab12");
    EXPECT_EQ(step.identifier, QStringLiteral("B-1"));
    EXPECT_EQ(step.token, QStringLiteral("ab12"));
    // parse accepts the action although its identifier is missing, so code that runs the action
    // has to check for it.
    EXPECT_FALSE(parsed("tessaly://bear-export-step").identifier);
}

TEST(URLSchemeRouterTest, DecodesEscapesBesideCharactersOutsideAscii)
{
    // Text that is not an escape stays itself, whatever its characters; the
    // escapes decode as UTF-8 around it.
    const struct {
        const char *text;
        // Empty when the text cannot be decoded: "%C3" alone is the first byte of a two-byte UTF-8
        // sequence, and "%4" lacks its second hex digit. "%C3%A9" is decoded as one sequence and
        // gives a single character.
        std::optional<QString> decoded;
    } cases[] = {
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"caf\xc3\xa9%41", QStringLiteral("caf\u00e9A")},
        {"\xe2\x9c\x93%20\xf0\x9f\x98\x80%C3%A9", QStringLiteral("\u2713 \U0001F600\u00e9")},
        {"\xc3\xa9%C3", std::nullopt},
        {"\xc3\xa9%4", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URLSchemeRouter::percentDecoded(QString::fromUtf8(c.text)), c.decoded);
    }
}

TEST(URLSchemeRouterTest, NoteIdsAreSignedDecimalIntegersWithinSixtyFourBits)
{
    const struct {
        const char *text;
        // Empty for text that is no id. The range ends are exact: 9223372036854775807 is accepted
        // and one more gives nothing, not a wrapped or clamped number.
        std::optional<qint64> id;
    } cases[] = {
        {"42", 42},
        {"+42", 42},
        {"-7", -7},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"0x1F", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic digit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URLSchemeRouter::noteId(QString::fromUtf8(c.text)), c.id);
        // The text must be escaped before it goes into a URL, because parse rejects raw spaces and
        // characters outside ASCII. " 1" travels as "%201" and reaches noteId unchanged; the
        // escaped form is pure ASCII, so fromLatin1 loses nothing.
        const QString url = QStringLiteral("tessaly://open?id=") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(c.text)));
        const std::optional<URLAction> action = actionOf(url);
        ASSERT_TRUE(action);
        // A malformed id leaves the action in place with no id, the same result as calling noteId
        // directly.
        EXPECT_EQ(action->id, c.id);
    }
}

TEST(URLSchemeRouterTest, AnswersAreFollowedOnlyToAnotherProgram)
{
    // followed and asked answers are both kept, but an asked one is also listed in
    // askedAnswerURLs. dropped and refused answers are both discarded, and only a refused one is
    // listed, in refusedAnswerURLs.
    enum Fate { followed, asked, dropped, refused };
    const struct {
        const char *value;
        Fate fate;
    } cases[] = {
        // The one shape an answer goes to without a question.
        {"caller://x-callback-url/done", followed},
        {"caller://X-Callback-URL/done?a=1", followed},
        {"caller://x-callback-url/", followed},
        {"feed://x-callback-url/done", followed},
        // Other shapes of an answer: a program registered for the scheme may
        // hand the address on to the network, so the user is asked first.
        {"caller://x-callback-url", asked},
        {"caller://x-callback-url?a=1", asked},
        {"caller:done", asked},
        {"caller:/done?a=1", asked},
        {"my-app+v2.1:done", asked},
        {"feed:https://evil.example/x", asked},
        {"FEED:https://evil.example/x", asked},
        {"podcast:https://evil.example/x", asked},
        {"maps:q=Secret", asked},
        {"help:gnome-help", asked},
        {"tg:msg?to=evil", asked},
        {"man:ls", asked},
        {"rdp:full%20address=s:evil.example", asked},
        {"spice:", asked},
        // Not URLs at all: nothing to refuse.
        {"no-scheme-here", dropped},
        {"", dropped},
        // Any other authority names a host, a share or a file.
        {"caller://done", refused},
        {"caller://", refused},
        {"caller:///done", refused},
        {"caller://x-callback-url@evil.example/done", refused},
        {"caller://x-callback-url:80/done", refused},
        {"caller://evil.example/x-callback-url/", refused},
        {"feed://evil.example/x", refused},
        // Network transports and document roads, in any shape and case.
        {"ftp://e.example/x", refused},
        {"ftp://x-callback-url/x", refused},
        {"ftp:x", refused},
        {"sftp://e.example/x", refused},
        {"sftp://x-callback-url/x", refused},
        {"smb://e.example/share", refused},
        {"dav://e.example/x", refused},
        {"ws://e.example/x", refused},
        {"WSS://x-callback-url/x", refused},
        {"mailto:a@e.example", refused},
        {"MailTo:a@e.example", refused},
        {"tel:+15550100", refused},
        {"sip:a@e.example", refused},
        {"xmpp:a@e.example", refused},
        {"http://example.com/steal", refused},
        {"HTTPS://example.com/steal", refused},
        {"https://x-callback-url/steal", refused},
        {"File:///etc/passwd", refused},
        {"file:x-callback-url", refused},
        {"javascript:alert(1)", refused},
        {"DATA:text/plain,x", refused},
        // Our own scheme would chain one action to another.
        {"tessaly://x-callback-url/create?title=x", refused},
        {"Tessaly:create", refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log(log::urlScheme());
        const QString value = QString::fromUtf8(c.value);
        // Escaping keeps the "?", "&" and "#" of the answer from being read as parts of the outer
        // URL: "done?a=1" is sent as "done%3Fa%3D1".
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
        const std::optional<ParsedURL> parsed =
            URLSchemeRouter::parse(QStringLiteral("tessaly://list?x-success=") + encoded + QStringLiteral("&x-error=") + encoded);
        // A refused or dropped answer does not reject the request; the list action is still
        // returned.
        ASSERT_TRUE(parsed);
        const bool kept = c.fate == followed || c.fate == asked;
        EXPECT_EQ(parsed->successURL.has_value(), kept);
        EXPECT_EQ(parsed->errorURL.has_value(), kept);
        // The same value is sent as x-success and x-error, so it is listed twice. The extra
        // parentheses are needed because the preprocessor would otherwise split the macro
        // arguments at the comma inside the braces.
        EXPECT_EQ(parsed->refusedAnswerURLs, (c.fate == refused ? QStringList{value, value} : QStringList()));
        EXPECT_EQ(parsed->askedAnswerURLs, (c.fate == asked ? QStringList{value, value} : QStringList()));
        if (c.fate == refused) {
            const QString scheme = value.section(QLatin1Char(':'), 0, 0).toLower();
            EXPECT_EQ(log.lines().value(0), QStringLiteral("Refused answer URL with scheme ") + scheme);
        }
        if (parsed->successURL) {
            // Appending the answer's items keeps the answer's shape.
            const std::optional<QUrl> answered =
                URLSchemeRouter::successCallbackURL(*parsed->successURL, {{QStringLiteral("a"), QStringLiteral("b")}});
            ASSERT_TRUE(answered);
            for (const QUrl &url : {*parsed->successURL, *answered}) {
                // Allowed covers followed and asked answers alike; whether the user has to be
                // asked is told by isFollowedAnswer alone.
                EXPECT_TRUE(URLSchemeRouter::isAllowedAnswer(url));
                EXPECT_EQ(URLSchemeRouter::isFollowedAnswer(url), c.fate == followed);
            }
        }
    }
}

TEST(URLSchemeRouterTest, AnswersAppendTheirItemsAfterTheCallersOwn)
{
    // parse would refuse this address as an answer, yet the builders below accept it. They only
    // append items, so the verdict on an answer has to be reached before they are called.
    const QUrl base(QStringLiteral("caller://done"));
    // With no items the URL comes back unchanged, without a trailing "?".
    EXPECT_EQ(URLSchemeRouter::successCallbackURL(base, {}), base);
    // The caller's own "a" items are neither replaced nor merged, and the new items go before the
    // fragment. "+" is written as %2B, so a reader that takes a plus sign for a space still gets
    // "1+1".
    EXPECT_EQ(URLSchemeRouter::successCallbackURL(QUrl(QStringLiteral("caller://done?a=1&a=2#frag")),
                                                  {{QStringLiteral("a"), QStringLiteral("x")},
                                                   {QStringLiteral("title"), QStringLiteral("R&D = 1+1 / [\u00e9]")}})
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("caller://done?a=1&a=2&a=x&title=R%26D%20%3D%201%2B1%20%2F%20%5B%C3%A9%5D#frag"));
    EXPECT_EQ(URLSchemeRouter::errorCallbackURL(base, -1, QStringLiteral("Note not found"))->toString(QUrl::FullyEncoded),
              QStringLiteral("caller://done?errorCode=-1&errorMessage=Note%20not%20found"));
    // Only the first "?" starts the query; a "?" ending it is the caller's.
    EXPECT_EQ(URLSchemeRouter::errorCallbackURL(QUrl(QStringLiteral("caller://done?")), 7, QStringLiteral("x"))
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("caller://done?errorCode=7&errorMessage=x"));
    // The query here is "q/?", already non-empty, so the new items are joined with "&" even though
    // it ends in a question mark.
    EXPECT_EQ(URLSchemeRouter::errorCallbackURL(QUrl(QStringLiteral("caller:path?q/?")), 7, QStringLiteral("x"))
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("caller:path?q/?&errorCode=7&errorMessage=x"));
    // A JSON text arrives whole.
    const QString json = QStringLiteral(R"([{"title":"a\/b","uuid":"U"}])");
    const QUrl answered = *URLSchemeRouter::successCallbackURL(base, {{QStringLiteral("notes"), json}});
    // Quotes, brackets and the backslash must survive escaping and decoding exactly, since the
    // receiver parses this value as JSON.
    EXPECT_EQ(QUrlQuery(answered).queryItemValue(QStringLiteral("notes"), QUrl::FullyDecoded), json);
}

TEST(URLSchemeRouterTest, AHugeURLIsReadInOnePass)
{
    const QString text(200000, QLatin1Char('x'));
    // The long value is followed by another item, so its end has to be found at the "&". No time
    // limit is asserted; work growing with the square of the length would show up as a slow run.
    const std::optional<URLAction> action =
        actionOf(QStringLiteral("tessaly://create?text=") + text + QStringLiteral("&title=t"));
    ASSERT_TRUE(action);
    EXPECT_EQ(action->text, text);
}

} // namespace
