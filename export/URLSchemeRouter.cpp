#include "URLSchemeRouter.h"

#include "platform/Logging.h"

#include <QStringDecoder>

#include <algorithm>
#include <charconv>

namespace tessaly {

namespace {

const QString schemeName = QStringLiteral("tessaly");
const QString callbackHost = QStringLiteral("x-callback-url");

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
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || allowed.contains(c)))
            continue;
        return false;
    }
    return true;
}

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
    QStringView query;
};

std::optional<Parts> split(QStringView rest)
{
    if (!isURLText(rest))
        return std::nullopt;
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
    if (rest.startsWith(QLatin1String("//"))) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        QStringView authority = slash >= 0 ? rest.left(slash) : rest;
        rest = slash >= 0 ? rest.mid(slash) : QStringView();
        const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
        if (at >= 0)
            authority = authority.mid(at + 1);
        // A port: digits after the last colon outside an IPv6 literal.
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && authority.indexOf(QLatin1Char(']'), colon) < 0) {
            const QStringView port = authority.mid(colon + 1);
            if (!std::all_of(port.begin(), port.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
                return std::nullopt;
            authority = authority.left(colon);
        }
        host = authority;
    }
    const std::optional<QString> decodedHost = URLSchemeRouter::percentDecoded(host);
    const std::optional<QString> decodedPath = URLSchemeRouter::percentDecoded(rest);
    if (!decodedHost || !decodedPath)
        return std::nullopt;
    return Parts{*decodedHost, *decodedPath, query};
}

std::optional<QString> textValue(const URLSchemeRouter::Parameters &parameters, const QString &name)
{
    const auto found = parameters.constFind(name);
    if (found == parameters.constEnd())
        return std::nullopt;
    return *found;
}

// "yes" alone is true, "no" alone is false; letter case counts.
bool yesForm(const std::optional<QString> &value) { return value == QStringLiteral("yes"); }
bool noForm(const std::optional<QString> &value, bool absent)
{
    return value ? *value != QStringLiteral("no") : absent;
}

QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::optional<QUrl> withItems(const QUrl &base, const URLSchemeRouter::Result &items)
{
    if (!base.isValid())
        return std::nullopt;
    if (items.isEmpty())
        return base;
    QString text = base.toString(QUrl::FullyEncoded);
    QString fragment;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        fragment = text.mid(hash);
        text.truncate(hash);
    }
    QStringList pairs;
    pairs.reserve(items.size());
    for (const auto &[name, value] : items)
        pairs.push_back(encoded(name) + QLatin1Char('=') + encoded(value));
    // The caller's own items stay first and as the caller encoded them. Only
    // the first "?" starts the query: a query that itself ends in "?" still
    // needs its "&".
    const qsizetype question = text.indexOf(QLatin1Char('?'));
    if (question < 0)
        text += QLatin1Char('?');
    else if (question != text.size() - 1 && !text.endsWith(QLatin1Char('&')))
        text += QLatin1Char('&');
    text += pairs.join(QLatin1Char('&')) + fragment;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

const QStringList &URLSchemeRouter::refusedAnswerSchemes()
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

bool URLSchemeRouter::hasAnswerShape(QStringView url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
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

bool URLSchemeRouter::hasCallbackShape(QStringView url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QStringView rest = url.mid(colon + 1);
    const qsizetype hostEnd = 2 + callbackHost.size();
    return rest.startsWith(QLatin1String("//")) && rest.size() > hostEnd && rest[hostEnd] == QLatin1Char('/')
        && rest.mid(2, callbackHost.size()).compare(callbackHost, Qt::CaseInsensitive) == 0;
}

bool URLSchemeRouter::isFollowedAnswer(const QUrl &url)
{
    return isAllowedAnswer(url) && hasCallbackShape(url.toString(QUrl::FullyEncoded));
}

bool URLSchemeRouter::isAllowedAnswer(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return !refusedAnswerSchemes().contains(url.scheme().toLower())
        && hasAnswerShape(url.toString(QUrl::FullyEncoded));
}

std::optional<QString> URLSchemeRouter::percentDecoded(QStringView text)
{
    if (!text.contains(QLatin1Char('%')))
        return text.toString();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype escape = text.indexOf(QLatin1Char('%'), i);
        // The text between escapes as its own UTF-8 bytes: a character
        // outside ASCII stays itself.
        bytes += text.mid(i, (escape < 0 ? text.size() : escape) - i).toUtf8();
        if (escape < 0)
            break;
        i = escape;
        if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
            return std::nullopt;
        bytes += char(text.mid(i + 1, 2).toString().toUInt(nullptr, 16));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<URLSchemeRouter::Parameters> URLSchemeRouter::queryParameters(QStringView rawQuery)
{
    Parameters parameters;
    if (rawQuery.isEmpty())
        return parameters;
    for (const QStringView item : rawQuery.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const std::optional<QString> name = percentDecoded(item.left(equals));
        const std::optional<QString> value = percentDecoded(item.mid(equals + 1));
        if (!name || !value)
            return std::nullopt;
        parameters.insert(*name, *value);
    }
    return parameters;
}

std::optional<qint64> URLSchemeRouter::noteId(const QString &text)
{
    const bool signed_ = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    if (text.size() == qsizetype(signed_))
        return std::nullopt;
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
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<QUrl> URLSchemeRouter::answerURL(const QString &text, QStringList *refused, QStringList *asked)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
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
    return url;
}

std::optional<URLAction> URLSchemeRouter::makeAction(const QString &name, const Parameters &parameters)
{
    const std::optional<URLAction::Kind> kind = URLAction::kindNamed(name);
    if (!kind)
        return std::nullopt;
    URLAction action;
    action.kind = *kind;
    const auto value = [&parameters](const char *key) { return textValue(parameters, QString::fromLatin1(key)); };
    const auto nameTheNote = [&] {
        action.uuid = value("uuid");
        if (const std::optional<QString> id = value("id"))
            action.id = noteId(*id);
        action.title = value("title");
    };
    switch (*kind) {
    case URLAction::Kind::create:
        action.title = value("title");
        action.text = value("text");
        action.type = value("type");
        action.clipboard = yesForm(value("clipboard"));
        action.open = noForm(value("open"), true);
        action.select = noForm(value("active-note"), action.open);
        break;
    case URLAction::Kind::open:
    case URLAction::Kind::get:
        nameTheNote();
        if (*kind == URLAction::Kind::get) {
            const std::optional<QString> format = value("format");
            if (format == QStringLiteral("markdown"))
                action.format = URLAction::ExportFormat::markdown;
            else if (format == QStringLiteral("html"))
                action.format = URLAction::ExportFormat::html;
        }
        break;
    case URLAction::Kind::addText:
        nameTheNote();
        action.text = value("text");
        action.clipboard = yesForm(value("clipboard"));
        if (value("mode") == QStringLiteral("prepend"))
            action.mode = URLAction::AddTextMode::prepend;
        action.type = value("type");
        break;
    case URLAction::Kind::list:
    case URLAction::Kind::search:
        action.query = value("query");
        break;
    case URLAction::Kind::exportNote:
        nameTheNote();
        action.destination = value("destination");
        break;
    case URLAction::Kind::bearExportStep:
        action.identifier = value("identifier");
        action.token = value("token");
        break;
    }
    return action;
}

namespace {

// The action's name as written and the parameters of a URL of our scheme,
// an empty name and none for a text that cannot be taken apart; none for
// any other scheme.
std::optional<std::pair<QString, URLSchemeRouter::Parameters>> takenApart(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon < 0 || QStringView(url).left(colon) != schemeName)
        return std::nullopt;
    std::pair<QString, URLSchemeRouter::Parameters> parts;
    if (const std::optional<Parts> split_ = split(QStringView(url).mid(colon + 1))) {
        if (const std::optional<URLSchemeRouter::Parameters> query = URLSchemeRouter::queryParameters(split_->query)) {
            parts.first = trimmedSlashes(split_->host == callbackHost ? split_->path : split_->host);
            parts.second = *query;
        }
    }
    return parts;
}

} // namespace

std::optional<QString> URLSchemeRouter::actionName(const QString &url)
{
    const auto parts = takenApart(url);
    if (!parts || !URLAction::kindNamed(parts->first))
        return std::nullopt;
    return parts->first;
}

std::optional<ParsedURL> URLSchemeRouter::parse(const QString &url)
{
    const auto parts = takenApart(url);
    if (!parts) {
        qCCritical(log::urlScheme, "Ignoring non-tessaly URL scheme");
        return std::nullopt;
    }
    const auto &[actionText, parameters] = *parts;
    ParsedURL parsed;
    if (const std::optional<QString> success = textValue(parameters, QStringLiteral("x-success")))
        parsed.successURL = answerURL(*success, &parsed.refusedAnswerURLs, &parsed.askedAnswerURLs);
    if (const std::optional<QString> error = textValue(parameters, QStringLiteral("x-error")))
        parsed.errorURL = answerURL(*error, &parsed.refusedAnswerURLs, &parsed.askedAnswerURLs);
    std::optional<URLAction> action = makeAction(actionText, parameters);
    if (!action) {
        qCCritical(log::urlScheme, "Unknown action: %s", qUtf8Printable(actionText));
        return std::nullopt;
    }
    parsed.action = std::move(*action);
    return parsed;
}

std::optional<QUrl> URLSchemeRouter::successCallbackURL(const QUrl &base, const Result &result)
{
    return withItems(base, result);
}

std::optional<QUrl> URLSchemeRouter::errorCallbackURL(const QUrl &base, int code, const QString &message)
{
    return withItems(base, {{QStringLiteral("errorCode"), QString::number(code)},
                            {QStringLiteral("errorMessage"), message}});
}

} // namespace tessaly
