#pragma once

#include "TessalyCore/CalloutDefinition.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

class Settings;

// The user's callout definitions in the user's order, kept as JSON text under
// the setting "calloutDefinitions". Readers fall back to the three built-ins
// when the setting is absent or unreadable; once a list is stored it is used
// as written, so a deleted built-in stays deleted until mergeBuiltIns().
// Duplicate ids are kept; every lookup finds the first.
class CalloutStore {
public:
    static constexpr QLatin1StringView settingsKey{"calloutDefinitions"};

    CalloutStore() = default;
    explicit CalloutStore(QList<CalloutDefinition> definitions) : definitions(std::move(definitions)) {}

    // The built-in definitions: highlight, question, quotation.
    static const CalloutStore &defaultStore();

    // Exactly the decoded list, built-ins not added; none when the text is
    // not a JSON array or any element cannot be read.
    static std::optional<CalloutStore> fromRawValue(const QString &text);
    // A compact JSON array; each object's members in sorted key order.
    QString rawValue() const;

    // As one value inside other serialised data: a JSON string holding the
    // raw value. Reading gives none for anything else, which callers treat
    // as corrupt data.
    QJsonValue toJsonValue() const { return QJsonValue(rawValue()); }
    static std::optional<CalloutStore> fromJsonValue(const QJsonValue &value);

    // What every reader of the setting sees: the stored list, or the
    // built-ins when the setting is absent, not text, or unreadable.
    static CalloutStore load(const Settings &settings);
    void save(Settings &settings) const;

    std::optional<CalloutDefinition> definition(const QString &id) const;
    QList<CalloutDefinition> customDefinitions() const;

    // Appends unless a definition with the same id is already there.
    void add(const CalloutDefinition &definition);
    // Replaces the first definition with the same id, in place; else nothing.
    void update(const CalloutDefinition &definition);
    // Appends a fresh copy of each built-in whose id is missing, in the
    // order highlight, question, quotation; present ones stay as edited.
    void mergeBuiltIns();

    friend bool operator==(const CalloutStore &a, const CalloutStore &b) { return a.rawValue() == b.rawValue(); }

    // Public so that the callout editor can remove a definition, which the
    // store offers no operation for.
    QList<CalloutDefinition> definitions;
};

} // namespace tessaly
