/*
 * Turns a command's output options into a filter once, then passes each record's fields through
 * it. The constructor takes the known names and default values from a default-made record and
 * checks --fields against them. Values are handled as JSON text throughout, so comparing with a
 * default is a string comparison. Printing also changes state, since the first number met in each
 * id field becomes that field's origin.
 */
#include "RecordFormat.h"

namespace tessaly::dev {

RecordFormat::RecordFormat(Args &args, const JsonRecord &defaults, const QStringList &idFields)
{
    QStringList names;
    for (const JsonRecord::Field &field : defaults.fields()) {
        names.push_back(field.name);
        m_defaults.insert(field.name, field.json);
    }
    if (const auto chosen = args.option(QStringLiteral("--fields"))) {
        // Set before the loop, so "--fields ," chooses no field at all, while leaving the option
        // out keeps every field.
        m_chosen.emplace();
        for (const QString &name : chosen->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!m_defaults.contains(name))
                throw UsageError(QStringLiteral("--fields: no field is named \"%1\"; the fields are %2")
                                     .arg(name, names.join(QLatin1Char(','))));
            m_chosen->insert(name);
        }
    }
    m_short = args.flag(QStringLiteral("--short"));
    if (!idFields.isEmpty() && args.flag(QStringLiteral("--relative-ids")))
        m_idFields = idFields;
}

QString RecordFormat::toJson(const JsonRecord &record)
{
    JsonWriter out;
    for (const JsonRecord::Field &field : record.fields()) {
        QString json = field.json;
        bool isNumber = false;
        // A null id does not parse as a number, so its text passes through unchanged and sets no
        // origin.
        const qint64 id = m_idFields.contains(field.name) ? json.toLongLong(&isNumber) : 0;
        if (isNumber) {
            // Each id field has its own origin: after a first id of 40, 43 shows as 4. This runs
            // before the filters below, so a field they leave out still sets its origin.
            if (!m_firstIds.contains(field.name))
                m_firstIds.insert(field.name, id);
            json = QString::number(id - m_firstIds.value(field.name) + 1);
        }
        if (m_chosen && !m_chosen->contains(field.name))
            continue;
        if (m_short && m_defaults.value(field.name) == field.json)
            continue;
        out.addRaw(field.name, json);
    }
    return out.toString();
}

QString RecordFormat::usage(bool withRelativeIds)
{
    return withRelativeIds ? QStringLiteral("[--fields NAME,NAME] [--short] [--relative-ids]")
                           : QStringLiteral("[--fields NAME,NAME] [--short]");
}

QString RecordFormat::help(bool withRelativeIds)
{
    const QString indent = QStringLiteral("\n                         ");
    QString text = indent + QStringLiteral("--fields: only those fields; --short: no field whose value is a new record's "
                                           "(plainText, \"\", 0, false, null)");
    if (withRelativeIds)
        text += indent + QStringLiteral("--relative-ids: ids counted from the first row's, which shows 1");
    return text;
}

} // namespace tessaly::dev
