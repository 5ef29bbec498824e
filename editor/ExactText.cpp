#include "editor/ExactText.h"

#include "TessalyCore/Utf16Scan.h"

#include <utility>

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
    // Both frame markers get the same look, so the look alone can't tell them apart; shown()
    // therefore keeps them in separate runs.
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
    // The run being gathered: from `start` to the last stand-in met, and the
    // looks of stand-in it holds as typed characters (which must not be
    // read as stand-ins).
    qsizetype start = -1;
    qsizetype last = -1;
    QString originals;
    QString typedLooks;
    const auto close = [&] {
        if (start >= 0)
            result.runs.push_back({start, last + 1 - start, originals});
        start = -1;
        originals.clear();
        typedLooks.clear();
    };
    const auto originalLookingLike = [&](QChar look) {
        for (const QChar original : std::as_const(originals)) {
            if (standIn(original) == look)
                return original;
        }
        return QChar();
    };
    Utf16Scan::forEach<Utf16Scan::AnyOf<carriageReturn, paragraphSeparator, frameStart, frameEnd, carriageReturnSymbol,
                                        pilcrow, replacementCharacter>>(text, [&](qsizetype at) {
        const QChar character = text.at(at);
        if (!needsStandIn(character)) {
            // A stand-in's look typed as such ends a run that reads it as a
            // stand-in.
            if (!originalLookingLike(character).isNull())
                close();
            else if (start >= 0)
                typedLooks += character;
            return;
        }
        const QChar look = standIn(character);
        const QChar sameLook = originalLookingLike(look);
        if ((!sameLook.isNull() && sameLook != character) || typedLooks.contains(look))
            close();
        if (start < 0)
            start = at;
        // sameLook was taken before close() but still holds: either reason to close leaves it null
        // or different, so a new run gets its first original.
        if (sameLook.isNull() || sameLook != character)
            originals += character;
        last = at;
        result.text[at] = look;
    });
    close();
    return result;
}

} // namespace tessaly
