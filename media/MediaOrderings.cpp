#include "MediaOrderings.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <vector>

namespace tessaly {

namespace {

// The collator is made for the thread that uses it: QCollator is not safe to
// share between threads, and making one per comparison costs too much.
const QCollator &nameCollator()
{
    thread_local const QCollator collator = [] {
        QCollator c{QLocale()};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

// Sorts `values` by the text `key` gives, stably, comparing precomputed
// collation keys: one key per value instead of two per comparison.
template <typename T, typename Key>
void stableSortByText(QList<T> &values, Key key)
{
    const QCollator &collator = nameCollator();
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(values.size()));
    // In the C locale Qt's sort keys are the UTF-8 bytes, letter case
    // included, whatever the collator's case setting: fold the case first.
    const bool plainLocale = collator.locale().language() == QLocale::C;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString text = key(values[i]);
        keys.emplace_back(collator.sortKey(plainLocale ? text.toCaseFolded() : text), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<T> sorted;
    sorted.reserve(values.size());
    for (const auto &entry : keys)
        sorted.append(std::move(values[entry.second]));
    values = std::move(sorted);
}

} // namespace

bool fileNameBefore(const QString &a, const QString &b) { return nameCollator().compare(a, b) < 0; }

bool noteTitleBefore(const QString &a, const QString &b) { return nameCollator().compare(a, b) < 0; }

void sortByFileName(QList<MediaFileItem> &items)
{
    stableSortByText(items, [](const MediaFileItem &item) { return item.filename; });
}

void sortByNewestAdded(QList<MediaFileItem> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const MediaFileItem &a, const MediaFileItem &b) { return a.addedDate > b.addedDate; });
}

void sortNoteTitles(QStringList &titles)
{
    stableSortByText(titles, [](const QString &title) { return title; });
}

} // namespace tessaly
