/*
 * Builds a note's display preference either from the settings defaults or from a database row, and
 * turns it back into column values or hash input. The two sources treat the lists differently: a
 * settings list that cannot be read falls back to a default here, while a row is read column by
 * column without consulting the settings. fromRow() and columnValues() use the same five column
 * names and must change together.
 */
#include "DisplayPreference.h"

#include "Hasher.h"

#include "database/Row.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace tessaly {

namespace {
// The list in a settings key that holds JSON text of an array of strings;
// none for anything else.
std::optional<QStringList> listSetting(const Settings &settings, const QString &key)
{
    const auto text = settings.stringValue(key);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // "[]" passes and gives an empty list, which differs from none: stored as the uplifted default
    // it means no uplifted categories, not the four fallback ones.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &v : doc.array()) {
        // One element of another type rejects the whole list, so ["task", 3] gives none and not
        // just "task".
        if (!v.isString())
            return std::nullopt;
        list.push_back(v.toString());
    }
    return list;
}
} // namespace

DisplayPreference::DisplayPreference(qint64 noteId)
    : DisplayPreference(noteId, Settings::shared())
{
}

DisplayPreference::DisplayPreference(qint64 noteId, const Settings &settings)
    : noteId(noteId)
{
    // The collapsed sections have no settings default and stay empty.
    hiddenCategories = listSetting(settings, QStringLiteral("defaultHiddenCategories")).value_or(QStringList());
    upliftedCategories = listSetting(settings, QStringLiteral("defaultUpliftedCategories"))
                             .value_or(QStringList{QStringLiteral("task"), QStringLiteral("highlight"),
                                                   QStringLiteral("question"), QStringLiteral("quotation")});
    categoryOrder = listSetting(settings, QStringLiteral("defaultCategoryOrder")).value_or(QStringList());
}

DisplayPreference DisplayPreference::fromRow(const Row &row)
{
    // Starts from the plain constructor, so the settings defaults never mix into a stored row.
    DisplayPreference pref;
    pref.noteId = row.integer(QStringLiteral("noteId"));
    pref.collapsedSections = row.stringList(QStringLiteral("collapsedSections"));
    pref.hiddenCategories = row.stringList(QStringLiteral("hiddenCategories"));
    pref.categoryOrder = row.stringList(QStringLiteral("categoryOrder"));
    pref.upliftedCategories = row.stringList(QStringLiteral("upliftedCategories"));
    return pref;
}

QList<QPair<QString, SqlValue>> DisplayPreference::columnValues() const
{
    return {
        {QStringLiteral("noteId"), noteId},
        {QStringLiteral("collapsedSections"), JsonWriter::array(collapsedSections)},
        {QStringLiteral("hiddenCategories"), JsonWriter::array(hiddenCategories)},
        {QStringLiteral("categoryOrder"), JsonWriter::array(categoryOrder)},
        {QStringLiteral("upliftedCategories"), JsonWriter::array(upliftedCategories)},
    };
}

void DisplayPreference::hash(Hasher &hasher) const
{
    // The note's id goes in first, so two notes with equal lists still feed the hasher different
    // input. The lists follow in field order; a new field has to be added here to count in the
    // hash.
    hasher.addInteger(noteId);
    hasher.addStringList(collapsedSections);
    hasher.addStringList(hiddenCategories);
    hasher.addStringList(categoryOrder);
    hasher.addStringList(upliftedCategories);
}

} // namespace tessaly
