/*
 * Moves a key combination between the forms it takes: a key event, a stored JSON object, and the
 * text or character a menu needs. In the middle stands a pair of a positional key code and a
 * modifier mask, where command means Ctrl, option Alt and control Meta. Names and characters come
 * first from fixed tables for special keys, then from the current keyboard layout, so the same
 * combination can read differently under another layout.
 */
#include "KeyCombo.h"

#include "TessalyCore/JsonWriter.h"
#include "platform/KeyCodes.h"
#include "platform/KeyboardLayout.h"

#include <QJsonValue>

#include <cmath>

namespace tessaly {

namespace {

// A JSON number that is a whole number within [0, maximum].
std::optional<quint64> wholeNumber(const QJsonObject &object, const char *key, quint64 maximum, QString *error)
{
    // A missing key yields undefined, unlike an explicit null, which ends up as "not a number".
    // The error pointer may be null throughout.
    const QJsonValue value = object.value(QLatin1String(key));
    auto fail = [&](const QString &why) -> std::optional<quint64> {
        if (error)
            *error = QStringLiteral("\"%1\": %2").arg(QLatin1String(key), why);
        return std::nullopt;
    };
    if (value.isUndefined())
        return fail(QStringLiteral("missing"));
    if (!value.isDouble())
        return fail(QStringLiteral("not a number"));
    const double number = value.toDouble();
    // For a key code, 12.5, -1 and 65536 are all refused. Both maximums in use are far below 2^53,
    // so the double holds each accepted value exactly.
    if (number != std::floor(number) || number < 0 || number > double(maximum))
        return fail(QStringLiteral("not a whole number from 0 to %1").arg(maximum));
    return quint64(number);
}

} // namespace

const QHash<quint16, QString> &KeyCombo::specialKeyNames()
{
    // The names Qt gives these keys in menus.
    static const QHash<quint16, QString> names{
        {36, QStringLiteral("Return")},  {48, QStringLiteral("Tab")},    {49, QStringLiteral("Space")},
        {51, QStringLiteral("Backspace")}, {53, QStringLiteral("Esc")},  {115, QStringLiteral("Home")},
        {119, QStringLiteral("End")},    {116, QStringLiteral("PgUp")},  {121, QStringLiteral("PgDown")},
        {123, QStringLiteral("Left")},   {124, QStringLiteral("Right")}, {125, QStringLiteral("Down")},
        {126, QStringLiteral("Up")},     {122, QStringLiteral("F1")},    {120, QStringLiteral("F2")},
        {99, QStringLiteral("F3")},      {118, QStringLiteral("F4")},    {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},      {98, QStringLiteral("F7")},     {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")},     {109, QStringLiteral("F10")},   {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
    };
    return names;
}

// Covers fewer keys than specialKeyNames(): Home, End, the page keys and F1 to F12 have no entry,
// so keyEquivalent() asks the layout about them.
const QHash<quint16, QChar> &KeyCombo::specialKeyEquivalents()
{
    // Return, tab, space, delete and escape as their control characters; the
    // arrows as the function-key characters menus use for them.
    static const QHash<quint16, QChar> equivalents{
        {36, QChar(0x000D)},  {48, QChar(0x0009)},  {49, QChar(0x0020)},  {51, QChar(0x0008)},  {53, QChar(0x001B)},
        {123, QChar(0xF702)}, {124, QChar(0xF703)}, {125, QChar(0xF701)}, {126, QChar(0xF700)},
    };
    return equivalents;
}

// Key code 51 with command and shift gives "Ctrl+Shift+Backspace", whatever order the bits were
// set in.
QString KeyCombo::displayString() const
{
    // As a menu shows a shortcut: the modifiers in Qt's order, each followed
    // by "+", then the key.
    QString text;
    if (modifiers & control)
        text += superName + QLatin1Char('+');
    if (modifiers & command)
        text += QStringLiteral("Ctrl+");
    if (modifiers & option)
        text += QStringLiteral("Alt+");
    if (modifiers & shift)
        text += QStringLiteral("Shift+");
    return text + keyName(keyCode);
}

// The table goes first so that keys such as Space and Tab get a readable name instead of an
// invisible character. A code unknown to both sources still gets a text: 200 becomes "Key200".
QString KeyCombo::keyName(quint16 keyCode)
{
    const auto &names = specialKeyNames();
    if (const auto it = names.constFind(keyCode); it != names.constEnd())
        return *it;
    if (const auto character = characterFromKeyboardLayout(keyCode))
        return character->toUpper();
    return QStringLiteral("Key") + QString::number(keyCode);
}

std::optional<QString> KeyCombo::characterFromKeyboardLayout(quint16 keyCode)
{
    return KeyboardLayout::current().character(keyCode);
}

std::optional<QString> KeyCombo::keyEquivalent() const
{
    const auto &equivalents = specialKeyEquivalents();
    if (const auto it = equivalents.constFind(keyCode); it != equivalents.constEnd())
        return QString(*it);
    // The emptiness test has to precede front() below, which needs at least one character.
    const auto character = characterFromKeyboardLayout(keyCode);
    if (!character || character->isEmpty())
        return std::nullopt;
    // The layout gives one code point, which may take two UTF-16 units.
    return character->left(character->front().isHighSurrogate() ? 2 : 1);
}

// Other Qt flags, such as the keypad one, are dropped, so they never make two combinations differ.
quint32 KeyCombo::carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    quint32 mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= command;
    if (modifiers & Qt::ShiftModifier)
        mask |= shift;
    if (modifiers & Qt::AltModifier)
        mask |= option;
    if (modifiers & Qt::MetaModifier)
        mask |= control;
    return mask;
}

// Reverses carbonModifiers(). Bits outside the four known ones are ignored; fromJson() can let
// such bits in, since it checks only the range.
Qt::KeyboardModifiers KeyCombo::qtModifiers(quint32 mask)
{
    Qt::KeyboardModifiers modifiers;
    if (mask & command)
        modifiers |= Qt::ControlModifier;
    if (mask & shift)
        modifiers |= Qt::ShiftModifier;
    if (mask & option)
        modifiers |= Qt::AltModifier;
    if (mask & control)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

// Gives nullopt when the key has no code in the positional scheme, even if modifiers are held.
std::optional<KeyCombo> KeyCombo::fromKeyEvent(int qtKey, quint32 x11KeyCode, Qt::KeyboardModifiers modifiers)
{
    const auto keyCode = KeyCodes::fromKeyEvent(qtKey, x11KeyCode);
    if (!keyCode)
        return std::nullopt;
    return KeyCombo{*keyCode, carbonModifiers(modifiers)};
}

QJsonObject KeyCombo::toJson() const
{
    // The mask is widened to qint64 because one with its top bit set would turn negative as an
    // int, and fromJson() refuses negative numbers.
    return QJsonObject{{QStringLiteral("keyCode"), int(keyCode)}, {QStringLiteral("modifiers"), qint64(modifiers)}};
}

QString KeyCombo::toJsonText() const
{
    return JsonWriter()
        .add(QStringLiteral("keyCode"), qint64(keyCode))
        .add(QStringLiteral("modifiers"), qint64(modifiers))
        .toString();
}

// Stops at the first problem, so error describes one member only, the key code before the
// modifiers. On success error is left untouched, and members with other names are ignored.
std::optional<KeyCombo> KeyCombo::fromJson(const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("a key combination must be an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto keyCode = wholeNumber(object, "keyCode", 0xFFFF, error);
    if (!keyCode)
        return std::nullopt;
    const auto modifiers = wholeNumber(object, "modifiers", 0xFFFFFFFF, error);
    if (!modifiers)
        return std::nullopt;
    // The limits passed to wholeNumber() match these types, so neither cast loses bits.
    return KeyCombo{quint16(*keyCode), quint32(*modifiers)};
}

} // namespace tessaly
