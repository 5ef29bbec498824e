#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessaly {

// A tessaly: link in a note that asks for an answer: its query names an
// "x-success", "x-error" or "x-cancel" address. Clicked, it would run an
// action and send what the action found to that address, so the user is
// asked first. Notes come from others (imports, synced folders, opened
// files), and the link's label hides its query.
//
// Value type, QtCore only.
class CallbackLink {
public:
    // The action as written ("get", "list", ...), possibly empty.
    QString action;
    // The note the action names, as the link names it ("Secret", "id 7",
    // "uuid ..."); empty when it names none.
    QString note;
    // Where the answers go, each as written, in the query's order.
    QStringList answers;

    // The link's parts when it is a tessaly: link (in any letter case) with
    // at least one answer parameter; none for any other address.
    static std::optional<CallbackLink> of(const QUrl &url);
};

} // namespace tessaly
