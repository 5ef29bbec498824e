/*
 * Turns a constant table of colours into the built-in themes and hands them out by list, by id and
 * by role. The first call that reaches lists() walks the table, resolves each cell to a QColor and
 * splits the themes into light and dark; later calls read the same lists. The position of a cell
 * in its row is the value of the role it colours, so the table, the role names and Theme::Role
 * must keep one order. The accessors only read what lists() filled in, and hexRgba() writes a
 * colour as text without needing the lists.
 */
#include "Theme.h"

#include "TessalyCore/SystemColors.h"

#include <QRgba64>

namespace tessaly {

namespace {

// One cell of the colour tables: red, green, blue and alpha in hundredths,
// or a named system colour with an alpha in hundredths.
struct ColorCell {
    // Tells resolve() which fields count: `name` when true, the three colour components when
    // false. The alpha counts either way.
    bool isNamed;
    SystemColors::Name name;
    // Each runs from 0 to 100. fromHundredths() narrows its result to 16 bits, so a larger number
    // would wrap round instead of stopping at full: 101 would come out as 654, nearly nothing.
    int red, green, blue, alpha;
};

// The name given here is only a filler, since the struct needs a value for it; resolve() does not
// look at it while isNamed is false.
constexpr ColorCell fixed(int red, int green, int blue, int alpha)
{
    return {false, SystemColors::red, red, green, blue, alpha};
}

// The zeros are fillers too: the components come from SystemColors when the cell is resolved,
// because they depend on whether the row is light or dark. Only the alpha is settled here.
constexpr ColorCell named(SystemColors::Name name, int alpha)
{
    return {true, name, 0, 0, 0, alpha};
}

// A row with too many colours does not compile, but one with too few does: the cells left over at
// the end are zeroed, which resolve() turns into fully transparent black. A role added to
// Theme::Role therefore needs a cell in each row, at the same position as in the enumeration.
struct ThemeRow {
    // This and codeHighlightTheme are read as Latin-1 in lists(), one character for each byte, so
    // they must stay plain ASCII.
    const char *id;
    // UTF-16, because some names hold a letter outside ASCII: the é of Rosé is one unit here,
    // while its two UTF-8 bytes read as Latin-1 would show as two wrong characters.
    const char16_t *displayName;
    bool isDark;
    const char *codeHighlightTheme;
    // Indexed by role, with nothing in a cell to say which role it is for. In the ember row the
    // third cell, fixed(90, 70, 40, 100), is the editorCursor, and swapping it with the second
    // would silently exchange the cursor and text colours.
    std::array<ColorCell, Theme::roleCount> colors;
};

// The fifteen built-in themes: seven light, then eight dark. Rows follow the
// declaration order of Theme::Role.
const ThemeRow themeRows[] = {
    {"system-light", u"System Light", false, "atom-one-light",
     {
      fixed(100, 100, 100, 100), fixed(0, 0, 0, 100), fixed(0, 0, 0, 100),
      fixed(0, 0, 0, 6), named(SystemColors::orange, 100), named(SystemColors::yellow, 100),
      named(SystemColors::purple, 100), named(SystemColors::teal, 100), fixed(24, 24, 26, 60),
      named(SystemColors::teal, 100), named(SystemColors::green, 100), named(SystemColors::mint, 100),
      named(SystemColors::pink, 100), named(SystemColors::cyan, 100), named(SystemColors::blue, 100),
      fixed(24, 24, 26, 35), named(SystemColors::indigo, 100), named(SystemColors::green, 100),
      named(SystemColors::blue, 100), fixed(24, 24, 26, 30), named(SystemColors::green, 100),
      named(SystemColors::red, 100), fixed(100, 100, 100, 100), fixed(0, 0, 0, 85),
      fixed(24, 24, 26, 60), fixed(24, 24, 26, 30), named(SystemColors::yellow, 10),
      named(SystemColors::teal, 10), fixed(24, 24, 26, 8), named(SystemColors::yellow, 30),
      named(SystemColors::green, 100), named(SystemColors::red, 100), fixed(0, 48, 100, 100),
      named(SystemColors::green, 100), fixed(65, 80, 100, 100), fixed(0, 0, 0, 30),
      named(SystemColors::green, 100), fixed(93, 93, 93, 100)}},
    {"paper", u"Paper", false, "atom-one-light",
     {
      fixed(98, 96, 91, 100), fixed(25, 22, 18, 100), fixed(35, 30, 25, 100),
      fixed(80, 75, 68, 25), fixed(80, 50, 20, 100), fixed(85, 68, 20, 100),
      fixed(60, 40, 55, 100), fixed(30, 55, 55, 100), fixed(55, 50, 42, 100),
      fixed(35, 55, 50, 100), fixed(40, 58, 35, 100), fixed(45, 60, 55, 100),
      fixed(72, 42, 45, 100), fixed(30, 55, 55, 100), fixed(40, 50, 65, 100),
      fixed(70, 65, 58, 70), fixed(45, 35, 60, 100), fixed(30, 55, 35, 100),
      fixed(55, 35, 20, 100), fixed(70, 65, 58, 100), fixed(40, 58, 35, 100),
      fixed(75, 30, 25, 100), fixed(97, 95, 90, 100), fixed(25, 22, 18, 100),
      fixed(50, 45, 38, 100), fixed(65, 60, 52, 100), fixed(85, 68, 20, 12),
      fixed(30, 55, 55, 10), fixed(55, 50, 42, 10), fixed(85, 68, 20, 25),
      fixed(40, 58, 35, 100), fixed(75, 30, 25, 100), fixed(55, 35, 20, 100),
      fixed(40, 58, 35, 100), fixed(80, 68, 50, 35), fixed(35, 30, 25, 35),
      fixed(40, 58, 35, 100), fixed(97, 95, 90, 100)}},
    {"solarized-light", u"Solarized Light", false, "solarized-light",
     {
      fixed(99, 96, 89, 100), fixed(40, 48, 51, 100), fixed(35, 43, 46, 100),
      fixed(58, 63, 60, 20), fixed(80, 29, 9, 100), fixed(71, 54, 0, 100),
      fixed(42, 44, 77, 100), fixed(16, 63, 60, 100), fixed(51, 58, 59, 100),
      fixed(16, 63, 60, 100), fixed(52, 60, 0, 100), fixed(16, 63, 60, 100),
      fixed(83, 21, 51, 100), fixed(16, 63, 60, 100), fixed(15, 55, 82, 100),
      fixed(58, 63, 63, 70), fixed(42, 44, 77, 100), fixed(42, 60, 14, 100),
      fixed(15, 55, 82, 100), fixed(58, 63, 63, 100), fixed(52, 60, 0, 100),
      fixed(86, 20, 18, 100), fixed(93, 91, 84, 100), fixed(40, 48, 51, 100),
      fixed(51, 58, 59, 100), fixed(58, 63, 63, 100), fixed(71, 54, 0, 12),
      fixed(16, 63, 60, 10), fixed(93, 91, 84, 50), fixed(71, 54, 0, 25),
      fixed(52, 60, 0, 100), fixed(86, 20, 18, 100), fixed(15, 55, 82, 100),
      fixed(52, 60, 0, 100), fixed(15, 55, 82, 25), fixed(40, 48, 51, 40),
      fixed(52, 60, 0, 100), fixed(99, 96, 89, 100)}},
    {"rose-pine-dawn", u"Rosé Pine Dawn", false, "atom-one-light",
     {
      fixed(98, 96, 94, 100), fixed(34, 30, 38, 100), fixed(34, 30, 38, 100),
      fixed(60, 55, 55, 18), fixed(92, 60, 36, 100), fixed(92, 78, 49, 100),
      fixed(56, 41, 75, 100), fixed(22, 56, 54, 100), fixed(58, 55, 63, 100),
      fixed(22, 56, 54, 100), fixed(22, 56, 54, 100), fixed(56, 41, 75, 100),
      fixed(82, 40, 53, 100), fixed(22, 56, 54, 100), fixed(22, 56, 54, 100),
      fixed(70, 67, 72, 70), fixed(56, 41, 75, 100), fixed(22, 55, 42, 100),
      fixed(82, 40, 53, 100), fixed(70, 67, 72, 100), fixed(22, 56, 54, 100),
      fixed(72, 28, 35, 100), fixed(100, 98, 96, 100), fixed(34, 30, 38, 100),
      fixed(58, 55, 63, 100), fixed(70, 67, 72, 100), fixed(92, 78, 49, 12),
      fixed(22, 56, 54, 10), fixed(34, 30, 38, 6), fixed(92, 78, 49, 25),
      fixed(22, 56, 54, 100), fixed(72, 28, 35, 100), fixed(82, 40, 53, 100),
      fixed(22, 56, 54, 100), fixed(82, 40, 53, 20), fixed(44, 40, 48, 35),
      fixed(22, 56, 54, 100), fixed(98, 96, 94, 100)}},
    {"nord-light", u"Nord Light", false, "atom-one-light",
     {
      fixed(93, 94, 96, 100), fixed(18, 20, 25, 100), fixed(18, 20, 25, 100),
      fixed(50, 55, 62, 18), fixed(81, 53, 38, 100), fixed(92, 80, 55, 100),
      fixed(71, 56, 68, 100), fixed(53, 75, 82, 100), fixed(44, 50, 56, 100),
      fixed(53, 75, 82, 100), fixed(64, 74, 55, 100), fixed(53, 75, 82, 100),
      fixed(71, 56, 68, 100), fixed(53, 75, 82, 100), fixed(51, 63, 76, 100),
      fixed(60, 65, 70, 70), fixed(51, 43, 68, 100), fixed(24, 53, 38, 100),
      fixed(51, 63, 76, 100), fixed(60, 65, 70, 100), fixed(64, 74, 55, 100),
      fixed(75, 38, 42, 100), fixed(90, 91, 94, 100), fixed(18, 20, 25, 100),
      fixed(44, 50, 56, 100), fixed(60, 65, 70, 100), fixed(92, 80, 55, 15),
      fixed(53, 75, 82, 12), fixed(85, 87, 91, 50), fixed(92, 80, 55, 25),
      fixed(64, 74, 55, 100), fixed(75, 38, 42, 100), fixed(51, 63, 76, 100),
      fixed(64, 74, 55, 100), fixed(51, 63, 76, 25), fixed(30, 35, 42, 35),
      fixed(64, 74, 55, 100), fixed(93, 94, 96, 100)}},
    {"catppuccin-latte", u"Catppuccin Latte", false, "atom-one-light",
     {
      fixed(94, 93, 96, 100), fixed(30, 31, 41, 100), fixed(30, 31, 41, 100),
      fixed(55, 55, 65, 18), fixed(99, 55, 29, 100), fixed(87, 63, 2, 100),
      fixed(53, 36, 71, 100), fixed(4, 59, 58, 100), fixed(55, 56, 65, 100),
      fixed(4, 59, 58, 100), fixed(25, 58, 21, 100), fixed(4, 59, 58, 100),
      fixed(82, 22, 51, 100), fixed(4, 59, 58, 100), fixed(12, 50, 85, 100),
      fixed(68, 69, 76, 70), fixed(53, 36, 71, 100), fixed(25, 59, 40, 100),
      fixed(12, 50, 85, 100), fixed(68, 69, 76, 100), fixed(25, 58, 21, 100),
      fixed(82, 16, 24, 100), fixed(90, 89, 93, 100), fixed(30, 31, 41, 100),
      fixed(55, 56, 65, 100), fixed(68, 69, 76, 100), fixed(87, 63, 2, 12),
      fixed(4, 59, 58, 10), fixed(30, 31, 41, 6), fixed(87, 63, 2, 25),
      fixed(25, 58, 21, 100), fixed(82, 16, 24, 100), fixed(12, 50, 85, 100),
      fixed(25, 58, 21, 100), fixed(12, 50, 85, 25), fixed(35, 36, 44, 35),
      fixed(25, 58, 21, 100), fixed(94, 93, 96, 100)}},
    {"verdant", u"Verdant", false, "atom-one-light",
     {
      fixed(95, 96, 93, 100), fixed(20, 25, 18, 100), fixed(20, 25, 18, 100),
      fixed(50, 55, 45, 18), fixed(78, 50, 18, 100), fixed(82, 72, 30, 100),
      fixed(55, 40, 65, 100), fixed(30, 55, 48, 100), fixed(45, 50, 40, 100),
      fixed(30, 55, 48, 100), fixed(35, 55, 30, 100), fixed(30, 55, 48, 100),
      fixed(65, 38, 50, 100), fixed(30, 55, 48, 100), fixed(35, 50, 60, 100),
      fixed(60, 65, 55, 70), fixed(45, 35, 60, 100), fixed(30, 55, 35, 100),
      fixed(25, 48, 32, 100), fixed(60, 65, 55, 100), fixed(35, 55, 30, 100),
      fixed(72, 30, 25, 100), fixed(93, 95, 91, 100), fixed(20, 25, 18, 100),
      fixed(45, 50, 40, 100), fixed(60, 65, 55, 100), fixed(82, 72, 30, 12),
      fixed(30, 55, 48, 10), fixed(35, 55, 30, 8), fixed(82, 72, 30, 25),
      fixed(35, 55, 30, 100), fixed(72, 30, 25, 100), fixed(25, 48, 32, 100),
      fixed(35, 55, 30, 100), fixed(25, 48, 32, 25), fixed(30, 35, 28, 35),
      fixed(35, 55, 30, 100), fixed(95, 96, 93, 100)}},
    {"system-dark", u"System Dark", true, "atom-one-dark",
     {
      fixed(12, 12, 12, 100), fixed(100, 100, 100, 100), fixed(100, 100, 100, 100),
      fixed(100, 100, 100, 6), named(SystemColors::orange, 100), named(SystemColors::yellow, 100),
      named(SystemColors::purple, 100), named(SystemColors::teal, 100), fixed(92, 92, 96, 60),
      named(SystemColors::teal, 100), named(SystemColors::green, 100), named(SystemColors::mint, 100),
      named(SystemColors::pink, 100), named(SystemColors::cyan, 100), named(SystemColors::blue, 100),
      fixed(92, 92, 96, 35), named(SystemColors::indigo, 100), named(SystemColors::green, 100),
      named(SystemColors::blue, 100), fixed(92, 92, 96, 30), named(SystemColors::green, 100),
      named(SystemColors::red, 100), fixed(15, 15, 15, 100), fixed(100, 100, 100, 85),
      fixed(92, 92, 96, 60), fixed(92, 92, 96, 30), named(SystemColors::yellow, 10),
      named(SystemColors::teal, 10), fixed(92, 92, 96, 8), named(SystemColors::yellow, 25),
      named(SystemColors::green, 100), named(SystemColors::red, 100), fixed(25, 61, 100, 100),
      named(SystemColors::green, 100), fixed(17, 36, 57, 100), fixed(100, 100, 100, 30),
      named(SystemColors::green, 100), fixed(18, 18, 18, 100)}},
    {"tokyo-night", u"Tokyo Night", true, "tomorrow-night",
     {
      fixed(10, 11, 18, 100), fixed(66, 70, 84, 100), fixed(66, 70, 84, 100),
      fixed(50, 55, 70, 12), fixed(100, 60, 36, 100), fixed(88, 77, 42, 100),
      fixed(73, 56, 97, 100), fixed(49, 86, 84, 100), fixed(45, 48, 60, 100),
      fixed(49, 86, 84, 100), fixed(58, 85, 55, 100), fixed(49, 86, 84, 100),
      fixed(96, 38, 51, 100), fixed(49, 86, 84, 100), fixed(48, 65, 95, 100),
      fixed(37, 40, 52, 70), fixed(73, 56, 97, 100), fixed(45, 82, 55, 100),
      fixed(48, 65, 95, 100), fixed(37, 40, 52, 100), fixed(58, 85, 55, 100),
      fixed(96, 38, 51, 100), fixed(13, 15, 22, 100), fixed(66, 70, 84, 100),
      fixed(45, 48, 60, 100), fixed(37, 40, 52, 100), fixed(88, 77, 42, 10),
      fixed(49, 86, 84, 10), fixed(66, 70, 84, 6), fixed(88, 77, 42, 20),
      fixed(58, 85, 55, 100), fixed(96, 38, 51, 100), fixed(48, 65, 95, 100),
      fixed(58, 85, 55, 100), fixed(48, 65, 95, 25), fixed(55, 58, 72, 35),
      fixed(58, 85, 55, 100), fixed(10, 11, 18, 100)}},
    {"solarized-dark", u"Solarized Dark", true, "solarized-dark",
     {
      fixed(0, 17, 21, 100), fixed(51, 58, 59, 100), fixed(58, 63, 63, 100),
      fixed(40, 48, 51, 15), fixed(80, 29, 9, 100), fixed(71, 54, 0, 100),
      fixed(42, 44, 77, 100), fixed(16, 63, 60, 100), fixed(40, 48, 51, 100),
      fixed(16, 63, 60, 100), fixed(52, 60, 0, 100), fixed(16, 63, 60, 100),
      fixed(83, 21, 51, 100), fixed(16, 63, 60, 100), fixed(15, 55, 82, 100),
      fixed(35, 43, 46, 70), fixed(42, 44, 77, 100), fixed(52, 70, 24, 100),
      fixed(15, 55, 82, 100), fixed(35, 43, 46, 100), fixed(52, 60, 0, 100),
      fixed(86, 20, 18, 100), fixed(3, 21, 26, 100), fixed(51, 58, 59, 100),
      fixed(40, 48, 51, 100), fixed(35, 43, 46, 100), fixed(71, 54, 0, 12),
      fixed(16, 63, 60, 10), fixed(51, 58, 59, 8), fixed(71, 54, 0, 25),
      fixed(52, 60, 0, 100), fixed(86, 20, 18, 100), fixed(15, 55, 82, 100),
      fixed(52, 60, 0, 100), fixed(15, 55, 82, 25), fixed(40, 48, 51, 40),
      fixed(52, 60, 0, 100), fixed(0, 17, 21, 100)}},
    {"dracula", u"Dracula", true, "dracula",
     {
      fixed(16, 16, 21, 100), fixed(97, 97, 95, 100), fixed(97, 97, 95, 100),
      fixed(55, 55, 65, 12), fixed(100, 72, 42, 100), fixed(95, 98, 48, 100),
      fixed(74, 58, 98, 100), fixed(55, 96, 96, 100), fixed(38, 39, 55, 100),
      fixed(55, 96, 96, 100), fixed(31, 98, 48, 100), fixed(55, 96, 96, 100),
      fixed(100, 47, 65, 100), fixed(55, 96, 96, 100), fixed(55, 96, 96, 100),
      fixed(38, 39, 55, 70), fixed(74, 58, 98, 100), fixed(31, 98, 48, 100),
      fixed(100, 47, 65, 100), fixed(38, 39, 55, 100), fixed(31, 98, 48, 100),
      fixed(100, 33, 33, 100), fixed(20, 21, 27, 100), fixed(97, 97, 95, 100),
      fixed(38, 39, 55, 100), fixed(33, 34, 48, 100), fixed(95, 98, 48, 8),
      fixed(55, 96, 96, 8), fixed(97, 97, 95, 5), fixed(95, 98, 48, 15),
      fixed(31, 98, 48, 100), fixed(100, 33, 33, 100), fixed(55, 96, 96, 100),
      fixed(31, 98, 48, 100), fixed(74, 58, 98, 25), fixed(55, 55, 68, 35),
      fixed(31, 98, 48, 100), fixed(16, 16, 21, 100)}},
    {"catppuccin-mocha", u"Catppuccin Mocha", true, "atom-one-dark",
     {
      fixed(12, 12, 18, 100), fixed(80, 84, 95, 100), fixed(80, 84, 95, 100),
      fixed(55, 58, 70, 12), fixed(98, 60, 40, 100), fixed(98, 89, 65, 100),
      fixed(80, 62, 95, 100), fixed(58, 89, 84, 100), fixed(44, 45, 59, 100),
      fixed(58, 89, 84, 100), fixed(65, 89, 63, 100), fixed(58, 89, 84, 100),
      fixed(95, 55, 66, 100), fixed(58, 89, 84, 100), fixed(54, 71, 98, 100),
      fixed(35, 36, 48, 70), fixed(80, 62, 95, 100), fixed(65, 89, 63, 100),
      fixed(54, 71, 98, 100), fixed(35, 36, 48, 100), fixed(65, 89, 63, 100),
      fixed(95, 55, 66, 100), fixed(18, 19, 26, 100), fixed(80, 84, 95, 100),
      fixed(44, 45, 59, 100), fixed(35, 36, 48, 100), fixed(98, 89, 65, 8),
      fixed(58, 89, 84, 8), fixed(80, 84, 95, 5), fixed(98, 89, 65, 20),
      fixed(65, 89, 63, 100), fixed(95, 55, 66, 100), fixed(54, 71, 98, 100),
      fixed(65, 89, 63, 100), fixed(54, 71, 98, 25), fixed(55, 58, 72, 35),
      fixed(65, 89, 63, 100), fixed(12, 12, 18, 100)}},
    {"rose-pine", u"Rosé Pine", true, "atom-one-dark",
     {
      fixed(14, 12, 18, 100), fixed(88, 85, 90, 100), fixed(88, 85, 90, 100),
      fixed(60, 55, 65, 12), fixed(92, 60, 36, 100), fixed(92, 78, 49, 100),
      fixed(77, 60, 95, 100), fixed(62, 86, 73, 100), fixed(44, 40, 52, 100),
      fixed(62, 86, 73, 100), fixed(62, 86, 73, 100), fixed(77, 60, 95, 100),
      fixed(92, 55, 62, 100), fixed(62, 86, 73, 100), fixed(62, 86, 73, 100),
      fixed(44, 40, 52, 70), fixed(77, 60, 95, 100), fixed(38, 72, 56, 100),
      fixed(92, 55, 62, 100), fixed(36, 32, 42, 100), fixed(62, 86, 73, 100),
      fixed(92, 45, 45, 100), fixed(20, 18, 24, 100), fixed(88, 85, 90, 100),
      fixed(55, 50, 60, 100), fixed(44, 40, 52, 100), fixed(92, 78, 49, 10),
      fixed(62, 86, 73, 8), fixed(88, 85, 90, 5), fixed(92, 78, 49, 20),
      fixed(62, 86, 73, 100), fixed(92, 45, 45, 100), fixed(92, 55, 62, 100),
      fixed(62, 86, 73, 100), fixed(92, 55, 62, 20), fixed(60, 55, 65, 35),
      fixed(62, 86, 73, 100), fixed(14, 12, 18, 100)}},
    {"midnight", u"Midnight", true, "github-dark",
     {
      fixed(5, 7, 9, 100), fixed(77, 82, 88, 100), fixed(77, 82, 88, 100),
      fixed(45, 50, 58, 12), fixed(85, 55, 30, 100), fixed(90, 82, 45, 100),
      fixed(68, 55, 90, 100), fixed(48, 78, 85, 100), fixed(38, 42, 50, 100),
      fixed(48, 78, 85, 100), fixed(48, 78, 44, 100), fixed(48, 78, 85, 100),
      fixed(85, 45, 55, 100), fixed(48, 78, 85, 100), fixed(48, 62, 90, 100),
      fixed(28, 32, 38, 70), fixed(62, 50, 85, 100), fixed(40, 80, 50, 100),
      fixed(48, 62, 90, 100), fixed(28, 32, 38, 100), fixed(48, 78, 44, 100),
      fixed(90, 38, 38, 100), fixed(8, 10, 13, 100), fixed(77, 82, 88, 100),
      fixed(38, 42, 50, 100), fixed(28, 32, 38, 100), fixed(90, 82, 45, 8),
      fixed(48, 78, 85, 8), fixed(77, 82, 88, 5), fixed(90, 82, 45, 18),
      fixed(48, 78, 44, 100), fixed(90, 38, 38, 100), fixed(48, 62, 90, 100),
      fixed(48, 78, 44, 100), fixed(48, 62, 90, 25), fixed(50, 55, 65, 35),
      fixed(48, 78, 44, 100), fixed(5, 7, 9, 100)}},
    {"ember", u"Ember", true, "monokai",
     {
      fixed(13, 11, 10, 100), fixed(85, 80, 72, 100), fixed(90, 70, 40, 100),
      fixed(55, 48, 38, 12), fixed(95, 60, 28, 100), fixed(95, 82, 40, 100),
      fixed(72, 52, 80, 100), fixed(60, 82, 72, 100), fixed(52, 48, 42, 100),
      fixed(60, 82, 72, 100), fixed(65, 78, 45, 100), fixed(60, 82, 72, 100),
      fixed(90, 50, 45, 100), fixed(60, 82, 72, 100), fixed(55, 68, 85, 100),
      fixed(40, 36, 32, 70), fixed(68, 48, 78, 100), fixed(55, 78, 45, 100),
      fixed(95, 60, 28, 100), fixed(40, 36, 32, 100), fixed(65, 78, 45, 100),
      fixed(90, 40, 35, 100), fixed(17, 15, 13, 100), fixed(85, 80, 72, 100),
      fixed(58, 52, 45, 100), fixed(45, 40, 35, 100), fixed(95, 82, 40, 8),
      fixed(60, 82, 72, 8), fixed(85, 80, 72, 5), fixed(95, 82, 40, 18),
      fixed(65, 78, 45, 100), fixed(90, 40, 35, 100), fixed(90, 55, 25, 100),
      fixed(65, 78, 45, 100), fixed(95, 60, 28, 25), fixed(62, 55, 45, 35),
      fixed(65, 78, 45, 100), fixed(13, 11, 10, 100)}},
};

// How many rows at the top of the table are light. lists() splits by this count and not by isDark,
// so a new light theme must go in before system-dark and raise the count with it; otherwise the
// last light theme lands in the dark list, or the first dark one in the light list.
constexpr int lightCount = 7;

// Scales 0..100 to the 0..65535 that QColor keeps for a component. Adding 50 before the division
// rounds to the nearest whole number: 99 gives 6488015 / 100 = 64880, where plain division would
// cut 64879.65 to 64879. The ends are exact, 0 staying 0 and 100 giving 65535, and the product is
// far within the range of an int.
quint16 fromHundredths(int hundredths)
{
    return quint16((hundredths * 65535 + 50) / 100);
}

// Gives the colour of one cell. `dark` matters only to named cells, which take the light or dark
// shade of the system colour; a fixed cell looks the same whatever is passed. So two rows can both
// say named(SystemColors::green, 100) and still be given the shade meant for their own kind.
QColor resolve(const ColorCell &cell, bool dark)
{
    if (cell.isNamed) {
        const RgbaColor rgb = SystemColors::color(cell.name, dark);
        QColor color(rgb.red, rgb.green, rgb.blue);
        // Widens the components from 8 to 16 bits, each value v becoming v * 257, so that they can
        // be joined to an alpha that is already 16 bits wide. The alpha that SystemColors supplies
        // is dropped here: the cell's own takes its place, as in named(SystemColors::yellow, 10),
        // a yellow at a tenth of full opacity.
        const QRgba64 wide = color.rgba64();
        return QColor::fromRgba64(wide.red(), wide.green(), wide.blue(), fromHundredths(cell.alpha));
    }
    return QColor::fromRgba64(fromHundredths(cell.red), fromHundredths(cell.green), fromHundredths(cell.blue),
                              fromHundredths(cell.alpha));
}

} // namespace

// What a theme consists of, filled in by lists() and then only read through `d`. It is defined
// here, between the two unnamed namespaces, because a member of Theme cannot be defined inside one
// of them, and because lists() below needs the complete type to create it.
struct Theme::Data {
    QString id;
    QString displayName;
    bool isDark;
    QString codeHighlightTheme;
    // Already resolved, so reading a colour is an index and no conversion. The index is the
    // numeric value of the role.
    std::array<QColor, roleCount> colors;
};

namespace {

// The same themes twice over: `all` in table order, and `light` and `dark` as its two consecutive
// parts, each in that order too.
struct Lists {
    QList<Theme> all, light, dark;
};

// Built once, on first use; a function-local static is safe against two
// threads asking first at the same moment.
const Lists &lists()
{
    // Filling the lists inside a lambda lets the result be const. Nothing is added or removed
    // afterwards, which is what lets builtIns(), lightThemes(), darkThemes() and named() return
    // references that callers may hold while the program runs.
    static const Lists instance = [] {
        Lists l;
        for (const ThemeRow &row : themeRows) {
            // A fresh Data for each row, so no theme shares its colours with another row's.
            auto data = std::make_shared<Theme::Data>();
            data->id = QString::fromLatin1(row.id);
            data->displayName = QString::fromUtf16(row.displayName);
            data->isDark = row.isDark;
            data->codeHighlightTheme = QString::fromLatin1(row.codeHighlightTheme);
            // Resolved against the row's own isDark, so the flag must be right even for the
            // shades: a dark row marked as light would be given the light system colours.
            for (int role = 0; role < Theme::roleCount; ++role)
                data->colors[role] = resolve(row.colors[role], row.isDark);
            // The data must be complete by this line, since the pointer is handed over here and
            // the loop does not touch it again.
            const Theme theme(std::move(data));
            // Appended before the size is compared below, so the size counts this theme too. The
            // seventh gives 7 <= 7 and goes to the light list; the eighth, system-dark, gives 8
            // and goes to the dark one. Comparing first would need < instead.
            l.all.push_back(theme);
            (l.all.size() <= lightCount ? l.light : l.dark).push_back(theme);
        }
        return l;
    }();
    return instance;
}

} // namespace

// Looks the name up by the value of the role, which must be a real role below roleCount, as the
// array does not check its index.
QString Theme::roleName(Role role)
{
    // In the order of Theme::Role, like the cells of a theme row. A name too many fails to
    // compile, but one missing leaves an empty string at the end, and two swapped go unnoticed, so
    // a new role needs its name at the matching place. The array is built on the first call and
    // kept.
    static const std::array<QString, roleCount> names{
        QStringLiteral("editorBackground"),
        QStringLiteral("editorText"),
        QStringLiteral("editorCursor"),
        QStringLiteral("paperPattern"),
        QStringLiteral("task"),
        QStringLiteral("highlight"),
        QStringLiteral("question"),
        QStringLiteral("quotation"),
        QStringLiteral("bullet"),
        QStringLiteral("code"),
        QStringLiteral("media"),
        QStringLiteral("math"),
        QStringLiteral("timer"),
        QStringLiteral("table"),
        QStringLiteral("move"),
        QStringLiteral("comment"),
        QStringLiteral("find"),
        QStringLiteral("stock"),
        QStringLiteral("heading"),
        QStringLiteral("delimiter"),
        QStringLiteral("completionSuccess"),
        QStringLiteral("completionFailure"),
        QStringLiteral("renderedBackground"),
        QStringLiteral("renderedText"),
        QStringLiteral("secondary"),
        QStringLiteral("tertiary"),
        QStringLiteral("highlightBackground"),
        QStringLiteral("quotationBackground"),
        QStringLiteral("codeBlockBackground"),
        QStringLiteral("findHighlight"),
        QStringLiteral("findReplacement"),
        QStringLiteral("mathError"),
        QStringLiteral("linkColor"),
        QStringLiteral("linkFlash"),
        QStringLiteral("selectionBackground"),
        QStringLiteral("scrollbarKnob"),
        QStringLiteral("copyFlash"),
        QStringLiteral("windowBackground"),
    };
    return names[role];
}

// A reference into the theme's data, not a copy: it is good only while that data exists. The same
// holds for the other accessors here that return references.
const QString &Theme::id() const { return d->id; }

const QString &Theme::displayName() const { return d->displayName; }

bool Theme::isDark() const { return d->isDark; }

// Not unique to a theme: paper and verdant both give atom-one-light, so a theme cannot be told by
// it. Use id() for that.
const QString &Theme::codeHighlightTheme() const { return d->codeHighlightTheme; }

// `role` is used as the index unchecked, so it must be below roleCount. The alpha is part of the
// colour, and for some roles it is low: paperPattern has 6 hundredths in system-light.
const QColor &Theme::color(Role role) const { return d->colors[role]; }

// Goes by way of roleFor(), which maps an item type to a role or to nothing. Nothing means the
// type has no colour of its own, and the caller has to choose one; that is not the same as a
// transparent colour. The result is a copy, since an optional cannot hold a reference.
std::optional<QColor> Theme::colorFor(ItemType type) const
{
    const auto role = roleFor(type);
    if (!role)
        return std::nullopt;
    return d->colors[*role];
}

// In table order, System Light first. named() relies on that order for its fallback.
const QList<Theme> &Theme::builtIns()
{
    return lists().all;
}

const QList<Theme> &Theme::lightThemes()
{
    return lists().light;
}

const QList<Theme> &Theme::darkThemes()
{
    return lists().dark;
}

// Compares ids exactly, case included, and never fails: an id that no row has gives the first
// theme. So "dracula" finds Dracula, but "Dracula", its display name, gives System Light. A caller
// that must know whether the id was found has to compare the id of the result with the one it
// asked for. Moving another row to the top of the table would change the fallback for everyone.
const Theme &Theme::named(const QString &id)
{
    for (const Theme &theme : builtIns()) {
        if (theme.id() == id)
            return theme;
    }
    return builtIns().constFirst();
}

// Writes # and eight lowercase hex digits, with alpha last. Qt's own eight-digit form puts alpha
// first, so QColor would misread this text if given it back. For example, fixed(0, 48, 100, 100)
// becomes #007affff.
QString Theme::hexRgba(const QColor &color)
{
    // From the 16-bit components Qt keeps, in whole numbers, so that a value
    // such as 0.60 x 255 = 153 is not cut to 152 by a rounding error.
    const QRgba64 rgba = color.rgba64();
    QString text = QStringLiteral("#");
    // The order of this list is the order of the digits in the text.
    for (const quint16 component : {rgba.red(), rgba.green(), rgba.blue(), rgba.alpha()}) {
        // Scales 0..65535 down to 0..255, rounding down, so only a full component gives 255. A
        // component widened from 8 bits comes back unchanged, as v * 257 * 255 / 65535 is v. The
        // 48 above is stored as 31457, and 31457 * 255 / 65535 gives 122, or 7a.
        const int value = int(quint32(component) * 255 / 65535);
        // Values below 16 have a single hex digit and need the leading zero, or the digits after
        // them would shift. An alpha of 6 hundredths is stored as 3932, comes to 15 and must be
        // written 0f, not f.
        text += QString::number(value, 16).rightJustified(2, QLatin1Char('0'));
    }
    return text;
}

} // namespace tessaly
