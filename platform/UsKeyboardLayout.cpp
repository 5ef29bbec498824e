/*
 * Answers which character a key gives on a US keyboard from a fixed table. The table is built on
 * the first lookup and only read after that, so later calls cost one hash lookup, whatever layout
 * the session uses.
 */
#include "UsKeyboardLayout.h"

#include <QHash>

namespace tessaly {

namespace {

const QHash<quint16, QChar> &usCharacters()
{
    // The language runs this initialiser once, even when first calls come from several threads at
    // once.
    static const QHash<quint16, QChar> table = [] {
        QHash<quint16, QChar> t;
        const struct {
            quint16 keyCode;
            char16_t character;
        } entries[] = {
            {0, u'a'},  {1, u's'},  {2, u'd'},  {3, u'f'},  {4, u'h'},    {5, u'g'},    {6, u'z'},
            {7, u'x'},  {8, u'c'},  {9, u'v'},  {10, u'<'}, {11, u'b'},   {12, u'q'},   {13, u'w'},
            {14, u'e'}, {15, u'r'}, {16, u'y'}, {17, u't'}, {18, u'1'},   {19, u'2'},   {20, u'3'},
            {21, u'4'}, {22, u'6'}, {23, u'5'}, {24, u'='}, {25, u'9'},   {26, u'7'},   {27, u'-'},
            {28, u'8'}, {29, u'0'}, {30, u']'}, {31, u'o'}, {32, u'u'},   {33, u'['},   {34, u'i'},
            {35, u'p'}, {36, u'\r'}, {37, u'l'}, {38, u'j'}, {39, u'\''}, {40, u'k'},   {41, u';'},
            {42, u'\\'}, {43, u','}, {44, u'/'}, {45, u'n'}, {46, u'm'},  {47, u'.'},   {48, u'\t'},
            {49, u' '}, {50, u'`'}, {51, u'\b'}, {53, u'\x1b'}, {67, u'*'}, {69, u'+'}, {75, u'/'},
            {76, u'\r'}, {78, u'-'}, {81, u'='}, {95, u'.'}, {117, u'\x7f'},
        };
        for (const auto &e : entries)
            t.insert(e.keyCode, QChar(e.character));
        return t;
    }();
    return table;
}

} // namespace

std::optional<QString> UsKeyboardLayout::character(quint16 keyCode) const
{
    const auto &table = usCharacters();
    const auto it = table.constFind(keyCode);
    // A code without an entry, such as 52, gives none; 36 and 76 both give a carriage return.
    if (it == table.constEnd())
        return std::nullopt;
    return QString(*it);
}

} // namespace tessaly
