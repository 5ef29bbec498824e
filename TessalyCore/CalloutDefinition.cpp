/*
 * Builds callout styles and turns them to and from JSON. The built-in styles and the placeholder
 * are made from fixed literals through the one constructor, which fromJson also uses once every
 * member has passed its type check. The keys toJson writes are the ones fromJson demands, so a
 * member added to one must be added to the other.
 */
#include "CalloutDefinition.h"

#include "JsonWriter.h"

#include <QJsonObject>

namespace tessaly {

// Stores the values unchecked: an empty id or an unknown colour id is accepted, and
// CalloutColorPalette::entry() later answers the latter with amber.
CalloutDefinition::CalloutDefinition(QString id, QString name, QString icon, QString paletteColorId,
                                     QString fontWeight, bool isItalic, bool isBuiltIn)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_icon(std::move(icon))
    , m_paletteColorId(std::move(paletteColorId))
    , m_fontWeight(std::move(fontWeight))
    , m_isItalic(isItalic)
    , m_isBuiltIn(isBuiltIn)
{
}

CalloutDefinition CalloutDefinition::highlight()
{
    // The two closing flags are italic, then built-in; swapped, they would still compile.
    return {QStringLiteral("highlight"), QStringLiteral("Important"), QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("amber"), QStringLiteral("medium"), false, true};
}

CalloutDefinition CalloutDefinition::question()
{
    return {QStringLiteral("question"), QStringLiteral("Question"), QStringLiteral("questionmark.circle.fill"),
            QStringLiteral("purple"), QStringLiteral("regular"), true, true};
}

CalloutDefinition CalloutDefinition::quotation()
{
    return {QStringLiteral("quotation"), QStringLiteral("Quote"), QStringLiteral("text.quote"),
            QStringLiteral("teal"), QStringLiteral("medium"), false, true};
}

CalloutDefinition CalloutDefinition::placeholder()
{
    // Not marked built-in, and left out of builtInDefaults().
    return {QStringLiteral("_placeholder"), QString(), QStringLiteral("star.fill"),
            QStringLiteral("blue"), QStringLiteral("regular"), false, false};
}

QList<CalloutDefinition> CalloutDefinition::builtInDefaults()
{
    return {highlight(), question(), quotation()};
}

QString CalloutDefinition::toJson() const
{
    return JsonWriter()
        .add(QStringLiteral("fontWeight"), m_fontWeight)
        .add(QStringLiteral("icon"), m_icon)
        .add(QStringLiteral("id"), m_id)
        .add(QStringLiteral("isBuiltIn"), m_isBuiltIn)
        .add(QStringLiteral("isItalic"), m_isItalic)
        .add(QStringLiteral("name"), m_name)
        .add(QStringLiteral("paletteColorId"), m_paletteColorId)
        .toString();
}

std::optional<CalloutDefinition> CalloutDefinition::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const char *const stringKeys[] = {"id", "name", "icon", "paletteColorId", "fontWeight"};
    for (const char *key : stringKeys) {
        // A missing key gives an undefined value, which is no string either, so this one test
        // refuses both absence and a wrong type. An empty string passes.
        if (!object.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    const QJsonValue italic = object.value(QLatin1String("isItalic"));
    const QJsonValue builtIn = object.value(QLatin1String("isBuiltIn"));
    // Checked before toBool(), which would quietly turn a 1 or "true" into false.
    if (!italic.isBool() || !builtIn.isBool())
        return std::nullopt;
    // Arguments follow the constructor's order, not the sorted order of toJson().
    return CalloutDefinition(object.value(QLatin1String("id")).toString(), object.value(QLatin1String("name")).toString(),
                             object.value(QLatin1String("icon")).toString(),
                             object.value(QLatin1String("paletteColorId")).toString(),
                             object.value(QLatin1String("fontWeight")).toString(), italic.toBool(), builtIn.toBool());
}

} // namespace tessaly
