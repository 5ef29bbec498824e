/*
 * Takes a link's text apart by hand into an action name and decoded parameters, and judges the
 * addresses an answer may be sent to. Data runs from of() through split(), which checks the
 * characters and cuts the text into host, path and raw query, then through queryItems(), with
 * percentDecoded() applied after each cut. The finished link is read through value(), on which
 * namedNote() and openableAnswers() rest. Answers pass a shape test on their text and a scheme
 * test against a fixed list. The functions share no changing state, so what matters is the order
 * of checks inside each one.
 */
#include "TessalyLink.h"

#include "Logging.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace tessaly {

namespace {

// Must stay in lower case: of() compares it exactly, and refusedAnswerSchemes() lists it for a
// lookup with a lower-cased scheme.
const QString schemeName = QStringLiteral("tessaly");
// Compared exactly in of(), but in any letter case by the two shape tests for answers.
const QString callbackHost = QStringLiteral("x-callback-url");
const QString successName = QStringLiteral("x-success");
const QString errorName = QStringLiteral("x-error");

// Spelled out as ASCII ranges because QChar::isDigit() also accepts digits of other scripts, which
// the base 16 conversion in percentDecoded() does not expect.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Whether the text holds only what a URL may hold: the unreserved and
// reserved ASCII characters, and "%" followed by two hexadecimal digits.
bool isURLText(QStringView text)
{
    static const QString allowed = QStringLiteral("-._~:/?#[]@!$&'()*+,;=");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%')) {
            // Both digits must lie inside the text: for "%4" at index 0 the size is 2, so 0 + 2 >=
            // 2 refuses it before text[i + 2] is read.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            // Steps over the two digits; the loop's own increment steps over the "%".
            i += 2;
            continue;
        }
        // The bound of 0x80 is needed because isLetterOrNumber() is also true for letters outside
        // ASCII, such as "é".
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || allowed.contains(c)))
            continue;
        return false;
    }
    return true;
}

// Slashes inside the text stay, so "/a/b/" gives "a/b". For a text of slashes alone, begin meets
// end and the result is empty.
QString trimmedSlashes(QString text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char('/'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('/'))
        --end;
    return text.mid(begin, end - begin);
}

// The host and path of the text that follows "tessaly:", both decoded, and
// its raw query; none when the text cannot be taken apart.
struct Parts {
    QString host;
    QString path;
    // A view into the text given to split(), still encoded: that text must outlive the Parts. The
    // host and path are copies.
    QStringView query;
};

std::optional<Parts> split(QStringView rest)
{
    // Checked before any cut, so a bad character in the fragment also refuses the whole text,
    // although the fragment is then dropped.
    if (!isURLText(rest))
        return std::nullopt;
    // The fragment goes first, since a "?" after "#" belongs to it: "//a#b?c=1" has no query.
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        rest = rest.left(fragment);
    QStringView query;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    QStringView host;
    // Without "//" the host stays empty and the remaining text becomes the path, so of() finds no
    // action in "tessaly:search".
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QStringView authority = slash >= 0 ? rest.left(slash) : rest;
        rest = slash >= 0 ? rest.mid(slash) : QStringView();
        // Drops any user information: "me@search" leaves "search". The last "@" counts, so one
        // inside the user information does not end it early.
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0)
            authority = authority.mid(at + 1);
        // A port: digits after the last colon outside an IPv6 literal.
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        // In "[::1]" a "]" follows the last colon, so nothing is cut; in "[::1]:80" none does, and
        // "80" is the port. An empty port, as in "search:", passes the digit test and leaves
        // "search".
        if (colon >= 0 && authority.indexOf(QLatin1Char(']'), colon) < 0) {
            const QStringView port = authority.mid(colon + 1);
            if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
                return std::nullopt;
            authority = authority.left(colon);
        }
        host = authority;
    }
    // Decoded after the cuts, so an escaped "%2F" or "%3F" is part of a name and never a
    // separator.
    const std::optional<QString> decodedHost = TessalyLink::percentDecoded(host);
    const std::optional<QString> decodedPath = TessalyLink::percentDecoded(rest);
    if (!decodedHost || !decodedPath)
        return std::nullopt;
    return Parts{*decodedHost, *decodedPath, query};
}

// Applies the same tests as answerURL(), without logging or keeping lists. The two must change
// together, or openableAnswers() would offer an address that answerURL() then refuses.
bool isOpenable(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && TessalyLink::hasAnswerShape(text)
        && TessalyLink::isAllowedAnswer(url);
}

} // namespace

std::optional<TessalyLink> TessalyLink::of(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0 || QStringView(url).left(colon) != schemeName)
        return std::nullopt;
    TessalyLink link;
    // When either step fails, the link is still returned, with both fields empty. A caller can
    // thus tell a link of this scheme that cannot be read from a text of another scheme, which
    // gives none.
    if (const std::optional<Parts> parts = split(QStringView(url).mid(colon + 1))) {
        if (std::optional<QList<Item>> items = queryItems(parts->query)) {
            link.action = trimmedSlashes(parts->host == callbackHost ? parts->path : parts->host);
            link.items = *std::move(items);
        }
    }
    return link;
}

std::optional<QString> TessalyLink::value(QStringView name) const
{
    // Read from the back so that the last item wins: "id=7&id=8" gives "8". An item written "id="
    // gives an empty string, which is not the same as none.
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        if (item->first == name)
            return item->second;
    }
    return std::nullopt;
}

bool TessalyLink::namesSeveralNotes() const
{
    static const QStringList names{QStringLiteral("uuid"), QStringLiteral("id"), QStringLiteral("title")};
    // The first value of each name: a uuid, an id and a title together are
    // steps of one search, but one name with two values is two notes.
    QHash<QString, QString> values;
    for (const auto &[name, itemValue] : items) {
        // Lower-cased to recognise "Title" as a variant of "title"; the next test then counts any
        // spelling that differs from the lower-case one as several notes, even when it appears
        // once.
        const QString lowered = name.toLower();
        if (!names.contains(lowered))
            continue;
        if (lowered != name)
            return true;
        // Values are compared as text: "id=7&id=7" is one note, while "id=7" with "id=07" is
        // several, though both read as the number 7.
        const auto given = values.constFind(name);
        if (given != values.constEnd() && *given != itemValue)
            return true;
        values.insert(name, itemValue);
    }
    return false;
}

std::optional<qint64> TessalyLink::noteId(const QString &text)
{
    const bool signed_ = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    // Covers two cases at once: an empty text (size 0, no sign) and a lone "+" or "-" (size 1, one
    // sign).
    if (text.size() == qsizetype(signed_))
        return std::nullopt;
    // Leaves nothing but ASCII digits after the sign, so the conversion to Latin-1 below loses
    // nothing, and "+-5" is refused at its second character.
    for (qsizetype i = signed_ ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    const QByteArray bytes = text.toLatin1();
    // from_chars reads a "-" but no "+".
    const char *begin = bytes.constData() + (text.startsWith(QLatin1Char('+')) ? 1 : 0);
    const char *end = bytes.constData() + bytes.size();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The digits are known to be good here, so this catches range: "9223372036854775808" is one
    // above the largest value and gives none.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

QString TessalyLink::namedNote() const
{
    // The first name present wins, whatever the order in the link: "title=Plan&id=7" gives "id 7".
    // A title is returned without a prefix.
    if (const std::optional<QString> uuid = value(u"uuid"))
        return QStringLiteral("uuid ") + *uuid;
    if (const std::optional<QString> id = value(u"id"))
        return QStringLiteral("id ") + *id;
    return value(u"title").value_or(QString());
}

QStringList TessalyLink::openableAnswers() const
{
    QStringList answers;
    for (const QString &name : {successName, errorName}) {
        if (const std::optional<QString> answer = value(name); answer && isOpenable(*answer))
            answers.push_back(*answer);
    }
    return answers;
}

std::optional<QList<TessalyLink::Item>> TessalyLink::queryItems(QStringView rawQuery)
{
    QList<Item> items;
    if (rawQuery.isEmpty())
        return items;
    // Split while still encoded, so "title=A%26B" stays one item with the value "A&B". The empty
    // item in "a=1&&b=2" has no "=" and is skipped.
    for (const QStringView item : rawQuery.split(QLatin1Char('&'))) {
        // The first "=" ends the name; later ones belong to the value, as in
        // "x-success=app:run?a=b".
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        std::optional<QString> name = percentDecoded(item.left(equals));
        std::optional<QString> value = percentDecoded(item.mid(equals + 1));
        // One item that cannot be decoded fails the whole list, and of() then leaves the action
        // empty too, so no action runs on part of its parameters.
        if (!name || !value)
            return std::nullopt;
        items.push_back({*std::move(name), *std::move(value)});
    }
    return items;
}

// Built once, at the first call. New entries must be in lower case and complete: the lookup
// compares whole names, so "coap" does not cover "coap+tcp".
const QStringList &TessalyLink::refusedAnswerSchemes()
{
    // The permanent schemes of the IANA registry: each names a network
    // protocol, a message, an address or a resource, never another program
    // waiting for an answer. Then the roads to documents and scripts outside
    // that registry, the transports desktops hand to a file manager, and our
    // own scheme, whose answer would run another action.
    static const QStringList schemes{
        // IANA, permanent
        QStringLiteral("aaa"), QStringLiteral("aaas"), QStringLiteral("about"), QStringLiteral("acap"),
        QStringLiteral("acct"), QStringLiteral("cap"), QStringLiteral("cid"), QStringLiteral("coap"),
        QStringLiteral("coap+tcp"), QStringLiteral("coap+ws"), QStringLiteral("coaps"), QStringLiteral("coaps+tcp"),
        QStringLiteral("coaps+ws"), QStringLiteral("crid"), QStringLiteral("data"), QStringLiteral("dav"),
        QStringLiteral("dict"), QStringLiteral("dns"), QStringLiteral("dtn"), QStringLiteral("example"),
        QStringLiteral("file"), QStringLiteral("ftp"), QStringLiteral("geo"), QStringLiteral("go"),
        QStringLiteral("gopher"), QStringLiteral("h323"), QStringLiteral("http"), QStringLiteral("https"),
        QStringLiteral("iax"), QStringLiteral("icap"), QStringLiteral("im"), QStringLiteral("imap"),
        QStringLiteral("info"), QStringLiteral("ipn"), QStringLiteral("ipp"), QStringLiteral("ipps"),
        QStringLiteral("iris"), QStringLiteral("iris.beep"), QStringLiteral("iris.lwz"), QStringLiteral("iris.xpc"),
        QStringLiteral("iris.xpcs"), QStringLiteral("jabber"), QStringLiteral("ldap"),
        QStringLiteral("leaptofrogans"), QStringLiteral("mailto"), QStringLiteral("mid"), QStringLiteral("msrp"),
        QStringLiteral("msrps"), QStringLiteral("mt"), QStringLiteral("mtqp"), QStringLiteral("mupdate"),
        QStringLiteral("news"), QStringLiteral("nfs"), QStringLiteral("ni"), QStringLiteral("nih"),
        QStringLiteral("nntp"), QStringLiteral("opaquelocktoken"), QStringLiteral("pkcs11"), QStringLiteral("pop"),
        QStringLiteral("pres"), QStringLiteral("reload"), QStringLiteral("rtsp"), QStringLiteral("rtsps"),
        QStringLiteral("rtspu"), QStringLiteral("service"), QStringLiteral("session"), QStringLiteral("shttp"),
        QStringLiteral("sieve"), QStringLiteral("sip"), QStringLiteral("sips"), QStringLiteral("sms"),
        QStringLiteral("snmp"), QStringLiteral("soap.beep"), QStringLiteral("soap.beeps"), QStringLiteral("stun"),
        QStringLiteral("stuns"), QStringLiteral("tag"), QStringLiteral("tel"), QStringLiteral("telnet"),
        QStringLiteral("tftp"), QStringLiteral("thismessage"), QStringLiteral("tip"), QStringLiteral("tn3270"),
        QStringLiteral("turn"), QStringLiteral("turns"), QStringLiteral("tv"), QStringLiteral("urn"),
        QStringLiteral("vemmi"), QStringLiteral("vnc"), QStringLiteral("ws"), QStringLiteral("wss"),
        QStringLiteral("xcon"), QStringLiteral("xcon-userid"), QStringLiteral("xmlrpc.beep"),
        QStringLiteral("xmlrpc.beeps"), QStringLiteral("xmpp"), QStringLiteral("z39.50r"), QStringLiteral("z39.50s"),
        // documents and scripts
        QStringLiteral("javascript"), QStringLiteral("vbscript"), QStringLiteral("blob"), QStringLiteral("filesystem"),
        // transports a desktop opens in its file manager or a client
        QStringLiteral("sftp"), QStringLiteral("smb"), QStringLiteral("ssh"), QStringLiteral("scp"),
        QStringLiteral("afp"), QStringLiteral("davs"), QStringLiteral("webdav"), QStringLiteral("webdavs"),
        QStringLiteral("ftps"), QStringLiteral("ftpes"), QStringLiteral("git"), QStringLiteral("svn"),
        QStringLiteral("rsync"), QStringLiteral("irc"), QStringLiteral("ircs"), QStringLiteral("magnet"),
        QStringLiteral("network"), QStringLiteral("mtp"), QStringLiteral("gdrive"), QStringLiteral("google-drive"),
        QStringLiteral("ldaps"), QStringLiteral("nfs4"),
        // ourselves
        schemeName,
    };
    return schemes;
}

bool TessalyLink::hasAnswerShape(QStringView url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    // Refuses both a text without a colon and one that starts with it, which has an empty scheme.
    if (colon <= 0)
        return false;
    const QStringView rest = url.mid(colon + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return true;
    qsizetype end = 2;
    while (end < rest.size() && rest[end] != QLatin1Char('/') && rest[end] != QLatin1Char('?')
           && rest[end] != QLatin1Char('#'))
        ++end;
    return rest.mid(2, end - 2).compare(callbackHost, Qt::CaseInsensitive) == 0;
}

bool TessalyLink::hasCallbackShape(QStringView url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QStringView rest = url.mid(colon + 1);
    const qsizetype hostEnd = 2 + callbackHost.size();
    return rest.startsWith(QLatin1String("//")) && rest.size() > hostEnd && rest[hostEnd] == QLatin1Char('/')
        && rest.mid(2, callbackHost.size()).compare(callbackHost, Qt::CaseInsensitive) == 0;
}

bool TessalyLink::isFollowedAnswer(const QUrl &url)
{
    // Judges the encoded form that QUrl produces, as isAllowedAnswer() does, not the text the
    // caller was given.
    return isAllowedAnswer(url) && hasCallbackShape(url.toString(QUrl::FullyEncoded));
}

bool TessalyLink::isAllowedAnswer(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return !refusedAnswerSchemes().contains(url.scheme().toLower())
        && hasAnswerShape(url.toString(QUrl::FullyEncoded));
}

std::optional<QString> TessalyLink::percentDecoded(QStringView text)
{
    if (!text.contains(QLatin1Char('%')))
        return text.toString();
    // Collects bytes, not characters, because one character may take several escapes: "%C3%A9" is
    // two bytes that decode to "é" only together.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype escape = text.indexOf(QLatin1Char('%'), i);
        // The text between escapes as its own UTF-8 bytes: a character
        // outside ASCII stays itself.
        bytes += text.mid(i, (escape < 0 ? text.size() : escape) - i).toUtf8();
        if (escape < 0)
            break;
        // In "a%20b" the escape is at 1: "a" is added before it, then byte 0x20; i becomes 3, the
        // loop makes it 4, and the next round adds "b" and stops.
        i = escape;
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        bytes += char(text.mid(i + 1, 2).toString().toUInt(nullptr, 16));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end of the bytes an error instead of being held
    // for a later call. The bytes are decoded on conversion to QString, so hasError() has to be
    // asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}


std::optional<QUrl> TessalyLink::answerURL(const QString &text, QStringList *refused, QStringList *asked)
{
    const QUrl url(text, QUrl::StrictMode);
    // A text that is no absolute URL gives none silently: it is neither logged nor added to
    // `refused`.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // The shape is tested on the text as written, and again by isAllowedAnswer() on the form QUrl
    // makes of it; both must pass.
    if (!hasAnswerShape(text) || !isAllowedAnswer(url)) {
        qCWarning(log::urlScheme, "Refused answer URL with scheme %s", qUtf8Printable(url.scheme().toLower()));
        if (refused)
            refused->push_back(text);
        return std::nullopt;
    }
    // Judged on the URL as it is opened, so that what is asked for here is
    // what the handler holds back without the user's word.
    if (asked && !isFollowedAnswer(url))
        asked->push_back(text);
    // An answer put in `asked` is returned as well, so the caller must look at that list before
    // opening the URL.
    return url;
}

} // namespace tessaly
