#pragma once

#include "database/SqlValue.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace tessaly {

class Hasher;
class Row;
class Settings;

// One row of the table "displayPreference": how the rendered pane shows one
// note. Categories are item-type raw names or "callout:" and a callout id.
struct DisplayPreference {
    qint64 noteId = 0;
    QStringList collapsedSections;
    QStringList hiddenCategories;
    QStringList categoryOrder;
    QStringList upliftedCategories;

    DisplayPreference() = default;
    // The default preference of a note that has none stored (not stored by
    // being made): nothing collapsed, and the three lists from the display
    // defaults "defaultHiddenCategories", "defaultUpliftedCategories" and
    // "defaultCategoryOrder", each text holding a JSON array of strings. A key
    // that is absent or unreadable gives an empty list, or for the uplifted
    // categories "task", "highlight", "question", "quotation".
    explicit DisplayPreference(qint64 noteId);
    DisplayPreference(qint64 noteId, const Settings &settings);

    static constexpr const char *tableName = "displayPreference";

    // All five columns are required; each list column must hold a JSON array
    // of strings.
    static DisplayPreference fromRow(const Row &row);
    // Every field with its stored value, in field order; lists as compact
    // JSON arrays ("[]" when empty, never NULL).
    QList<QPair<QString, SqlValue>> columnValues() const;

    void hash(Hasher &hasher) const;
    bool operator==(const DisplayPreference &other) const = default;
};

} // namespace tessaly
