/*
 * Reads and writes a list of callout definitions as one JSON text and keeps that text in the
 * settings. load() goes through fromRawValue() and save() through rawValue(), so the setting and
 * the nested form of fromJsonValue() share one format and the same strict reading. Edits change
 * only the list in memory; they reach the settings when save() is called.
 */
#include "CalloutStore.h"

#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tessaly {

const CalloutStore &CalloutStore::defaultStore()
{
    static const CalloutStore store(CalloutDefinition::builtInDefaults());
    return store;
}

std::optional<CalloutStore> CalloutStore::fromRawValue(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    CalloutStore store;
    const QJsonArray array = document.array();
    store.definitions.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto definition = CalloutDefinition::fromJson(element);
        if (!definition)
            return std::nullopt; // all or nothing
        store.definitions.push_back(std::move(*definition));
    }
    return store;
}

// Joins the definitions in list order. The equality operator compares this text, so two stores
// with the same definitions in a different order are unequal.
QString CalloutStore::rawValue() const
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < definitions.size(); ++i) {
        if (i)
            text += QLatin1Char(',');
        text += definitions[i].toJson();
    }
    text += QLatin1Char(']');
    return text;
}

std::optional<CalloutStore> CalloutStore::fromJsonValue(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return fromRawValue(value.toString());
}

CalloutStore CalloutStore::load(const Settings &settings)
{
    // An absent setting becomes empty text, which is not valid JSON, so it ends at the built-ins
    // just as damaged text does. A stored "[]" does parse and gives an empty store.
    const QString text = settings.stringValue(QString(settingsKey)).value_or(QString());
    return fromRawValue(text).value_or(defaultStore());
}

void CalloutStore::save(Settings &settings) const
{
    settings.setString(QString(settingsKey), rawValue());
}

std::optional<CalloutDefinition> CalloutStore::definition(const QString &id) const
{
    for (const CalloutDefinition &d : definitions) {
        if (d.id() == id)
            return d;
    }
    return std::nullopt;
}

QList<CalloutDefinition> CalloutStore::customDefinitions() const
{
    QList<CalloutDefinition> custom;
    std::copy_if(definitions.begin(), definitions.end(), std::back_inserter(custom),
                 [](const CalloutDefinition &d) { return !d.isBuiltIn(); });
    return custom;
}

void CalloutStore::add(const CalloutDefinition &definition)
{
    // The parameter hides the lookup method of the same name, hence the explicit this.
    if (!this->definition(definition.id()))
        definitions.push_back(definition);
}

void CalloutStore::update(const CalloutDefinition &definition)
{
    const auto it = std::find_if(definitions.begin(), definitions.end(),
                                 [&](const CalloutDefinition &d) { return d.id() == definition.id(); });
    if (it != definitions.end())
        *it = definition;
}

void CalloutStore::mergeBuiltIns()
{
    for (const CalloutDefinition &builtIn : CalloutDefinition::builtInDefaults()) {
        // Missing built-ins go to the end, so a list holding only "question" becomes question,
        // highlight, quotation.
        if (!definition(builtIn.id()))
            definitions.push_back(builtIn);
    }
}

} // namespace tessaly
