#include "editor/ExactText.h"

#include "TessalyCore/Utf16Scan.h"

namespace tessaly {
namespace {

constexpr char16_t carriageReturn = u'\r';
constexpr char16_t paragraphSeparator = 0x2029;
constexpr char16_t frameStart = 0xFDD0;
constexpr char16_t frameEnd = 0xFDD1;

constexpr char16_t carriageReturnSymbol = 0x240D; // ␍
constexpr char16_t pilcrow = 0x00B6;              // ¶
constexpr char16_t replacementCharacter = 0xFFFD; // �

} // namespace

bool ExactText::needsStandIn(QChar character)
{
    const char16_t unit = character.unicode();
    return unit == carriageReturn || unit == paragraphSeparator || unit == frameStart || unit == frameEnd;
}

QChar ExactText::standIn(QChar character)
{
    switch (character.unicode()) {
    case carriageReturn:
        return QChar(carriageReturnSymbol);
    case paragraphSeparator:
        return QChar(pilcrow);
    case frameStart:
    case frameEnd:
        return QChar(replacementCharacter);
    default:
        return character;
    }
}

bool ExactText::isStandIn(QChar character)
{
    const char16_t unit = character.unicode();
    return unit == carriageReturnSymbol || unit == pilcrow || unit == replacementCharacter;
}

bool ExactText::mayHoldStandIns(QStringView text)
{
    return Utf16Scan::indexOf<Utf16Scan::AnyOf<carriageReturnSymbol, pilcrow, replacementCharacter>>(text) >= 0;
}

ExactText::Shown ExactText::shown(const QString &text)
{
    Shown result{text, {}};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (needsStandIn(text.at(i))) {
            result.text[i] = standIn(text.at(i));
            result.standIns.push_back(i);
        }
    }
    return result;
}

} // namespace tessaly
