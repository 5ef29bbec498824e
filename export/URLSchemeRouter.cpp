/*
 * Turns the text of a link into a ParsedURL, and builds the URLs that carry an answer back to the
 * caller. parse() lets TessalyLink take the text apart, gathers the items in a hash, resolves
 * "x-success" and "x-error" through answerURL(), and hands the same hash to makeAction(). Once
 * there is a result, successCallbackURL() and errorCallbackURL() append it to a base URL, both by
 * way of withItems(). The shape, id and decoding checks are forwarded to TessalyLink, and nothing
 * is kept between calls.
 */
#include "URLSchemeRouter.h"

#include "platform/TessalyLink.h"
#include "platform/Logging.h"


namespace tessaly {

namespace {

// Keeps a missing parameter apart from an empty one: the first gives none, the second an empty
// string.
std::optional<QString> textValue(const URLSchemeRouter::Parameters &parameters, const QString &name)
{
    const auto found = parameters.constFind(name);
    if (found == parameters.constEnd())
        return std::nullopt;
    return *found;
}

// "yes" alone is true, "no" alone is false; letter case counts.
bool yesForm(const std::optional<QString> &value) { return value == QStringLiteral("yes"); }
// `absent` is the answer for a missing parameter. One that is present counts as true unless it is
// exactly "no", so an empty value is true.
bool noForm(const std::optional<QString> &value, bool absent)
{
    return value ? *value != QStringLiteral("no") : absent;
}

// Escapes "&", "=", "#" and "%" too, so a value such as "a&b" becomes "a%26b" and cannot split
// into two items.
QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

std::optional<QUrl> withItems(const QUrl &base, const URLSchemeRouter::Result &items)
{
    // Tested before the empty result, so an invalid base gives none even when there is nothing to
    // append.
    if (!base.isValid())
        return std::nullopt;
    if (items.isEmpty())
        return base;
    QString text = base.toString(QUrl::FullyEncoded);
    QString fragment;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    // The fragment, "#" included, is set aside and put back last; items written after it would
    // belong to the fragment and not to the query.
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
    // "a:b" gets a "?", "a:b?x" gets an "&", while "a:b?" and "a:b?x&" already end in a separator
    // and get neither.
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

const QStringList &URLSchemeRouter::refusedAnswerSchemes() { return TessalyLink::refusedAnswerSchemes(); }

bool URLSchemeRouter::hasAnswerShape(QStringView url) { return TessalyLink::hasAnswerShape(url); }

bool URLSchemeRouter::hasCallbackShape(QStringView url) { return TessalyLink::hasCallbackShape(url); }

bool URLSchemeRouter::isFollowedAnswer(const QUrl &url) { return TessalyLink::isFollowedAnswer(url); }

bool URLSchemeRouter::isAllowedAnswer(const QUrl &url) { return TessalyLink::isAllowedAnswer(url); }

std::optional<QString> URLSchemeRouter::percentDecoded(QStringView text) { return TessalyLink::percentDecoded(text); }

std::optional<URLSchemeRouter::Parameters> URLSchemeRouter::queryParameters(QStringView rawQuery)
{
    const std::optional<QList<TessalyLink::Item>> items = TessalyLink::queryItems(rawQuery);
    if (!items)
        return std::nullopt;
    Parameters parameters;
    // Inserting replaces the value already held, so the items must be walked in order for the last
    // one to win: "id=1&id=2" leaves 2.
    for (const auto &[name, value] : *items)
        parameters.insert(name, value);
    return parameters;
}

std::optional<qint64> URLSchemeRouter::noteId(const QString &text) { return TessalyLink::noteId(text); }

std::optional<QUrl> URLSchemeRouter::answerURL(const QString &text, QStringList *refused, QStringList *asked)
{
    return TessalyLink::answerURL(text, refused, asked);
}

// Only the parameters that the kind uses are read; others are ignored, and fields without a
// parameter keep their defaults.
std::optional<URLAction> URLSchemeRouter::makeAction(const QString &name, const Parameters &parameters)
{
    const std::optional<URLAction::Kind> kind = URLAction::kindNamed(name);
    if (!kind)
        return std::nullopt;
    URLAction action;
    action.kind = *kind;
    const auto value = [&parameters](const char *key) { return textValue(parameters, QString::fromLatin1(key)); };
    // Fills in every way of naming a note side by side and prefers none of them. An id that
    // noteId() refuses leaves the field as empty as a missing one.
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
        // Falls back on `open`, which must therefore be set first: "open=no" alone also turns
        // select off, while "open=no&active-note=yes" keeps it on.
        action.select = noForm(value("active-note"), action.open);
        break;
    case URLAction::Kind::open:
    case URLAction::Kind::get:
        nameTheNote();
        // Only get reads a format; a missing or unknown one leaves the default in place.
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

std::optional<QString> URLSchemeRouter::actionName(const QString &url)
{
    const std::optional<TessalyLink> link = TessalyLink::of(url);
    // The name is looked up among the known kinds as well, so a well-formed link with an unknown
    // action gives none here, just as in parse().
    if (!link || !URLAction::kindNamed(link->action))
        return std::nullopt;
    return link->action;
}

std::optional<ParsedURL> URLSchemeRouter::parse(const QString &url)
{
    const std::optional<TessalyLink> link = TessalyLink::of(url);
    if (!link) {
        qCCritical(log::urlScheme, "Ignoring non-tessaly URL scheme");
        return std::nullopt;
    }
    const QString &actionText = link->action;
    Parameters parameters;
    for (const auto &[name, value] : link->items)
        parameters.insert(name, value);
    ParsedURL parsed;
    // An answer that is turned down does not stop the parse: its URL stays unset and the action
    // still goes ahead. Both answers add to the same two lists, success first.
    if (const std::optional<QString> success = textValue(parameters, QStringLiteral("x-success")))
        parsed.successURL = answerURL(*success, &parsed.refusedAnswerURLs, &parsed.askedAnswerURLs);
    if (const std::optional<QString> error = textValue(parameters, QStringLiteral("x-error")))
        parsed.errorURL = answerURL(*error, &parsed.refusedAnswerURLs, &parsed.askedAnswerURLs);
    // The answers have been resolved by now, so a refused one is logged even when the action turns
    // out to be unknown.
    std::optional<URLAction> action = makeAction(actionText, parameters);
    if (!action) {
        qCCritical(log::urlScheme, "Unknown action: %s", qUtf8Printable(actionText));
        return std::nullopt;
    }
    parsed.action = std::move(*action);
    // Taken from the link because makeAction() sees only the hash, where repeated names have
    // already been merged. An action made by calling makeAction() directly does not get this mark
    // from the link.
    parsed.action.namesSeveralNotes = link->namesSeveralNotes();
    return parsed;
}

std::optional<QUrl> URLSchemeRouter::successCallbackURL(const QUrl &base, const Result &result)
{
    return withItems(base, result);
}

// Code 5 with the message "Not found" appends "errorCode=5&errorMessage=Not%20found".
std::optional<QUrl> URLSchemeRouter::errorCallbackURL(const QUrl &base, int code, const QString &message)
{
    return withItems(base, {{QStringLiteral("errorCode"), QString::number(code)},
                            {QStringLiteral("errorMessage"), message}});
}

} // namespace tessaly
