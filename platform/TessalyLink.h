#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace tessaly {

// A URL of the tessaly: scheme taken apart, the one reading of it that both
// the question a clicked link raises and the action that runs use: so that
// what the user is asked about is what happens.
//
// "tessaly://x-callback-url/<action>?<parameters>" or
// "tessaly://<action>?...". The URL is taken apart from its text, not
// through QUrl: the scheme and the action name are compared exactly (QUrl
// lower-cases both), and a parameter written "title" differs from one
// written "title=" (QUrlQuery merges them). A URL whose text holds a
// character no URL may hold, a "%" that starts no escape, or an escape that
// decodes to something that is not UTF-8 cannot be taken apart: it names no
// action and holds no parameters.
//
// The answers: "x-success" and "x-error" name where an answer goes, each
// read, like every parameter, from its last item of exactly that name.
// "x-cancel" is never opened.
//
// Value type, QtCore only; logs to the URLScheme category.
class TessalyLink {
public:
    using Item = QPair<QString, QString>;

    // The action's name as written, empty when the text cannot be taken
    // apart.
    QString action;
    // The parameters, names and values decoded, in the order written;
    // items without "=" skipped.
    QList<Item> items;

    // None for a text that is not of the scheme (compared exactly).
    static std::optional<TessalyLink> of(const QString &url);

    // The value of the last item named exactly `name`; none without one.
    std::optional<QString> value(QStringView name) const;

    // Whether the parameters that name a note ("uuid", "id", "title") could
    // name more than one: one given twice with two values, or one written
    // in another letter case ("Title"), which the action does not read but
    // a reader might. Such a link is refused, never guessed at. Several of
    // the three, each once, name one note: the action looks for it by the
    // uuid, then the id, then the title, and acts on the first it finds.
    bool namesSeveralNotes() const;

    // The note the link names as the user is shown it: "uuid ...", "id 7"
    // or the title; empty when it names none.
    QString namedNote() const;

    // The note id a text gives: an optional "+" or "-" and decimal digits,
    // within a signed 64-bit integer. None for any other text ("0x10",
    // "1.5", a number out of range): such an id names no note, and the
    // next way of finding one is tried.
    static std::optional<qint64> noteId(const QString &text);

    // The answer addresses that can be opened, as given: "x-success" first,
    // as it carries what the action found, then "x-error".
    QStringList openableAnswers() const;

    // The parameters of a raw query in their order: items without "="
    // skipped, names and values percent-decoded, "+" kept as it is. None
    // when an item cannot be decoded.
    static std::optional<QList<Item>> queryItems(QStringView rawQuery);

    // The percent-decoded text, or none when an escape is malformed or the
    // bytes are not UTF-8.
    static std::optional<QString> percentDecoded(QStringView text);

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

    // The answer URL a parameter names: none when the text is no absolute
    // URL; none, logged "Refused answer URL with scheme <scheme>" and kept in
    // `refused`, when the text has not the answer's shape or the URL is not
    // an allowed answer. An allowed answer that is not followed without
    // asking is also kept, as given, in `asked`.
    static std::optional<QUrl> answerURL(const QString &text, QStringList *refused = nullptr,
                                         QStringList *asked = nullptr);
};

} // namespace tessaly
