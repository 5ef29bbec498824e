#include "FindMatcher.h"

#include "Graphemes.h"

#include <QVarLengthArray>

#include <algorithm>
#include <string_view>

namespace tessaly {

namespace {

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

} // namespace

FindMatcher::FindMatcher(const QString &text)
{
    // Plain ASCII without carriage returns: every unit is a character
    // and its own comparison form, lower-cased.
    if (isAscii(text) && !text.contains(QLatin1Char('\r'))) {
        m_key = text.toLower();
        m_identity = true;
        return;
    }
    m_key.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype from = 0; from < size;) {
        // Below U+0300 nothing extends or joins a character, so such a
        // unit followed by another one is a character of its own; only
        // the rest needs the boundary rules.
        const char16_t unit = text[from].unicode();
        qsizetype to = from + 1;
        if (unit >= firstPossibleExtender || unit == u'\r'
            || (to < size && text[to].unicode() >= firstPossibleExtender))
            to = Graphemes::next(text, from);
        m_keyStart.push_back(m_key.size());
        m_textStart.push_back(from);
        if (to == from + 1 && unit < firstPossibleExtender)
            m_key += smallCharacterKey(unit);
        else
            m_key += comparisonKey(QStringView(text).sliced(from, to - from));
        from = to;
    }
    m_keyStart.push_back(m_key.size());
    m_textStart.push_back(text.size());
}

qsizetype FindMatcher::characterAt(qsizetype keyPosition) const
{
    if (m_identity)
        return keyPosition;
    const auto it = std::lower_bound(m_keyStart.begin(), m_keyStart.end(), keyPosition);
    if (it == m_keyStart.end() || *it != keyPosition)
        return -1;
    return qsizetype(it - m_keyStart.begin());
}

qsizetype FindMatcher::textPosition(qsizetype character) const
{
    return m_identity ? character : m_textStart[size_t(character)];
}

QList<InlineFormat::Range> FindMatcher::occurrences(const QString &term) const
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
            lowered.push_back(c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? char16_t(c.unicode() + 32)
                                                                              : c.unicode());
        termKey = QStringView(lowered.constData(), lowered.size());
    } else {
        folded = comparisonKey(term);
        termKey = folded;
    }
    QList<InlineFormat::Range> found;
    if (termKey.isEmpty())
        return found;
    // std::u16string_view::find: for item-sized texts it beats
    // QStringView::indexOf, whose set-up dominates short searches.
    const std::u16string_view haystack(reinterpret_cast<const char16_t *>(m_key.utf16()), size_t(m_key.size()));
    const std::u16string_view needle(termKey.utf16(), size_t(termKey.size()));
    qsizetype from = 0; // in the key
    for (;;) {
        const size_t at = haystack.find(needle, size_t(from));
        if (at == std::u16string_view::npos)
            break;
        const qsizetype position = qsizetype(at);
        // Only a match from one character boundary to another counts, so
        // "e" never matches the base of "e" + a combining accent.
        const qsizetype first = characterAt(position);
        const qsizetype last = first >= 0 ? characterAt(position + termKey.size()) : -1;
        if (first < 0 || last < 0) {
            from = position + 1;
            continue;
        }
        found.push_back({textPosition(first), textPosition(last) - textPosition(first)});
        from = position + termKey.size();
    }
    return found;
}

bool FindMatcher::appliesTo(const FindDirective &directive, std::optional<ItemType> itemType, int itemLineNumber,
                            const std::optional<QString> &itemSectionHeading,
                            const std::optional<QString> &itemBlockName)
{
    if (directive.searchTerm.isEmpty())
        return false;
    if (directive.targetType && itemType != directive.targetType)
        return false;
    if (itemLineNumber >= directive.lineNumber)
        return false;
    if (directive.locationHeading && !containsIgnoringCase(itemSectionHeading, *directive.locationHeading))
        return false;
    if (directive.locationType && itemType != directive.locationType)
        return false;
    if (directive.locationBlockName && !containsIgnoringCase(itemBlockName, *directive.locationBlockName))
        return false;
    return true;
}

} // namespace tessaly
