#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// One library the program credits: its name (the row's title), copyright
// line and address (carried, not shown), the short name of its licence and
// the licence's full text.
//
// The list comes from "Acknowledgements.json" under a resource root: a JSON
// array of objects, each with the five members below as text. Other members
// are ignored; anything else (a missing member, a null or a number in one,
// text that is not such an array or not UTF-8) makes the whole file
// unreadable and lists nothing.
struct Acknowledgement {
    QString name;
    QString copyright;
    QString license;
    QString url;
    QString text;

    bool operator==(const Acknowledgement &) const = default;

    // The root the program carries its acknowledgements under.
    static inline const QString bundledRoot = QStringLiteral(":/acknowledgements");
    static inline const QString fileName = QStringLiteral("Acknowledgements.json");

    // The libraries of ROOT/Acknowledgements.json in file order; empty when
    // the file is missing, unreadable or not exactly as described above.
    static QList<Acknowledgement> loadAll(const QString &root);
    // The same rule over the file's bytes; none for anything it refuses.
    static std::optional<QList<Acknowledgement>> decodeList(const QByteArray &json);
};

} // namespace tessaly
