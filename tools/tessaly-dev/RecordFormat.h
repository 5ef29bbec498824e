#pragma once

#include "DevCommand.h"
#include "JsonRecord.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace tessaly::dev {

// How a command prints its records, one JSON object a line, in the record's
// field order. With no option every field is printed. The options:
//   --fields NAME,NAME  only the named fields;
//   --short             no field whose value is the one a default-made record
//                       holds (so a field left out is known to be at that
//                       default);
//   --relative-ids      (where the command has id fields) each id field as
//                       its offset from the first printed record's, which
//                       shows 1; a null id stays null.
// --short compares the value as stored, before any offset. One instance
// prints one command's records, in order: the first record sets the ids'
// origin.
class RecordFormat {
public:
    // Reads the options. `defaults` is a default-made record: its fields
    // are the names --fields accepts and the values --short leaves out.
    // --relative-ids is read only when `idFields` is not empty.
    RecordFormat(Args &args, const JsonRecord &defaults, const QStringList &idFields = {});

    QString toJson(const JsonRecord &record);

    // The options' part of a command's usage line, and the lines that
    // explain them, each starting with a line feed and the usage indent.
    static QString usage(bool withRelativeIds);
    static QString help(bool withRelativeIds);

private:
    QHash<QString, QString> m_defaults;
    std::optional<QSet<QString>> m_chosen;
    bool m_short = false;
    QStringList m_idFields;
    QHash<QString, qint64> m_firstIds;
};

} // namespace tessaly::dev
