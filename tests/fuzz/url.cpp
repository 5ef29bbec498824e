// The tessaly: URL router over any text a caller can open. What parses names
// one of the known actions; written back as a URL of the scheme (in both
// spellings, with and without the x-callback-url host) it parses to the same
// action. An answer URL is followed only when it answers another program:
// its authority, if it has one, is "x-callback-url" alone, and its scheme
// is neither a refused one nor one of the transports and document roads
// named here on their own; one that was refused is kept. A query that decodes decodes the same once written
// again; an error answer built on an answer URL carries its message whole.

#include "FuzzCheck.h"

#include "export/URLSchemeRouter.h"

#include <QUrl>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("linkify")};

namespace {

using tessaly::URLAction;
using tessaly::URLSchemeRouter;

QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString queryText(const QList<QPair<QString, QString>> &items)
{
    QStringList pairs;
    for (const auto &[name, value] : items)
        pairs.push_back(encoded(name) + QLatin1Char('=') + encoded(value));
    return pairs.join(QLatin1Char('&'));
}

// The parameters that give the action, as a caller would write them.
QList<QPair<QString, QString>> parametersOf(const URLAction &action)
{
    QList<QPair<QString, QString>> items;
    const auto text = [&items](const char *name, const std::optional<QString> &value) {
        if (value)
            items.push_back({QString::fromLatin1(name), *value});
    };
    // A parameter the action does not read, in another letter case, keeps
    // the link refused for naming several notes.
    if (action.namesSeveralNotes)
        items.push_back({QStringLiteral("Title"), QString()});
    text("uuid", action.uuid);
    if (action.id)
        items.push_back({QStringLiteral("id"), QString::number(*action.id)});
    text("title", action.title);
    text("text", action.text);
    text("type", action.type);
    text("query", action.query);
    text("destination", action.destination);
    text("identifier", action.identifier);
    text("token", action.token);
    if (action.clipboard)
        items.push_back({QStringLiteral("clipboard"), QStringLiteral("yes")});
    if (!action.open)
        items.push_back({QStringLiteral("open"), QStringLiteral("no")});
    if (action.select != action.open)
        items.push_back({QStringLiteral("active-note"), action.select ? QStringLiteral("yes") : QStringLiteral("no")});
    if (action.mode == URLAction::AddTextMode::prepend)
        items.push_back({QStringLiteral("mode"), QStringLiteral("prepend")});
    if (action.format == URLAction::ExportFormat::markdown)
        items.push_back({QStringLiteral("format"), QStringLiteral("markdown")});
    else if (action.format == URLAction::ExportFormat::html)
        items.push_back({QStringLiteral("format"), QStringLiteral("html")});
    return items;
}

// The written text counts, not only the URL Qt makes of it: Qt drops an
// empty port ("scheme://x-callback-url:/..."), which the answer's shape
// does not allow.
bool isRefused(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return !parsed.isValid() || !URLSchemeRouter::hasAnswerShape(url) || !URLSchemeRouter::isAllowedAnswer(parsed);
}

// Schemes that carry data off the machine or into a document or script,
// listed apart from the router's own table so that a slip there shows.
bool isTransport(const QString &scheme)
{
    static const QStringList schemes{
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("ftp"),    QStringLiteral("sftp"),
        QStringLiteral("smb"),   QStringLiteral("dav"),   QStringLiteral("ws"),     QStringLiteral("wss"),
        QStringLiteral("mailto"), QStringLiteral("file"), QStringLiteral("data"),   QStringLiteral("javascript"),
        QStringLiteral("tessaly"), QStringLiteral("tel"), QStringLiteral("sip"),    QStringLiteral("xmpp"),
        QStringLiteral("nfs"),   QStringLiteral("ldap"),  QStringLiteral("telnet"), QStringLiteral("news"),
    };
    return schemes.contains(scheme.toLower());
}

// The authority as written after "scheme:", none without "//".
std::optional<QString> authorityOf(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString rest = text.mid(url.scheme().size() + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return std::nullopt;
    qsizetype end = 2;
    while (end < rest.size() && !QStringLiteral("/?#").contains(rest[end]))
        ++end;
    return rest.mid(2, end - 2);
}

void checkAnswerShape(const QUrl &answer)
{
    FUZZ_CHECK(answer.isValid() && !answer.scheme().isEmpty());
    FUZZ_CHECK(!isTransport(answer.scheme()));
    FUZZ_CHECK(!URLSchemeRouter::refusedAnswerSchemes().contains(answer.scheme().toLower()));
    const std::optional<QString> authority = authorityOf(answer);
    if (authority)
        FUZZ_CHECK(authority->compare(QLatin1String("x-callback-url"), Qt::CaseInsensitive) == 0);
    // Sent without a question only as "scheme://x-callback-url/...".
    if (URLSchemeRouter::isFollowedAnswer(answer))
        FUZZ_CHECK(authority && answer.path().startsWith(QLatin1Char('/')));
}

void checkAnswer(const std::optional<QUrl> &answer, const QString &message)
{
    if (!answer)
        return;
    checkAnswerShape(*answer);
    const std::optional<QUrl> error = URLSchemeRouter::errorCallbackURL(*answer, 7, message);
    if (!error)
        return;
    // What is opened in the end, the answer with its items, keeps the shape.
    checkAnswerShape(*error);
    const std::optional<URLSchemeRouter::Parameters> items =
        URLSchemeRouter::queryParameters(error->query(QUrl::FullyEncoded));
    FUZZ_CHECK(items);
    FUZZ_CHECK(items->value(QStringLiteral("errorMessage")) == message);
    FUZZ_CHECK(items->value(QStringLiteral("errorCode")) == QStringLiteral("7"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const std::optional<QString> text = fuzz::textOf(data, size);
    if (!text)
        return 0;

    // Decoding ends where the text does: an escape after it adds its byte
    // and nothing else.
    if (const std::optional<QString> decoded = URLSchemeRouter::percentDecoded(*text))
        FUZZ_CHECK(URLSchemeRouter::percentDecoded(*text + QStringLiteral("%41")) == *decoded + QLatin1Char('A'));
    if (const std::optional<URLSchemeRouter::Parameters> query = URLSchemeRouter::queryParameters(*text)) {
        QList<QPair<QString, QString>> items;
        for (auto it = query->cbegin(); it != query->cend(); ++it)
            items.push_back({it.key(), it.value()});
        FUZZ_CHECK(URLSchemeRouter::queryParameters(queryText(items)) == query);
    }

    const std::optional<ParsedURL> parsed = URLSchemeRouter::parse(*text);
    if (!parsed)
        return 0;
    const URLAction &action = parsed->action;
    FUZZ_CHECK(URLAction::kindNamed(action.name()) == action.kind);
    const QString query = queryText(parametersOf(action));
    for (const QString &form : {QStringLiteral("tessaly://x-callback-url/%1?%2"), QStringLiteral("tessaly://%1?%2")}) {
        const std::optional<ParsedURL> again = URLSchemeRouter::parse(form.arg(action.name(), query));
        FUZZ_CHECK(again);
        FUZZ_CHECK(again->action == action);
    }
    for (const QString &refused : parsed->refusedAnswerURLs)
        FUZZ_CHECK(isRefused(refused));
    for (const QString &asked : parsed->askedAnswerURLs)
        FUZZ_CHECK(!isRefused(asked) && !URLSchemeRouter::isFollowedAnswer(QUrl(asked, QUrl::StrictMode)));
    checkAnswer(parsed->successURL, *text);
    checkAnswer(parsed->errorURL, *text);
    return 0;
}
