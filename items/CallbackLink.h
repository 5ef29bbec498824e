#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessaly {

// A tessaly: request that asks for an answer, as the question about it
// shows it: a link in a note whose query names an "x-success" or "x-error"
// address that can be opened, or another program's request whose answer
// goes to an address of an unusual shape. Clicked, a link would run an
// action and send what the action found to that address, so the user is
// asked first. Notes come from others (imports, synced folders, opened
// files), and the link's label hides its query.
//
// Read with TessalyLink, as the action reads it: the note named is the one
// the action uses.
//
// Value type, QtCore only.
class CallbackLink {
public:
    // The action as written ("get", "list", ...), possibly empty.
    QString action;
    // The note the action names, as the link names it ("Secret", "id 7",
    // "uuid ..."); empty when it names none. A window that can look the
    // note up names it by the title of the note found instead
    // (ItemViewContext::setLinkNoteTitle).
    QString note;
    // Where the answers go, each as written: the one that carries what the
    // action found first.
    QStringList answers;
    // Who asks, when not a link in a note: "A program that started Tessaly
    // with a link". Empty for a link the user clicked.
    QString requester;
    // What "list" looks for in the titles, as the link gives it; none when
    // it gives none.
    std::optional<QString> query;
    // Whether the link could name more than one note
    // (TessalyLink::namesSeveralNotes): the action refuses it.
    bool namesSeveralNotes = false;
    // The parameters that name the note as the action reads them, the id
    // read by TessalyLink::noteId: the note they find
    // (AppDatabase::fetchNamedNote) is the one the action uses, and the
    // question names it by its title.
    std::optional<QString> uuid;
    std::optional<qint64> id;
    std::optional<QString> title;
    // Whether the link names a note (by uuid, id or title) that no note
    // is, as a window looked it up: the action then finds none and changes
    // nothing, and only the failure address hears of it.
    bool noteMissing = false;
    // The address the failure answer goes to ("x-error"), when it is one
    // of the answers.
    std::optional<QString> failureAnswer;

    // Whether the action looks up the note the link names: "open", "get",
    // "add-text" and "export", with a uuid, an id or a title.
    bool findsNamedNote() const;

    // The link's parts when it is a tessaly: link (in any letter case) with
    // at least one answer address that can be opened; none for any other
    // address.
    static std::optional<CallbackLink> of(const QUrl &url);
};

} // namespace tessaly
