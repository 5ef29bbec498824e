#pragma once

#include "TessalyCore/ItemType.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

class CalloutStore;
class PrefixMapping;
class Settings;

// Which capture buttons the panel shows, in which rows, and how tall the panel
// is. The settings "quickCaptureTypes", "disabledPrefixes" and
// "defaultCategoryOrder" hold JSON lists of keys: an item type's raw name
// ("image" for media) or "callout:" and a callout id.

// One button: the key it stands for, the prefix it captures with (empty for
// plain text), its label, and what gives its tint: the item type, or for a
// custom callout its palette colour id.
struct CaptureItem {
    QString id;
    QString prefixChar;
    QString label;
    std::optional<ItemType> type;
    QString paletteColorId;

    friend bool operator==(const CaptureItem &, const CaptureItem &) = default;
};

// A settings text decoded as a JSON array of strings; anything else, an array
// holding a non-string included, gives the empty list.
QStringList decodeStringList(const QString &text);

// The 13 item types that can have a button, in their fixed order.
const QList<ItemType> &captureCandidateTypes();

// The buttons, in order: the order list's valid keys first, then the other
// candidate types in their fixed order, then the custom callouts in stored
// order; only keys in the wanted list and not disabled, and callouts that
// exist and have a prefix in the mapping.
QList<CaptureItem> captureItems(const QString &quickCaptureTypes, const QString &defaultCategoryOrder,
                                const QString &disabledPrefixes, const CalloutStore &callouts,
                                const PrefixMapping &mapping);
// The same from the settings file, an absent setting taking its default.
QList<CaptureItem> captureItems(const Settings &settings, const PrefixMapping &mapping);

// The items cut into ceil(n / maxPerRow) rows of near-equal length, the
// first rows taking one more where the items do not divide evenly. Rows are
// never padded; no items or no room gives no rows.
QList<QList<CaptureItem>> balancedRows(const QList<CaptureItem> &items, int maxPerRow);

// The set of strings under `key`, or of `defaultJson` when the setting is
// absent or not a JSON array of strings; empty when neither decodes.
QSet<QString> loadStringArraySetting(const Settings &settings, const QString &key, const QString &defaultJson);

// The keys of "quickCaptureTypes" that "disabledPrefixes" does not hold,
// buttonless keys included, so the panel can be taller than its buttons need.
int activeCaptureTypeCount(const Settings &settings);

// 188 plus 64 for each row of four active types; logs the figures.
double computePanelHeight(const Settings &settings);
double panelHeightForCount(int activeCount);

} // namespace tessaly
