/*
 * Holds one fixed row of data per kind of line and answers questions about a kind by looking up
 * its row. A kind's tag is the row's index, so the table and the enumeration have to stay in the
 * same order. Raw names turn back into kinds by a search of the same table, while the filter and
 * sort groupings come from switches and comparisons on the kind. The shared lists and sets are
 * built on first use and kept for the rest of the program.
 */
#include "ItemType.h"

#include "JsonWriter.h"
#include "PrefixMapping.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

struct KindInfo {
    const char16_t *rawName;
    const char16_t *prefix;
    int displayOrder;
    // Empty for the structural kinds, whose label is the capitalised raw name.
    const char16_t *label;
    const char16_t *icon;
    bool advanced;
};

// Rows stand in the order of the enumerators, as info() indexes by tag: a row moved or inserted
// alone gives every kind after it the wrong data. The raw name need not match the enumerator, as
// media is stored as "image". The display orders run from 0 to 20 with no value used twice, so
// sorting by them leaves no ties.
constexpr std::array<KindInfo, ItemType::count> kinds = {{
    {u"heading", u"#", 0, u"", u"doc.text", false},
    {u"task", u"+", 1, u"Task", u"plus", false},
    {u"completion", u"-", 16, u"", u"doc.text", false},
    {u"highlight", u"!", 2, u"Important", u"exclamationmark", false},
    {u"question", u"?", 3, u"Question", u"questionmark", false},
    {u"quotation", u"\"", 4, u"Quote", u"quote.opening", false},
    {u"bullet", u"*", 6, u"Bullet", u"list.bullet", false},
    {u"numbered", u"%", 7, u"Numbered", u"list.number", true},
    {u"code", u"`", 8, u"Code", u"chevron.left.forwardslash.chevron.right", true},
    {u"image", u"@", 14, u"Media", u"photo", false},
    {u"math", u"=", 9, u"Math", u"equal", true},
    {u"timer", u":", 10, u"Timer", u"timer", true},
    {u"loopingTimer", u";", 11, u"Loop Timer", u"repeat", true},
    {u"table", u"&", 12, u"Table", u"tablecells", true},
    {u"move", u">", 19, u"", u"doc.text", true},
    {u"comment", u"/", 18, u"", u"doc.text", true},
    {u"hardBreak", u"~", 17, u"", u"doc.text", true},
    {u"stock", u"$", 13, u"Stock", u"chart.line.uptrend.xyaxis", true},
    {u"find", u"^", 20, u"", u"doc.text", true},
    {u"callout", u"", 5, u"Callout", u"text.bubble", false},
    {u"plainText", u"", 15, u"Text", u"text.alignleft", false},
}};

const KindInfo &info(ItemType type) { return kinds[size_t(type.tag())]; }

// These six kinds are also the ones with an empty label in the table; a new structural kind needs
// both. They get neither a filter nor a sort category.
bool isStructural(ItemType type)
{
    switch (type.kind()) {
    case ItemType::heading:
    case ItemType::completion:
    case ItemType::move:
    case ItemType::comment:
    case ItemType::hardBreak:
    case ItemType::find:
        return true;
    default:
        return false;
    }
}

// First letter of each word upper case, every other letter lower case.
QString capitalized(const QString &text)
{
    // Lowering everything first also flattens capitals inside a word: "hardBreak" becomes
    // "Hardbreak", not "Hard Break".
    QString out = text.toLower();
    bool wordStart = true;
    for (QChar &c : out) {
        if (c.isLetterOrNumber()) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return out;
}

} // namespace

std::optional<ItemType> ItemType::fromRawValue(const QString &rawValue)
{
    // The comparison is case-sensitive, and no row has an empty raw name, so an empty text finds
    // nothing.
    for (int tag = 0; tag < count; ++tag) {
        if (rawValue == QStringView(kinds[size_t(tag)].rawName))
            return ItemType(Kind(tag));
    }
    return std::nullopt;
}

QString ItemType::rawValue() const { return QString::fromUtf16(info(*this).rawName); }

QString ItemType::prefix() const { return QString::fromUtf16(info(*this).prefix); }

QString ItemType::prefix(const PrefixMapping &mapping) const { return mapping.prefix(*this); }

bool ItemType::isCallout() const
{
    return m_kind == highlight || m_kind == question || m_kind == quotation || m_kind == callout;
}

std::optional<QString> ItemType::builtInCalloutId() const
{
    // The kind callout counts as a callout in isCallout() but has no built-in id, so it gives
    // nullopt here.
    if (m_kind == highlight || m_kind == question || m_kind == quotation)
        return rawValue();
    return std::nullopt;
}

std::optional<ItemType> ItemType::filterCategory() const
{
    if (isStructural(*this))
        return std::nullopt;
    return *this;
}

std::optional<ItemType> ItemType::sortCategory() const
{
    if (isStructural(*this))
        return std::nullopt;
    // Kinds without a sort group of their own fall in with plain text: bullet, for example, sorts
    // as plainText.
    switch (m_kind) {
    case task:
    case highlight:
    case question:
    case quotation:
    case callout:
    case plainText:
        return *this;
    default:
        return ItemType(plainText);
    }
}

int ItemType::defaultDisplayOrder() const { return info(*this).displayOrder; }

QString ItemType::captureLabel() const
{
    const QString label = QString::fromUtf16(info(*this).label);
    return label.isEmpty() ? capitalized(rawValue()) : label;
}

QString ItemType::captureIcon() const { return QString::fromUtf16(info(*this).icon); }

const QList<ItemType> &ItemType::allCases()
{
    // Built once in tag order, so the returned reference stays valid and later calls cost no
    // allocation.
    static const QList<ItemType> all = [] {
        QList<ItemType> list;
        for (int tag = 0; tag < count; ++tag)
            list.push_back(ItemType(Kind(tag)));
        return list;
    }();
    return all;
}

const QSet<ItemType> &ItemType::advancedTypes()
{
    static const QSet<ItemType> set = [] {
        QSet<ItemType> s;
        for (ItemType t : allCases()) {
            if (info(t).advanced)
                s.insert(t);
        }
        return s;
    }();
    return set;
}

QString ItemType::defaultQuickCaptureTypes()
{
    // Written out by hand, so these must stay equal to raw names in the table.
    return QStringLiteral(R"(["task","highlight","question","quotation"])");
}

const QString &ItemType::defaultDisabledPrefixes()
{
    static const QString text = [] {
        // A QSet is walked in hash order, which can differ between runs; the sort below makes the
        // text the same every time, starting with "code", "comment", "find".
        QStringList names;
        for (ItemType t : advancedTypes())
            names.push_back(t.rawValue());
        // QString's operator< compares UTF-16 units, which for these ASCII
        // names is code-point order.
        std::sort(names.begin(), names.end());
        return JsonWriter::array(names);
    }();
    return text;
}

} // namespace tessaly
