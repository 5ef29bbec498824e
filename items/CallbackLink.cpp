/*
 * Reads a tessaly: URL through TessalyLink into the parts the question shows, giving nothing
 * unless at least one answer address can be opened. The requester and noteMissing fields keep
 * their defaults here.
 */
#include "CallbackLink.h"

#include "platform/TessalyLink.h"

namespace tessaly {

std::optional<CallbackLink> CallbackLink::of(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("tessaly"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The text the desktop hands on when the link is opened, which is what
    // the action reads: QUrl writes the scheme in lower case.
    const std::optional<TessalyLink> parts = TessalyLink::of(url.toString(QUrl::FullyEncoded));
    if (!parts)
        return std::nullopt;
    CallbackLink link;
    link.answers = parts->openableAnswers();
    if (link.answers.isEmpty())
        return std::nullopt;
    link.action = parts->action;
    link.note = parts->namedNote();
    link.namesSeveralNotes = parts->namesSeveralNotes();
    link.uuid = parts->value(u"uuid");
    if (const std::optional<QString> id = parts->value(u"id"))
        link.id = TessalyLink::noteId(*id);
    link.title = parts->value(u"title");
    link.query = parts->value(u"query");
    // An x-error address that openableAnswers left out is dropped, so failureAnswer, when set, is
    // also in answers.
    if (const std::optional<QString> failure = parts->value(u"x-error"); failure && link.answers.contains(*failure))
        link.failureAnswer = *failure;
    return link;
}

bool CallbackLink::findsNamedNote() const
{
    static const QStringList finding{QStringLiteral("open"), QStringLiteral("get"), QStringLiteral("add-text"),
                                     QStringLiteral("export")};
    // The match is case-sensitive, and a uuid or title that is present but empty still counts as
    // naming a note.
    return finding.contains(action) && (uuid || id || title);
}

} // namespace tessaly
