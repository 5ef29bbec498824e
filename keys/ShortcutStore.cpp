#include "ShortcutStore.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/Logging.h"
#include "platform/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const QString bindingsKey = QStringLiteral("shortcutBindings");
// Which of the retired defaults below the stored bindings have been read
// against: written with the bindings.
const QString defaultsRevisionKey = QStringLiteral("shortcutDefaultsRevision");

// Defaults the program no longer gives, each with the revision that
// retired it. Bindings stored before then that hold the old default were
// the default (the user put it back, or left it as another action's
// conflict pass found it): they follow the new one. Stored since, the same
// combination is the user's own choice and stays.
struct RetiredDefault {
    AppAction::Kind action;
    KeyCombo combo;
    int revision;
};

// Ctrl+Backspace deletes the previous word in every text field here; Delete
// Note took it from the editor's text only when the focus was elsewhere.
constexpr RetiredDefault retiredDefaults[] = {
    {AppAction::deleteNote, KeyCombo{51, KeyCombo::command}, 1},
};
constexpr int defaultsRevision = 1;

} // namespace

ShortcutStore &ShortcutStore::shared()
{
    static auto *instance = new ShortcutStore(Settings::shared());
    return *instance;
}

ShortcutStore::ShortcutStore(Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    load();
}

void ShortcutStore::setCustomBindings(const Bindings &bindings)
{
    if (bindings == m_customBindings)
        return;
    m_customBindings = bindings;
    Q_EMIT customBindingsChanged();
}

std::optional<KeyCombo> ShortcutStore::binding(AppAction action) const
{
    if (const auto it = m_customBindings.find(action.kind()); it != m_customBindings.end())
        return it->second;
    return action.defaultKeyCombo();
}

void ShortcutStore::setBinding(const std::optional<KeyCombo> &combo, AppAction action)
{
    Bindings next = m_customBindings;
    if (combo) {
        // Effective bindings are taken with the entries as they stand while
        // the pass runs; a combination has one owner afterwards.
        for (const AppAction other : AppAction::allCases()) {
            if (other == action)
                continue;
            const auto it = next.find(other.kind());
            const std::optional<KeyCombo> effective = it != next.end() ? it->second : other.defaultKeyCombo();
            if (effective == combo)
                next[other.kind()] = std::nullopt;
        }
    }
    next[action.kind()] = combo;
    setCustomBindings(next);
    save();
    incrementGeneration();
}

void ShortcutStore::resetToDefaults()
{
    setCustomBindings({});
    save();
    incrementGeneration();
}

void ShortcutStore::load()
{
    const auto data = m_settings.dataValue(bindingsKey);
    if (!data)
        return;
    QString error;
    std::set<AppAction::Kind> masked;
    const auto bindings = decode(*data, &error, &masked);
    if (!bindings) {
        qCWarning(log::shortcutStore, "ShortcutStore: failed to decode bindings: %s", qPrintable(error));
        return;
    }
    Bindings current = *bindings;
    const bool yielded = yieldMasked(current, masked);
    const bool followed = followNewDefaults(current);
    setCustomBindings(current);
    if (!masked.empty() || yielded || followed)
        save();
}

bool ShortcutStore::yieldMasked(Bindings &bindings, const std::set<AppAction::Kind> &masked)
{
    const auto effective = [&](AppAction action) {
        const auto it = bindings.find(action.kind());
        return it != bindings.end() ? it->second : action.defaultKeyCombo();
    };
    bool changed = false;
    for (const AppAction::Kind kind : masked) {
        const std::optional<KeyCombo> combo = bindings[kind];
        if (!combo)
            continue;
        const bool taken = std::any_of(AppAction::allCases().begin(), AppAction::allCases().end(), [&](AppAction other) {
            return other.kind() != kind && effective(other) == combo;
        });
        if (taken) {
            bindings[kind] = std::nullopt;
            changed = true;
        }
    }
    return changed;
}

bool ShortcutStore::followNewDefaults(Bindings &bindings) const
{
    const double read = m_settings.numberValue(defaultsRevisionKey).value_or(0);
    bool changed = false;
    for (const RetiredDefault &retired : retiredDefaults) {
        if (read >= retired.revision)
            continue;
        const auto it = bindings.find(retired.action);
        if (it == bindings.end() || it->second != retired.combo)
            continue;
        bindings.erase(it);
        changed = true;
    }
    // A default that moved never takes a combination the user gave another
    // action, whether the user did so before the move or since: that action
    // keeps it and the moved one has none. (Bindings stored by a build that
    // let both have it hold the newer revision, so this is not read once
    // only.) The old default is not given back: it was moved off for a
    // reason, Delete Note's deleting words in every text field.
    for (const RetiredDefault &retired : retiredDefaults) {
        const std::optional<KeyCombo> next = AppAction(retired.action).defaultKeyCombo();
        if (!next || bindings.contains(retired.action))
            continue;
        if (std::any_of(bindings.begin(), bindings.end(), [&](const auto &entry) { return entry.second == next; })) {
            bindings[retired.action] = std::nullopt;
            changed = true;
        }
    }
    return changed;
}

void ShortcutStore::save()
{
    m_settings.setData(bindingsKey, encode(m_customBindings));
    m_settings.setNumber(defaultsRevisionKey, defaultsRevision);
}

qint64 ShortcutStore::generation() const
{
    const double value = m_settings.numberValue(generationKey).value_or(0);
    return std::isfinite(value) ? qint64(value) : 0;
}

void ShortcutStore::incrementGeneration()
{
    m_settings.setNumber(generationKey, double(generation() + 1));
}

QByteArray ShortcutStore::encode(const Bindings &bindings)
{
    JsonWriter writer;
    for (const auto &[kind, combo] : bindings) {
        const QString name = AppAction(kind).rawValue();
        if (combo)
            writer.addRaw(name, combo->toJsonText());
        else
            writer.addNull(name);
    }
    return writer.toString().toUtf8();
}

std::optional<ShortcutStore::Bindings> ShortcutStore::decode(const QByteArray &data, QString *error,
                                                             std::set<AppAction::Kind> *masked)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the bindings are not a JSON object");
        return std::nullopt;
    }
    // Every member's value must decode, also under a name that is no action;
    // only then are unknown names skipped.
    Bindings bindings;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<KeyCombo> combo;
        if (!it.value().isNull()) {
            QString comboError;
            combo = KeyCombo::fromJson(it.value(), &comboError);
            if (!combo) {
                *error = QStringLiteral("member \"%1\": %2").arg(it.key(), comboError);
                return std::nullopt;
            }
        }
        const auto action = AppAction::fromRawValue(it.key());
        if (!action)
            continue;
        // Bits the recorder never sets would show as nothing and match no
        // key pressed: the binding reads as what it shows.
        if (combo && (combo->modifiers & ~KeyCombo::allModifiers)) {
            combo->modifiers &= KeyCombo::allModifiers;
            if (masked)
                masked->insert(action->kind());
        }
        bindings[action->kind()] = combo;
    }
    return bindings;
}

} // namespace tessaly

#include "moc_ShortcutStore.cpp"
