#pragma once

#include "ParsedURL.h"
#include "URLAction.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tessaly {

// The grammar of the tessaly: URL scheme, in the x-callback-url style:
// "tessaly://x-callback-url/<action>?<parameters>" or "tessaly://<action>?...",
// with the caller's "x-success" and "x-error" URLs among the parameters; and
// the answer URLs built from them.
//
// The URL is taken apart by TessalyLink, as the question a clicked link
// raises reads it: the scheme and the action name are compared exactly, a
// parameter written "title" differs from one written "title=", and a URL
// that cannot be taken apart names no action. A URL whose parameters could
// name more than one note is marked so (URLAction::namesSeveralNotes), for
// the handler to refuse.
//
// Stateless; logs to the URLScheme category.
class URLSchemeRouter {
public:
    using Parameters = QHash<QString, QString>;
    // The items of an answer, in the order they are written.
    using Result = QList<QPair<QString, QString>>;

    // The answer schemes never opened on a caller's behalf, in lower case:
    // every scheme that names a network transport, a message, an address or
    // a document (web pages, files, scripts, mail, file shares) would hand
    // what an answer carries to whoever named it; and an answer of our own
    // scheme would run another action. Compared in any letter case.
    static const QStringList &refusedAnswerSchemes();

    // Whether the text has the shape of an answer to another program:
    // "scheme://x-callback-url..." (the host in any letter case, nothing
    // else in the authority), or a scheme followed by no authority at all
    // ("scheme:path").
    static bool hasAnswerShape(QStringView url);
    // Whether the text has the one shape an answer is sent to without
    // asking: "scheme://x-callback-url/..." (the host in any letter case,
    // followed by "/"). Any other answer shape may hand what the answer
    // carries to a program that forwards it ("feed:https://...").
    static bool hasCallbackShape(QStringView url);

    // Whether an answer may be opened: a valid absolute URL of the answer
    // shape whose scheme is not a refused one.
    static bool isAllowedAnswer(const QUrl &url);
    // Whether an answer is opened without asking the user: an allowed
    // answer of the callback shape.
    static bool isFollowedAnswer(const QUrl &url);

    // None when the URL is not of the scheme (logged "Ignoring non-tessaly
    // URL scheme") or names no action ("Unknown action: <name>").
    static std::optional<ParsedURL> parse(const QString &url);

    // The name of the action a URL of the scheme names, as parse() would
    // find it; none, and nothing logged, for anything else.
    static std::optional<QString> actionName(const QString &url);

    // The parameters of a raw query: items without "=" skipped, a later
    // item overriding an earlier one of its name, names and values
    // percent-decoded, "+" kept as it is. None when an item cannot be
    // decoded.
    static std::optional<Parameters> queryParameters(QStringView rawQuery);

    // None when the name is none of the eight actions (exact comparison).
    static std::optional<URLAction> makeAction(const QString &name, const Parameters &parameters);

    // A note id: an optional sign and decimal digits within 64 bits, nothing
    // else.
    static std::optional<qint64> noteId(const QString &text);

    // The answer URL a parameter names: none when the text is no absolute
    // URL; none, logged "Refused answer URL with scheme <scheme>" and kept in
    // `refused`, when the text has not the answer's shape or the URL is not
    // an allowed answer. An allowed answer that is not followed without
    // asking is also kept, as given, in `asked`.
    static std::optional<QUrl> answerURL(const QString &text, QStringList *refused = nullptr,
                                         QStringList *asked = nullptr);

    // The base with the result's items appended after its own query items;
    // the base unchanged for an empty result. Names and values are
    // percent-encoded but for the unreserved characters.
    static std::optional<QUrl> successCallbackURL(const QUrl &base, const Result &result);
    // The base with "errorCode" and "errorMessage" appended.
    static std::optional<QUrl> errorCallbackURL(const QUrl &base, int code, const QString &message);

    // The percent-decoded text, or none when an escape is malformed or the
    // bytes are not UTF-8.
    static std::optional<QString> percentDecoded(QStringView text);
};

} // namespace tessaly
