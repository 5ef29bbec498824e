// setting: writes one key of the application's settings, as the settings
// panels would, for the commands that read them.

#include "DevCommand.h"

#include "platform/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tessaly::dev {
namespace {

// Takes one of three paths: --text stores the string as given, no value removes the key, and
// otherwise the JSON value's own type picks the setter.
int setting(Args &args)
{
    const QString key = args.positional(QStringLiteral("KEY"));
    const std::optional<QString> text = args.option(QStringLiteral("--text"));
    const std::optional<QString> json = args.optionalPositional();
    args.finish();
    Settings &settings = Settings::shared();
    // Checked before any write, so a contradictory call leaves the setting as it was.
    if (text && json)
        throw UsageError(QStringLiteral("give either a JSON value or --text TEXT"));
    // Tests presence, not content: an empty TEXT stores an empty string and doesn't remove the
    // key.
    if (text) {
        settings.setString(key, *text);
        return 0;
    }
    if (!json) {
        settings.remove(key);
        return 0;
    }
    // A JSON document is an object or an array: the value goes in one.
    QJsonParseError error;
    // The size check catches what the brackets would let through: "1,2" parses as two values and
    // an empty argument as none, and both are refused.
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + json->toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        throw UsageError(QStringLiteral("not one JSON value: %1").arg(*json));
    const QJsonValue value = wrapped.array().first();
    // true becomes a boolean but "true" in quotes a string. null, arrays and objects fall to the
    // default and are refused with nothing written.
    switch (value.type()) {
    case QJsonValue::Bool:
        settings.setBool(key, value.toBool());
        break;
    case QJsonValue::Double:
        settings.setNumber(key, value.toDouble());
        break;
    case QJsonValue::String:
        settings.setString(key, value.toString());
        break;
    default:
        throw UsageError(QStringLiteral("a setting holds true, false, a number or a string: %1").arg(*json));
    }
    return 0;
}

const CommandRegistrar settingCommands{
    {QStringLiteral("setting"),
     QStringLiteral("setting KEY [JSON | --text TEXT]\n"
                    "                         store one setting (true, false, a number or a \"string\"; with --text,\n"
                    "                         TEXT as a string) in the settings of XDG_CONFIG_HOME; without a value,\n"
                    "                         remove it"),
     setting},
};

} // namespace
} // namespace tessaly::dev
