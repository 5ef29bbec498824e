// Links found in plain text: which runs count, where they end, and the
// address each one opens.

#include "items/LinkDetector.h"

#include "StyledTextProbe.h"

#include <gtest/gtest.h>

using namespace tessaly;
using test::ShownLink;

namespace {

// Pairs the characters each match covers with the address it opens, in the order find returns
// them. The address is fully encoded, so the tables can spell it in plain ASCII. The ranges go to
// sliced unchecked, which requires them to lie inside the text.
QList<ShownLink> links(const QString &text)
{
    QList<ShownLink> found;
    for (const LinkDetector::Match &match : LinkDetector::shared().find(text))
        found.push_back({text.sliced(match.start, match.length), match.url.toString(QUrl::FullyEncoded)});
    return found;
}

} // namespace

TEST(LinkDetector, FindsTheLinksOfATable)
{
    struct Case {
        const char *text;
        QList<ShownLink> expected;
    };
    const Case cases[] = {
        // Web addresses, whatever their host.
        {"see https://example.com/a?b=1#c now", {{"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"}}},
        {"HTTP://Example.COM/x", {{"HTTP://Example.COM/x", "http://example.com/x"}}},
        {"http://localhost:8080/api", {{"http://localhost:8080/api", "http://localhost:8080/api"}}},
        {"http://192.168.1.10/x", {{"http://192.168.1.10/x", "http://192.168.1.10/x"}}},
        {"https://intranet", {{"https://intranet", "https://intranet"}}},
        // Host names without a scheme, when the last label is a domain.
        {"www.example.com", {{"www.example.com", "http://www.example.com"}}},
        {"go to example.org/path?q=1.", {{"example.org/path?q=1", "http://example.org/path?q=1"}}},
        {"example.co.uk:8443/x", {{"example.co.uk:8443/x", "http://example.co.uk:8443/x"}}},
        {"Example.DE", {{"Example.DE", "http://example.de"}}},
        {"no link in file.notatld or 1.2.3 or e.g. this", {}},
        {"www.example.invalidtld", {}},
        // E-mail addresses.
        {"mail jane.doe+notes@example.com.", {{"jane.doe+notes@example.com", "mailto:jane.doe+notes@example.com"}}},
        {"@example.com and a@b and a@.com", {}},
        // The program's own addresses.
        {"open tessaly://note/12 please", {{"tessaly://note/12", "tessaly://note/12"}}},
        // Punctuation and brackets.
        {"(see https://a.example/x).", {{"https://a.example/x", "https://a.example/x"}}},
        {"https://en.wikipedia.org/wiki/Foo_(bar)", {{"https://en.wikipedia.org/wiki/Foo_(bar)",
                                                     "https://en.wikipedia.org/wiki/Foo_(bar)"}}},
        {"[https://a.com/x]!?", {{"https://a.com/x", "https://a.com/x"}}},
        {"\"https://a.com/q\", 'example.net'", {{"https://a.com/q", "https://a.com/q"},
                                                {"example.net", "http://example.net"}}},
        {"<https://a.com/x>", {{"https://a.com/x", "https://a.com/x"}}},
        {"https://", {}},
        {"https://...", {}},
        // Two in a row, and typographic quotes.
        {"\u201Chttps://a.com/\u201D and b.com\u2026", {{"https://a.com/", "https://a.com/"}, {"b.com", "http://b.com"}}},
        // Other schemes never link, not even the host inside them.
        {"file:///etc/passwd file://example.com/x javascript:alert(1) data:text/html,hi smb://server.com/share "
         "ftp://example.com vbscript:x.com",
         {}},
        // Inside other words or addresses nothing starts.
        {"xhttps://a.com abc_example.com a-b.com/x", {{"a-b.com/x", "http://a-b.com/x"}}},
    };
    for (const Case &c : cases) {
        // The rows are UTF-8. Read as Latin-1, a typographic quote would turn into three
        // characters and no longer be seen as punctuation around the link.
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(links(text), c.expected);
    }
}

TEST(LinkDetector, RangesAreUtf16UnitsAndNeverOverlap)
{
    // Astral characters (two units each) and right-to-left text before links.
    const QString text = QStringLiteral("\U0001F600\U0001F600 https://a.com \u05E9\u05DC\u05D5\u05DD example.com");
    const QList<LinkDetector::Match> matches = LinkDetector::shared().find(text);
    // The element reads below need both matches, so a wrong count must end the test here.
    ASSERT_EQ(matches.size(), 2);
    // Two emoji take four units and the space a fifth, so the link starts at 5. Counted in
    // characters it would be 3, and slicing a QString there would cut into the second emoji.
    EXPECT_EQ(matches[0].start, 5);
    EXPECT_EQ(matches[0].length, 13);
    // Compared by its text, which is right only if the offset is too: the first link ends at 18,
    // and a space, four Hebrew letters and another space put this one at 24.
    EXPECT_EQ(text.sliced(matches[1].start, matches[1].length), QStringLiteral("example.com"));
}

TEST(LinkDetector, HostileTextEndsLinksWithoutCrashing)
{
    struct Case {
        QString text;
        QStringList expected;
    };
    // Half of a surrogate pair. A string literal cannot name it with an escape, so the rows below
    // join it on as a QChar.
    const QChar lone(char16_t(0xD800));
    // Ending a link does not end the search: after the direction mark the stray "y" is left out
    // and example.com is still found. The last two rows put such characters directly before a
    // host, where, unlike a letter or an underscore, they do not keep a link from starting.
    const Case cases[] = {
        // A lone surrogate, a control character and a direction mark end a link.
        {QStringLiteral("https://a.com/x") + lone + QStringLiteral("y"), {QStringLiteral("https://a.com/x")}},
        {QStringLiteral("https://a.com/x\u0007y"), {QStringLiteral("https://a.com/x")}},
        {QStringLiteral("https://a.com/x\u200Fy example.com\u202E"),
         {QStringLiteral("https://a.com/x"), QStringLiteral("example.com")}},
        {QString(lone) + QStringLiteral("example.com") + lone, {QStringLiteral("example.com")}},
        {QString(u'\0') + QStringLiteral("a.com"), {QStringLiteral("a.com")}},
    };
    for (const Case &c : cases) {
        QStringList found;
        for (const LinkDetector::Match &match : LinkDetector::shared().find(c.text))
            found.push_back(c.text.sliced(match.start, match.length));
        EXPECT_EQ(found, c.expected);
    }
}

TEST(LinkDetector, LongLinesAndManyLinks)
{
    // Thousands of links on one line, each found once and in order.
    QString many;
    for (int i = 0; i < 5000; ++i)
        many += QStringLiteral("https://a.com/%1 x%1.com ").arg(i);
    const QList<LinkDetector::Match> matches = LinkDetector::shared().find(many);
    ASSERT_EQ(matches.size(), 10000);
    // A match may begin where the one before it ended, but not earlier. This gives both the order
    // and the absence of overlap.
    for (qsizetype i = 1; i < matches.size(); ++i)
        ASSERT_GE(matches[i].start, matches[i - 1].start + matches[i - 1].length);
    EXPECT_EQ(matches[9999].url, QUrl(QStringLiteral("http://x4999.com")));

    // Runs of 100 KB that almost make links, one character each.
    const QStringList hostile = {
        QStringLiteral("a.").repeated(50000),
        QStringLiteral("(https://").repeated(12000),
        QStringLiteral("a@").repeated(50000),
        QStringLiteral("https://a.com/") + QStringLiteral(")").repeated(100000),
        QStringLiteral("x.com/(").repeated(15000),
        QStringLiteral("tessaly:(").repeated(12000),
    };
    // How many links these runs hold is left open; the ranges must stay inside the text and the
    // search must finish. Nothing measures the time, but a scan that began again at each of 100000
    // characters would take about ten billion steps and show as a very slow test.
    for (const QString &text : hostile) {
        const QList<LinkDetector::Match> found = LinkDetector::shared().find(text);
        for (const LinkDetector::Match &match : found) {
            ASSERT_GE(match.start, 0);
            ASSERT_LE(match.start + match.length, text.size());
        }
    }
    EXPECT_EQ(LinkDetector::shared().find(hostile[3]).value(0).length, 14);
}

TEST(LinkDetector, TopLevelDomainsOfAPublicSuffixList)
{
    const QString list = QStringLiteral("// comment\ncom\nco.uk\n*.ck\n!www.ck\n\n\u4E2D\u56FD\nORG  trailing\n"
                                        "// ===BEGIN PRIVATE DOMAINS===\nblogspot.com\n");
    const QSet<QString> domains = LinkDetector::topLevelDomains(list);
    // The Chinese domain is present in both its Unicode and its ASCII form, so one line of the
    // list yields two entries.
    EXPECT_EQ(domains, (QSet<QString>{QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("\u4E2D\u56FD"),
                                      QStringLiteral("xn--fiqs8s")}));
    // Built from the small set instead of the shared detector, so net is no known domain here and
    // b.net is passed over, leaving two of three.
    const LinkDetector detector(domains);
    EXPECT_EQ(detector.find(QStringLiteral("a.com b.net c.org")).size(), 2);
    EXPECT_EQ(detector.find(QStringLiteral("\u4F8B\u5B50.\u4E2D\u56FD")).size(), 1);
}
