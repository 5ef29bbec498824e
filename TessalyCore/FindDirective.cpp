#include "FindDirective.h"

#include "Graphemes.h"
#include "InlineFormatter.h"
#include "LineText.h"
#include "PrefixMapping.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string_view>
#include <vector>

namespace tessaly {

namespace {

QString trimmed(QStringView text)
{
    return LineText::trimmedSpacesAndTabs(text).toString();
}

bool startsWithWhiteSpace(QStringView text)
{
    if (text.isEmpty())
        return false;
    const char16_t unit = text[0].unicode();
    if (QChar::isHighSurrogate(unit) && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::isSpace(QChar::surrogateToUcs4(unit, text[1].unicode()));
    return QChar::isSpace(unit);
}

// Headings and block names: contained, ignoring case.
bool containsIgnoringCase(const std::optional<QString> &text, const QString &part)
{
    return text.value_or(QString()).contains(part, Qt::CaseInsensitive);
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The comparison form of a text: case-folded and canonically decomposed, so
// that "É", "é" and "e" + U+0301 compare equal.
QString comparisonKey(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();
    return text.toString()
        .normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_D);
}

constexpr char16_t firstPossibleExtender = 0x300;

// Comparison forms of the units below U+0300 (Latin letters with and without
// accents), made once: item texts are mostly made of them.
QStringView smallCharacterKey(char16_t unit)
{
    static const std::vector<QString> table = [] {
        std::vector<QString> keys(firstPossibleExtender);
        for (char16_t u = 0; u < firstPossibleExtender; ++u)
            keys[u] = comparisonKey(QStringView(&u, 1));
        return keys;
    }();
    return table[unit];
}

// The text's characters with their comparison forms back to back, and where
// each character starts in both. Built once per item text and shared by all
// directives until one of them changes the text.
class KeyedText {
public:
    explicit KeyedText(const QString &text)
    {
        // Plain ASCII without carriage returns: every unit is a character
        // and its own comparison form, lower-cased.
        if (isAscii(text) && !text.contains(QLatin1Char('\r'))) {
            key = text.toLower();
            identity = true;
            return;
        }
        key.reserve(text.size());
        const qsizetype size = text.size();
        for (qsizetype from = 0; from < size;) {
            // Below U+0300 nothing extends or joins a character, so such a
            // unit followed by another one is a character of its own; only
            // the rest needs the boundary rules.
            const char16_t unit = text[from].unicode();
            qsizetype to = from + 1;
            if (unit >= firstPossibleExtender || unit == u'\r' || (to < size && text[to].unicode() >= firstPossibleExtender))
                to = Graphemes::next(text, from);
            keyStart.push_back(key.size());
            textStart.push_back(from);
            if (to == from + 1 && unit < firstPossibleExtender)
                key += smallCharacterKey(unit);
            else
                key += comparisonKey(QStringView(text).sliced(from, to - from));
            from = to;
        }
        keyStart.push_back(key.size());
        textStart.push_back(text.size());
    }

    QString key;

    // The character that starts exactly at this key position, or -1.
    qsizetype characterAt(qsizetype keyPosition) const
    {
        if (identity)
            return keyPosition;
        const auto it = std::lower_bound(keyStart.begin(), keyStart.end(), keyPosition);
        if (it == keyStart.end() || *it != keyPosition)
            return -1;
        return qsizetype(it - keyStart.begin());
    }
    qsizetype textPosition(qsizetype character) const
    {
        return identity ? character : textStart[size_t(character)];
    }

private:
    bool identity = false;
    std::vector<qsizetype> keyStart;  // per character, plus the end
    std::vector<qsizetype> textStart; // per character, plus the end
};

// Every occurrence of the term in the text, replaced; none when there is none.
std::optional<QString> replaceAll(const QString &text, const KeyedText &keyed, const QString &term,
                                  const QString &replacement)
{
    // The key is folded already. An ASCII term's own key is just its lower
    // case, made here without allocating: this runs for every directive on
    // every shown item.
    QVarLengthArray<char16_t, 64> lowered;
    QString folded;
    QStringView termKey;
    if (isAscii(term)) {
        lowered.reserve(term.size());
        for (const QChar c : term)
            lowered.push_back(c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? char16_t(c.unicode() + 32) : c.unicode());
        termKey = QStringView(lowered.constData(), lowered.size());
    } else {
        folded = comparisonKey(term);
        termKey = folded;
    }
    if (termKey.isEmpty())
        return std::nullopt;
    QString out;
    bool replaced = false;
    qsizetype copied = 0; // in the text
    qsizetype from = 0;   // in the key
    for (;;) {
        // std::u16string_view::find: for item-sized texts it beats
        // QStringView::indexOf, whose set-up dominates short searches.
        const std::u16string_view haystack(reinterpret_cast<const char16_t *>(keyed.key.utf16()), size_t(keyed.key.size()));
        const size_t at = haystack.find(std::u16string_view(termKey.utf16(), size_t(termKey.size())), size_t(from));
        if (at == std::u16string_view::npos)
            break;
        const qsizetype found = qsizetype(at);
        // Only a match from one character boundary to another counts, so
        // "e" never matches the base of "e" + a combining accent.
        const qsizetype first = keyed.characterAt(found);
        const qsizetype last = first >= 0 ? keyed.characterAt(found + termKey.size()) : -1;
        if (first < 0 || last < 0) {
            from = found + 1;
            continue;
        }
        out += QStringView(text).sliced(copied, keyed.textPosition(first) - copied);
        out += replacement;
        replaced = true;
        copied = keyed.textPosition(last);
        from = found + termKey.size();
    }
    if (!replaced)
        return std::nullopt;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

FindDirective::FindDirective(const QString &content, const PrefixMapping &prefixMapping, int lineNumber,
                             bool inlineFormattingDisabled)
    : lineNumber(lineNumber)
{
    static const QString locationSeparator = QStringLiteral(" @ ");
    static const QString replacementSeparator = QStringLiteral(" | ");

    QString rest = content;
    const qsizetype at = content.lastIndexOf(locationSeparator);
    if (at >= 0) {
        const QString location = trimmed(QStringView(content).mid(at + locationSeparator.size()));
        if (!location.isEmpty()) {
            rest = content.left(at);
            const QStringView first = Graphemes::first(location);
            if (const auto kind = prefixMapping.type(first)) {
                locationType = kind;
                const QString name = trimmed(QStringView(location).mid(first.size()));
                if (!name.isEmpty())
                    locationBlockName = name;
            } else {
                locationHeading = location;
            }
        }
    }

    const qsizetype bar = rest.lastIndexOf(replacementSeparator);
    searchTerm = trimmed(rest);
    if (bar >= 0) {
        const QString term = trimmed(QStringView(rest).left(bar));
        const QString with = trimmed(QStringView(rest).mid(bar + replacementSeparator.size()));
        if (!term.isEmpty() && !with.isEmpty()) {
            searchTerm = term;
            replacement = with;
        }
    }

    // Match the text as the user sees it, without its markers; the
    // replacement is inserted as written.
    if (!inlineFormattingDisabled)
        searchTerm = InlineFormatter::stripMarkers(searchTerm);

    const QStringView first = Graphemes::first(searchTerm);
    if (!first.isEmpty() && first.size() < searchTerm.size()) {
        const auto kind = prefixMapping.type(first);
        if (kind && !startsWithWhiteSpace(QStringView(searchTerm).mid(first.size()))) {
            targetType = kind;
            searchTerm = searchTerm.mid(first.size());
        }
    }
}

QString FindDirective::applyReplacements(const QString &text, const QList<FindDirective> &directives,
                                         std::optional<ItemType> itemType, int itemLineNumber,
                                         const std::optional<QString> &itemSectionHeading,
                                         const std::optional<QString> &itemBlockName)
{
    QString result = text;
    std::optional<KeyedText> keyed;
    for (const FindDirective &d : directives) {
        if (!d.replacement || d.searchTerm.isEmpty())
            continue;
        if (d.targetType && itemType != d.targetType)
            continue;
        if (itemLineNumber >= d.lineNumber)
            continue;
        if (d.locationHeading && !containsIgnoringCase(itemSectionHeading, *d.locationHeading))
            continue;
        if (d.locationType && itemType != d.locationType)
            continue;
        if (d.locationBlockName && !containsIgnoringCase(itemBlockName, *d.locationBlockName))
            continue;
        if (!keyed)
            keyed.emplace(result);
        if (auto replaced = replaceAll(result, *keyed, d.searchTerm, *d.replacement)) {
            result = std::move(*replaced);
            keyed.reset();
        }
    }
    return result;
}

} // namespace tessaly
