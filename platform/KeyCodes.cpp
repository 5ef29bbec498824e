#include "KeyCodes.h"

#include <QHash>
#include <Qt>

#include <array>
#include <limits>
#include <string_view>

namespace tessaly {

namespace {

struct KeyPosition {
    quint16 keyCode;
    int evdevCode;
};

// Virtual key code -> evdev code, by physical position. Codes the other
// desktop leaves unused (52, 63 fn, 66, 68, 70, 77, 108, 112, 127) are absent:
// fn never reaches programs on Linux either.
constexpr std::array<KeyPosition, 119> positions{{
    {0, 30},    // A
    {1, 31},    // S
    {2, 32},    // D
    {3, 33},    // F
    {4, 35},    // H
    {5, 34},    // G
    {6, 44},    // Z
    {7, 45},    // X
    {8, 46},    // C
    {9, 47},    // V
    {10, 86},   // ISO section key: the extra key beside left Shift (KEY_102ND)
    {11, 48},   // B
    {12, 16},   // Q
    {13, 17},   // W
    {14, 18},   // E
    {15, 19},   // R
    {16, 21},   // Y
    {17, 20},   // T
    {18, 2},    // 1
    {19, 3},    // 2
    {20, 4},    // 3
    {21, 5},    // 4
    {22, 7},    // 6
    {23, 6},    // 5
    {24, 13},   // =
    {25, 10},   // 9
    {26, 8},    // 7
    {27, 12},   // -
    {28, 9},    // 8
    {29, 11},   // 0
    {30, 27},   // ]
    {31, 24},   // O
    {32, 22},   // U
    {33, 26},   // [
    {34, 23},   // I
    {35, 25},   // P
    {36, 28},   // Return
    {37, 38},   // L
    {38, 36},   // J
    {39, 40},   // '
    {40, 37},   // K
    {41, 39},   // ;
    {42, 43},   // backslash
    {43, 51},   // ,
    {44, 53},   // /
    {45, 49},   // N
    {46, 50},   // M
    {47, 52},   // .
    {48, 15},   // Tab
    {49, 57},   // Space
    {50, 41},   // `
    {51, 14},   // Delete (backspace)
    {53, 1},    // Escape
    {54, 126},  // right Command (right Super)
    {55, 125},  // Command (left Super)
    {56, 42},   // Shift
    {57, 58},   // Caps Lock
    {58, 56},   // Option (left Alt)
    {59, 29},   // Control
    {60, 54},   // right Shift
    {61, 100},  // right Option (right Alt)
    {62, 97},   // right Control
    {64, 187},  // F17
    {65, 83},   // keypad .
    {67, 55},   // keypad *
    {69, 78},   // keypad +
    {71, 69},   // keypad Clear (Num Lock)
    {72, 115},  // volume up
    {73, 114},  // volume down
    {74, 113},  // mute
    {75, 98},   // keypad /
    {76, 96},   // keypad Enter
    {78, 74},   // keypad -
    {79, 188},  // F18
    {80, 189},  // F19
    {81, 117},  // keypad =
    {82, 82},   // keypad 0
    {83, 79},   // keypad 1
    {84, 80},   // keypad 2
    {85, 81},   // keypad 3
    {86, 75},   // keypad 4
    {87, 76},   // keypad 5
    {88, 77},   // keypad 6
    {89, 71},   // keypad 7
    {90, 190},  // F20
    {91, 72},   // keypad 8
    {92, 73},   // keypad 9
    {93, 124},  // JIS Yen
    {94, 89},   // JIS underscore (Ro)
    {95, 121},  // JIS keypad comma
    {96, 63},   // F5
    {97, 64},   // F6
    {98, 65},   // F7
    {99, 61},   // F3
    {100, 66},  // F8
    {101, 67},  // F9
    {102, 123}, // JIS Eisu (Hanja position)
    {103, 87},  // F11
    {104, 122}, // JIS Kana (Hangeul position)
    {105, 183}, // F13
    {106, 186}, // F16
    {107, 184}, // F14
    {109, 68},  // F10
    {110, 127}, // context menu (Compose)
    {111, 88},  // F12
    {113, 185}, // F15
    {114, 110}, // Help: the Insert key of PC keyboards
    {115, 102}, // Home
    {116, 104}, // Page Up
    {117, 111}, // forward Delete
    {118, 62},  // F4
    {119, 107}, // End
    {120, 60},  // F2
    {121, 109}, // Page Down
    {122, 59},  // F1
    {123, 105}, // Left
    {124, 106}, // Right
    {125, 108}, // Down
    {126, 103}, // Up
}};

constexpr int x11Offset = 8;

// Qt key -> virtual key code on a US layout. The printable keys are found by
// what they print, unshifted and shifted (Qt names a letter by its capital
// either way): indexed by key code from 0 to 50, a space marks a key with no
// Qt key of its own there.
constexpr std::u16string_view printableUnshifted = u"ASDFHGZXCV BQWERYT123465=97-80]OU[IP LJ'K;\\,/NM.  `";
constexpr std::u16string_view printableShifted = u"                  !@#$^%+(&_*)}  {     \" :|<?  >  ~";
static_assert(printableUnshifted.size() == 51 && printableShifted.size() == 51);

// The keys that print nothing.
struct QtKeyPosition {
    int qtKey;
    quint16 keyCode;
};

constexpr std::array<QtKeyPosition, 34> namedQtKeys{{
    {Qt::Key_Return, 36},   {Qt::Key_Enter, 76},    {Qt::Key_Tab, 48},       {Qt::Key_Backtab, 48},
    {Qt::Key_Space, 49},    {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},   {Qt::Key_Delete, 117},
    {Qt::Key_Insert, 114},  {Qt::Key_Home, 115},    {Qt::Key_End, 119},      {Qt::Key_PageUp, 116},
    {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},   {Qt::Key_Right, 124},    {Qt::Key_Down, 125},
    {Qt::Key_Up, 126},      {Qt::Key_F1, 122},      {Qt::Key_F2, 120},       {Qt::Key_F3, 99},
    {Qt::Key_F4, 118},      {Qt::Key_F5, 96},       {Qt::Key_F6, 97},        {Qt::Key_F7, 98},
    {Qt::Key_F8, 100},      {Qt::Key_F9, 101},      {Qt::Key_F10, 109},      {Qt::Key_F11, 103},
    {Qt::Key_F12, 111},     {Qt::Key_F13, 105},     {Qt::Key_F14, 107},      {Qt::Key_F15, 113},
    {Qt::Key_F16, 106},     {Qt::Key_Menu, 110},
}};

struct Tables {
    QHash<quint16, int> toEvdev;
    QHash<int, quint16> fromEvdev;
    QHash<int, quint16> fromQtKey;
    QList<quint16> keyCodes;
};

const Tables &tables()
{
    static const Tables instance = [] {
        Tables t;
        for (const KeyPosition &p : positions) {
            t.toEvdev.insert(p.keyCode, p.evdevCode);
            t.fromEvdev.insert(p.evdevCode, p.keyCode);
            t.keyCodes.push_back(p.keyCode);
        }
        for (const std::u16string_view printable : {printableUnshifted, printableShifted}) {
            for (quint16 keyCode = 0; keyCode < printable.size(); ++keyCode) {
                if (printable[keyCode] != u' ')
                    t.fromQtKey.insert(int(printable[keyCode]), keyCode);
            }
        }
        for (const QtKeyPosition &p : namedQtKeys)
            t.fromQtKey.insert(p.qtKey, p.keyCode);
        return t;
    }();
    return instance;
}

template <typename Key, typename Value>
std::optional<Value> find(const QHash<Key, Value> &map, Key key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

std::optional<int> KeyCodes::evdevCode(quint16 keyCode)
{
    return find(tables().toEvdev, keyCode);
}

std::optional<quint16> KeyCodes::fromEvdevCode(int evdevCode)
{
    return find(tables().fromEvdev, evdevCode);
}

std::optional<int> KeyCodes::x11KeyCode(quint16 keyCode)
{
    const auto evdev = evdevCode(keyCode);
    if (!evdev)
        return std::nullopt;
    return *evdev + x11Offset;
}

std::optional<quint16> KeyCodes::fromX11KeyCode(int x11KeyCode)
{
    return fromEvdevCode(x11KeyCode - x11Offset);
}

std::optional<quint16> KeyCodes::fromQtKey(int qtKey)
{
    return find(tables().fromQtKey, qtKey);
}

std::optional<quint16> KeyCodes::fromKeyEvent(int qtKey, quint32 x11KeyCode)
{
    if (x11KeyCode != 0 && x11KeyCode <= quint32(std::numeric_limits<int>::max())) {
        if (const auto keyCode = fromX11KeyCode(int(x11KeyCode)))
            return keyCode;
    }
    return fromQtKey(qtKey);
}

const QList<quint16> &KeyCodes::allKeyCodes()
{
    return tables().keyCodes;
}

} // namespace tessaly
