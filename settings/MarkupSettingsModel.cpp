/*
 * Holds the editable state of the markup settings: prefix characters, row order, hidden and
 * uplifted categories, and callouts. Most edits write text to the settings, whose changed signal
 * returns to settingChanged(), which reloads callouts or prefix fields and emits changed().
 * Display choices are read from the open note's preference if it has one, else from the stored
 * defaults, and the toggles write to both. A new callout lives in memory as a draft until
 * addDraft(), while an open callout is saved on each accepted edit. If the stored callouts cannot
 * be read, callout editing stops until resetToDefaults().
 */
#include "MarkupSettingsModel.h"

#include "KeyList.h"

#include "TessalyCore/Graphemes.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "vault/WindowContext.h"

#include <QUuid>

#include <algorithm>

namespace tessaly {
namespace {

const QString prefixMappingKey = QStringLiteral("prefixMapping");
const QString hiddenKey = QStringLiteral("defaultHiddenCategories");
const QString upliftedKey = QStringLiteral("defaultUpliftedCategories");
const QString orderKey = QStringLiteral("defaultCategoryOrder");
const QString disabledKey = QStringLiteral("disabledPrefixes");
const QString quickCaptureKey = QStringLiteral("quickCaptureTypes");
// This setting and the next are stored in the negative. Their getters and setters invert the
// value, and a missing key counts as disabled, so both features start switched off.
const QString blocksDisabledKey = QStringLiteral("multiLineBlocksDisabled");
const QString inlineDisabledKey = QStringLiteral("inlineFormattingDisabled");
const QString smartTypographyKey = QStringLiteral("smartTypography");
const QString calloutsKey = QStringLiteral("calloutDefinitions");
// Marks a callout's key in the lists that also hold item-type raw names, and tells rowKeyOf()
// which of the two it has been given.
const QString calloutKeyPrefix = QStringLiteral("callout:");

// The uplift default is the same four kinds quick capture offers.
QString defaultUpliftedText() { return ItemType::defaultQuickCaptureTypes(); }

QSet<QString> toSet(const QStringList &list) { return QSet<QString>(list.begin(), list.end()); }

// QSet::remove() reports whether the key was present, so a failed removal means it has to be
// added. The set is taken by value, and the caller's own copy stays as it was.
QSet<QString> flipped(QSet<QString> set, const QString &key)
{
    if (!set.remove(key))
        set.insert(key);
    return set;
}

// Bold is stored as one of two weight names, and "medium" is the heavier one written here.
QString fontWeight(bool bold) { return bold ? QStringLiteral("medium") : QStringLiteral("regular"); }

} // namespace

const QString MarkupSettingsModel::duplicateOrInvalidText = QStringLiteral("Duplicate or invalid");
const QString MarkupSettingsModel::unreadableCalloutsText =
    QStringLiteral("The stored callouts could not be read. Reset to Defaults replaces them.");

// These ids are the keys used in the order, hidden and uplifted lists: a type gives its raw name,
// a callout with the id 1a2b3c4d gives "callout:1a2b3c4d". Changing the form would orphan what is
// already stored.
QString MarkupSettingsModel::ContentEntry::id() const
{
    return type ? type->rawValue() : calloutKeyPrefix + calloutId;
}

// The sequence here is also the default row order, which syncOrderedEntries() uses when no order
// is stored and for rows a stored order does not name.
const QList<ItemType> &MarkupSettingsModel::contentTypes()
{
    static const QList<ItemType> types{ItemType::task,   ItemType::highlight, ItemType::question,     ItemType::quotation,
                                       ItemType::plainText, ItemType::bullet, ItemType::numbered,     ItemType::code,
                                       ItemType::media,  ItemType::math,      ItemType::timer,        ItemType::loopingTimer,
                                       ItemType::table};
    return types;
}

// These types get a prefix field through ensureFields() but no content row, so they cannot be
// reordered, hidden or uplifted here.
const QList<ItemType> &MarkupSettingsModel::editorOnlyTypes()
{
    static const QList<ItemType> types{ItemType::heading, ItemType::completion, ItemType::move, ItemType::comment,
                                       ItemType::hardBreak};
    return types;
}

QString MarkupSettingsModel::displayName(ItemType type)
{
    // The three cases have titles of two words. The fallback below only changes letter case and
    // could not insert the space.
    switch (type.kind()) {
    case ItemType::plainText:
        return QStringLiteral("Plain Text");
    case ItemType::loopingTimer:
        return QStringLiteral("Looping Timer");
    case ItemType::hardBreak:
        return QStringLiteral("Hard Break");
    default:
        break;
    }
    const QString raw = type.rawValue();
    return raw.left(1).toUpper() + raw.mid(1).toLower();
}

const QStringList &MarkupSettingsModel::calloutIconChoices()
{
    static const QStringList icons{
        QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("questionmark.circle.fill"),
        QStringLiteral("text.quote"),                    QStringLiteral("star.fill"),
        QStringLiteral("bookmark.fill"),                 QStringLiteral("flag.fill"),
        QStringLiteral("bolt.fill"),                     QStringLiteral("heart.fill"),
        QStringLiteral("bell.fill"),                     QStringLiteral("lightbulb.fill"),
        QStringLiteral("sparkles"),                      QStringLiteral("flame.fill"),
        QStringLiteral("leaf.fill"),                     QStringLiteral("pin.fill"),
        QStringLiteral("eye.fill"),                      QStringLiteral("hand.raised.fill"),
        QStringLiteral("checkmark.seal.fill"),           QStringLiteral("link"),
        QStringLiteral("tag.fill"),                      QStringLiteral("megaphone.fill"),
        QStringLiteral("doc.text.fill"),                 QStringLiteral("pencil"),
        QStringLiteral("wrench.fill"),                   QStringLiteral("globe"),
        QStringLiteral("arrow.right.circle.fill"),       QStringLiteral("clock.fill"),
        QStringLiteral("calendar"),                      QStringLiteral("mappin.circle.fill"),
        QStringLiteral("lock.fill"),                     QStringLiteral("shield.fill"),
        QStringLiteral("gift.fill"),                     QStringLiteral("puzzlepiece.fill"),
    };
    return icons;
}

// Says nothing about collisions: a character already taken passes here, so callers also check the
// mapping's used characters.
bool MarkupSettingsModel::isUsablePrefix(QStringView text)
{
    return Graphemes::isSingle(text) && PrefixMapping::isValidPrefixChar(text);
}

MarkupSettingsModel::MarkupSettingsModel(Settings &settings, RenderedViewModel *renderedVM, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_renderedVM(renderedVM)
{
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(draftDelayMs);
    // readCallouts() can drop the pending draft while the timer is still running, so a timeout may
    // find nothing to show.
    connect(&m_draftTimer, &QTimer::timeout, this, [this] {
        if (!m_pendingDraft)
            return;
        // std::exchange empties m_pendingDraft; a plain move would leave the optional engaged with
        // a moved-from value.
        m_draft = std::exchange(m_pendingDraft, std::nullopt);
        m_draftPrefix.clear();
        m_draftPrefixError = false;
        Q_EMIT changed();
    });

    // The callouts are read first because syncOrderedEntries() and ensureFields() both take the
    // custom callouts from m_calloutStore. The signals are connected last, when the handlers find
    // complete state to work on.
    readCallouts();
    m_lastMapping = prefixMapping();
    m_lastNoteOrder = noteOrder();
    for (const ItemType type : contentTypes())
        m_orderedEntries.push_back(ContentEntry::ofType(type));
    syncOrderedEntries();
    ensureFields();

    connect(&m_settings, &Settings::changed, this, &MarkupSettingsModel::settingChanged);
    if (m_renderedVM) {
        connect(m_renderedVM, &RenderedViewModel::displayPreferenceChanged, this,
                &MarkupSettingsModel::preferenceChanged);
    }
}

// ---- settings ----

PrefixMapping MarkupSettingsModel::prefixMapping() const { return WindowContext::storedPrefixMapping(m_settings); }

// The fallback is itself JSON text and applies when stringValue() gives nothing. A stored text
// that fails to decode yields an empty list, not the fallback.
QStringList MarkupSettingsModel::readKeyList(const QString &key, const QString &fallback) const
{
    return KeyList::decode(m_settings.stringValue(key).value_or(fallback));
}

bool MarkupSettingsModel::hasNotePreference() const
{
    return m_renderedVM && m_renderedVM->displayPreference().has_value();
}

// No value means that the note has no preference of its own, and an empty list means that it has
// one without an order. syncOrderedEntries() falls back to the stored default order in the first
// case and not in the second.
std::optional<QStringList> MarkupSettingsModel::noteOrder() const
{
    if (!hasNotePreference())
        return std::nullopt;
    return m_renderedVM->displayPreference()->categoryOrder;
}

QSet<QString> MarkupSettingsModel::currentHiddenCategories() const
{
    if (hasNotePreference())
        return toSet(m_renderedVM->displayPreference()->hiddenCategories);
    // With neither a note preference nor a stored default, nothing is hidden.
    return toSet(readKeyList(hiddenKey, QStringLiteral("[]")));
}

QSet<QString> MarkupSettingsModel::currentUpliftedCategories() const
{
    if (hasNotePreference())
        return toSet(m_renderedVM->displayPreference()->upliftedCategories);
    return toSet(readKeyList(upliftedKey, defaultUpliftedText()));
}

QSet<QString> MarkupSettingsModel::disabledSet() const
{
    return toSet(readKeyList(disabledKey, ItemType::defaultDisabledPrefixes()));
}

QSet<QString> MarkupSettingsModel::quickCaptureSet() const
{
    return toSet(readKeyList(quickCaptureKey, ItemType::defaultQuickCaptureTypes()));
}

bool MarkupSettingsModel::multiLineBlocksEnabled() const { return !m_settings.boolValue(blocksDisabledKey, true); }
bool MarkupSettingsModel::inlineFormattingEnabled() const { return !m_settings.boolValue(inlineDisabledKey, true); }
bool MarkupSettingsModel::smartTypography() const { return m_settings.boolValue(smartTypographyKey, true); }

void MarkupSettingsModel::writeKeySet(const QString &key, const QSet<QString> &set)
{
    m_settings.setString(key, KeyList::encode(set));
}

void MarkupSettingsModel::writeMapping(const PrefixMapping &mapping)
{
    // A mapping equal to the one read stores nothing, so a stored text that
    // does not read as a mapping stays until the user changes a prefix.
    if (mapping == prefixMapping())
        return;
    m_settings.setString(prefixMappingKey, mapping.rawValue());
}

// Does nothing while the stored list is unreadable, so an edit cannot overwrite text the user may
// still want to rescue. m_calloutStore is not changed here either: it follows when
// settingChanged() reads the new text back.
void MarkupSettingsModel::writeCallouts(const CalloutStore &store)
{
    if (!m_calloutsReadable)
        return;
    m_settings.setString(calloutsKey, store.rawValue());
}

// There are three outcomes. A missing key gives the built-ins and stays editable; text that parses
// gives its own definitions; a value that is no text or does not parse shows the built-ins with
// m_calloutsReadable false, which blocks edits.
void MarkupSettingsModel::readCallouts()
{
    const QVariant stored = m_settings.value(calloutsKey);
    std::optional<CalloutStore> store;
    if (!stored.isValid())
        store = CalloutStore::defaultStore();
    else if (const auto text = m_settings.stringValue(calloutsKey))
        store = CalloutStore::fromRawValue(*text);
    m_calloutsReadable = store.has_value();
    m_calloutStore = store.value_or(CalloutStore::defaultStore());
    if (!m_calloutsReadable) {
        m_expandedCalloutId.reset();
        m_draft.reset();
        m_pendingDraft.reset();
        // The flag is not cleared again, so the warning appears once per model however often the
        // setting changes.
        if (!m_loggedUnreadable) {
            m_loggedUnreadable = true;
            qCWarning(log::settings, "Stored callout definitions could not be read; showing the built-ins read-only");
        }
    }
    // A reload may have removed the callout whose row is open. Closing it keeps
    // m_expandedCalloutId naming a definition that exists.
    if (m_expandedCalloutId && !m_calloutStore.definition(*m_expandedCalloutId))
        m_expandedCalloutId.reset();
}

// The hidden, uplifted, disabled, quick-capture and on/off settings are read afresh by their
// getters, so changed() is enough for them. Prefixes and callouts are cached in this model and
// need a reload first.
void MarkupSettingsModel::settingChanged(const QString &key)
{
    if (key == prefixMappingKey) {
        reloadUnfocusedFields();
    } else if (key == calloutsKey) {
        // ensureFields() follows because it adds and removes callout fields according to the store
        // just read.
        readCallouts();
        ensureFields();
    } else if (key != hiddenKey && key != upliftedKey && key != orderKey && key != disabledKey
               && key != quickCaptureKey && key != blocksDisabledKey && key != inlineDisabledKey
               && key != smartTypographyKey) {
        return;
    }
    Q_EMIT changed();
}

void MarkupSettingsModel::preferenceChanged()
{
    const auto order = noteOrder();
    // Rows are rebuilt only when the note's order differs from the one last seen. A change to the
    // hidden or uplifted set needs no rebuild, since the getters read those sets on each call.
    if (order != m_lastNoteOrder) {
        m_lastNoteOrder = order;
        syncOrderedEntries();
    }
    Q_EMIT changed();
}

// ---- content rows ----

QList<MarkupSettingsModel::ContentEntry> MarkupSettingsModel::allEntries() const
{
    QList<ContentEntry> entries;
    for (const ItemType type : contentTypes())
        entries.push_back(ContentEntry::ofType(type));
    // A built-in callout uses the key of its item type, so only custom definitions bring an entry
    // of their own.
    for (const CalloutDefinition &definition : m_calloutStore.customDefinitions())
        entries.push_back(ContentEntry::ofCallout(definition.id()));
    return entries;
}

// Together with otherEntries() this splits m_orderedEntries in two. Both walk the same list, so
// the row order survives in each part and no row is lost or doubled when they are joined.
QList<MarkupSettingsModel::ContentEntry> MarkupSettingsModel::upliftedEntries() const
{
    const QSet<QString> uplifted = currentUpliftedCategories();
    QList<ContentEntry> result;
    for (const ContentEntry &entry : m_orderedEntries) {
        if (uplifted.contains(entry.id()))
            result.push_back(entry);
    }
    return result;
}

QList<MarkupSettingsModel::ContentEntry> MarkupSettingsModel::otherEntries() const
{
    const QSet<QString> uplifted = currentUpliftedCategories();
    QList<ContentEntry> result;
    for (const ContentEntry &entry : m_orderedEntries) {
        if (!uplifted.contains(entry.id()))
            result.push_back(entry);
    }
    return result;
}

QList<MarkupSettingsModel::ContentEntry> MarkupSettingsModel::displayedEntries() const
{
    QList<ContentEntry> result;
    for (const auto &group : {upliftedEntries(), otherEntries()}) {
        for (const ContentEntry &entry : group) {
            // m_orderedEntries is not rebuilt when the callout setting changes, so it can still
            // name a callout that has gone. Such a row is passed over here.
            if (!entry.isCallout() || m_calloutStore.definition(entry.calloutId))
                result.push_back(entry);
        }
    }
    return result;
}

bool MarkupSettingsModel::isDisplayed(const QString &key) const
{
    const auto entries = displayedEntries();
    return std::any_of(entries.begin(), entries.end(), [&](const ContentEntry &e) { return e.id() == key; });
}

// Merges the stored order with the rows that exist now. With rows A, B, C and the stored order C,
// A, C, X, the result is C, A, B: the second C and the unknown X are dropped, and B follows at the
// end.
void MarkupSettingsModel::syncOrderedEntries()
{
    const QStringList stored = noteOrder().value_or(readKeyList(orderKey, QStringLiteral("[]")));
    const QList<ContentEntry> all = allEntries();
    if (stored.isEmpty()) {
        m_orderedEntries = all;
        return;
    }
    QList<ContentEntry> result;
    for (const QString &key : stored) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const ContentEntry &e) { return e.id() == key; });
        // A key named twice keeps its first place: rows are identified by
        // their key, so one key gives one row.
        if (it != all.end() && !result.contains(*it))
            result.push_back(*it);
    }
    // Rows the stored order does not mention are appended in default order, so a type or callout
    // added since the order was saved still appears.
    for (const ContentEntry &entry : all) {
        if (!result.contains(entry))
            result.push_back(entry);
    }
    m_orderedEntries = result;
}

void MarkupSettingsModel::saveEntryOrder()
{
    // The ids are gathered before the view model is told. A preference signal that rebuilds
    // m_orderedEntries in between then cannot alter what is stored as the default.
    QStringList ids;
    for (const ContentEntry &entry : m_orderedEntries)
        ids.push_back(entry.id());
    if (m_renderedVM)
        m_renderedVM->setCategoryOrder(ids);
    m_settings.setString(orderKey, KeyList::encode(ids));
    mirrorDisplayDefaults();
}

// Callers write the changed default settings before coming here.
void MarkupSettingsModel::mirrorDisplayDefaults()
{
    if (m_renderedVM)
        m_renderedVM->writeVaultDisplayDefaults();
}

// Here "to" is a gap in the list as it was before the removal, so it may equal the size. Moving A
// in A, B, C from 0 to 2 takes A out, inserts it at 1 and gives B, A, C.
void MarkupSettingsModel::moveUpliftedEntries(int from, int to)
{
    QList<ContentEntry> uplifted = upliftedEntries();
    if (from < 0 || from >= uplifted.size() || to < 0 || to > uplifted.size())
        return;
    const QList<ContentEntry> others = otherEntries();
    const ContentEntry moved = uplifted.takeAt(from);
    uplifted.insert(to > from ? to - 1 : to, moved);
    // Joining the parts puts the uplifted rows first in the saved order, even if they were
    // scattered before.
    m_orderedEntries = uplifted + others;
    saveEntryOrder();
    Q_EMIT changed();
}

void MarkupSettingsModel::toggleVisibility(const QString &key)
{
    // The new set is worked out before toggleHidden(), because currentHiddenCategories() reads the
    // note's preference. Computed afterwards, it would flip the key back and store the opposite
    // state as the default.
    const QSet<QString> hidden = flipped(currentHiddenCategories(), key);
    if (m_renderedVM)
        m_renderedVM->toggleHidden(key);
    writeKeySet(hiddenKey, hidden);
    mirrorDisplayDefaults();
    Q_EMIT changed();
}

void MarkupSettingsModel::toggleUplift(const ContentEntry &entry)
{
    const QString key = entry.id();
    // Taken before the view model toggles, for the same reason as in toggleVisibility().
    const QSet<QString> uplifted = flipped(currentUpliftedCategories(), key);
    if (m_renderedVM)
        m_renderedVM->toggleUplifted(key);
    writeKeySet(upliftedKey, uplifted);
    const qsizetype index = m_orderedEntries.indexOf(entry);
    if (index >= 0) {
        m_orderedEntries.removeAt(index);
        // The row moves to the border between the two groups. In A, B, C, D with A and B uplifted,
        // uplifting D gives A, B, D, C, and dropping A instead gives B, A, C, D. Either way it
        // lands just before the first other row that is not uplifted.
        const auto it = std::find_if(m_orderedEntries.begin(), m_orderedEntries.end(),
                                     [&](const ContentEntry &e) { return !uplifted.contains(e.id()); });
        m_orderedEntries.insert(it - m_orderedEntries.begin(), entry);
        saveEntryOrder();
    } else {
        // saveEntryOrder() does this itself in the other branch; without a row to move there is no
        // order to save.
        mirrorDisplayDefaults();
    }
    Q_EMIT changed();
}

void MarkupSettingsModel::toggleDisabled(const QString &key)
{
    // No changed() is emitted here: settingChanged() does so when the settings report the new
    // value. toggleQuickCapture() relies on the same path.
    writeKeySet(disabledKey, flipped(disabledSet(), key));
}

void MarkupSettingsModel::toggleQuickCapture(const QString &key)
{
    writeKeySet(quickCaptureKey, flipped(quickCaptureSet(), key));
}

void MarkupSettingsModel::setMultiLineBlocksEnabled(bool on)
{
    m_settings.setBool(blocksDisabledKey, !on);
    // Switching blocks off also disables the table type. Switching them on again does not undo
    // that, so tables stay disabled until their own key is toggled.
    if (!on) {
        QSet<QString> disabled = disabledSet();
        disabled.insert(ItemType(ItemType::table).rawValue());
        writeKeySet(disabledKey, disabled);
    }
}

void MarkupSettingsModel::setInlineFormattingEnabled(bool on) { m_settings.setBool(inlineDisabledKey, !on); }

void MarkupSettingsModel::setSmartTypography(bool on) { m_settings.setBool(smartTypographyKey, on); }

void MarkupSettingsModel::resetToDefaults()
{
    m_settings.setString(prefixMappingKey, PrefixMapping::defaults().rawValue());
    m_settings.setString(hiddenKey, QStringLiteral("[]"));
    m_settings.setString(upliftedKey, defaultUpliftedText());
    m_settings.setString(orderKey, QStringLiteral("[]"));
    m_settings.setString(disabledKey, ItemType::defaultDisabledPrefixes());
    m_settings.setString(quickCaptureKey, ItemType::defaultQuickCaptureTypes());
    m_settings.setBool(blocksDisabledKey, true);
    m_settings.setBool(inlineDisabledKey, true);
    m_settings.setBool(smartTypographyKey, true);
    // The one write of the callouts that an unreadable stored list allows:
    // the user asked for it.
    m_settings.setString(calloutsKey, CalloutStore::defaultStore().rawValue());
    // The callouts are written before this, since allEntries() takes its custom rows from
    // m_calloutStore.
    m_orderedEntries = allEntries();

    if (m_renderedVM) {
        // This is a copy taken before any toggling, so the loops below run over the sets as they
        // were while the note's own preference changes.
        const std::optional<DisplayPreference> preference = m_renderedVM->displayPreference();
        if (preference) {
            for (const QString &key : preference->hiddenCategories)
                m_renderedVM->toggleHidden(key);
            const QStringList defaults = KeyList::decode(defaultUpliftedText());
            const QStringList noteUplifted = preference->upliftedCategories;
            // The view model offers toggles and no way to set a whole list here, so only
            // differences are flipped. If the note uplifts A and B and the defaults are B and C, A
            // is switched off, C on, and B left alone.
            for (const QString &key : noteUplifted) {
                if (!defaults.contains(key))
                    m_renderedVM->toggleUplifted(key);
            }
            for (const QString &key : defaults) {
                if (!noteUplifted.contains(key))
                    m_renderedVM->toggleUplifted(key);
            }
        }
        m_renderedVM->setCategoryOrder({});
    }
    mirrorDisplayDefaults();
    Q_EMIT changed();
}

// ---- callouts ----

bool MarkupSettingsModel::newCalloutEnabled() const { return m_calloutsReadable && !m_draft; }

bool MarkupSettingsModel::restoreBuiltInsShown() const
{
    if (!m_calloutsReadable)
        return false;
    // Whenever a built-in is missing, whatever else is stored: a custom
    // callout must not keep a deleted built-in from coming back.
    const QList<CalloutDefinition> builtIns = CalloutDefinition::builtInDefaults();
    return std::any_of(builtIns.begin(), builtIns.end(),
                       [&](const CalloutDefinition &d) { return !m_calloutStore.definition(d.id()); });
}

bool MarkupSettingsModel::addEnabled() const
{
    // A prefix of several characters needs no test of its own, because validateDraftPrefix() has
    // already raised the error flag for it.
    return m_draft && !m_draft->name().isEmpty() && !m_draftPrefix.isEmpty() && !m_draftPrefixError;
}

QString MarkupSettingsModel::displayedPrefix(const CalloutDefinition &callout) const
{
    const PrefixMapping mapping = prefixMapping();
    // A built-in's id is the raw name of an item type, whose prefix it shares. A custom callout
    // has its own entry in the mapping and shows "?" when there is none.
    if (callout.isBuiltIn())
        return mapping.prefix(ItemType::fromRawValue(callout.id()).value_or(ItemType::plainText));
    return mapping.prefixForCalloutId(callout.id()).value_or(QStringLiteral("?"));
}

bool MarkupSettingsModel::startNewCallout()
{
    if (!newCalloutEnabled())
        return false;
    // The id is the first eight hex digits of a random UUID. The name is left empty, which keeps
    // addEnabled() false until the user types one, and nothing is stored before addDraft().
    const CalloutDefinition draft(QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower(), QString(),
                                  QStringLiteral("star.fill"), QStringLiteral("blue"), QStringLiteral("regular"),
                                  false, false);
    if (m_expandedCalloutId) {
        // The open row closes first; the draft follows once it has.
        m_expandedCalloutId.reset();
        m_pendingDraft = draft;
        m_draftTimer.start();
    } else {
        m_draft = draft;
        m_draftPrefix.clear();
        m_draftPrefixError = false;
    }
    Q_EMIT changed();
    return true;
}

bool MarkupSettingsModel::cancelNewCallout()
{
    if (!m_draft)
        return false;
    m_draft.reset();
    Q_EMIT changed();
    return true;
}

bool MarkupSettingsModel::addDraft()
{
    if (!m_calloutsReadable || !m_draft || m_draft->name().isEmpty() || !Graphemes::isSingle(m_draftPrefix)
        || m_draftPrefixError)
        return false;
    const CalloutDefinition draft = *m_draft;
    CalloutStore store = m_calloutStore;
    // The callout is stored before its prefix. Storing it lets ensureFields() create the row's
    // field, and the mapping change then fills that field through reloadUnfocusedFields().
    store.add(draft);
    writeCallouts(store);
    PrefixMapping mapping = prefixMapping();
    mapping.setCalloutPrefix(m_draftPrefix, draft.id());
    writeMapping(mapping);

    // The new row goes to the end of the list, and saving the order at once records that place in
    // the note and the defaults.
    m_orderedEntries.push_back(ContentEntry::ofCallout(draft.id()));
    saveEntryOrder();
    m_draft.reset();
    m_expandedCalloutId.reset();
    Q_EMIT changed();
    return true;
}

// Opening or closing a row discards an unsaved draft, so a draft and an open row do not exist
// together; edit() and editCallout() rely on there being one target.
bool MarkupSettingsModel::toggleExpanded(const QString &calloutId)
{
    if (!m_calloutsReadable || !m_calloutStore.definition(calloutId))
        return false;
    // A draft still waiting for a row to close would otherwise appear
    // beside the row opened now.
    m_draftTimer.stop();
    m_pendingDraft.reset();
    m_draft.reset();
    if (m_expandedCalloutId == calloutId) {
        m_expandedCalloutId.reset();
    } else {
        m_expandedCalloutId = calloutId;
        // Has to follow the assignment above, since loadOpenEdit() finds its callout through
        // m_expandedCalloutId.
        loadOpenEdit();
    }
    Q_EMIT changed();
    return true;
}

bool MarkupSettingsModel::deleteCallout(const QString &calloutId)
{
    if (!m_calloutsReadable)
        return false;
    const auto definition = m_calloutStore.definition(calloutId);
    if (!definition)
        return false;
    // The key under which the hidden and uplifted sets list this callout; for a built-in that is
    // the bare type name.
    const QString key = definition->isBuiltIn() ? calloutId : calloutKeyPrefix + calloutId;
    // Only a custom callout owns its prefix and its row. For a built-in both belong to the item
    // type, which remains after the definition is gone.
    if (!definition->isBuiltIn()) {
        PrefixMapping mapping = prefixMapping();
        mapping.removeCalloutPrefix(calloutId);
        writeMapping(mapping);
        m_orderedEntries.removeIf([&](const ContentEntry &e) { return e.isCallout() && e.calloutId == calloutId; });
        saveEntryOrder();
    }
    CalloutStore store = m_calloutStore;
    store.definitions.removeIf([&](const CalloutDefinition &d) { return d.id() == calloutId; });
    writeCallouts(store);
    if (m_expandedCalloutId == calloutId)
        m_expandedCalloutId.reset();
    // The key also leaves the default hidden and uplifted sets, so a built-in brought back later
    // by restoreBuiltIns() does not start with the old choices from there.
    QSet<QString> hidden = currentHiddenCategories();
    hidden.remove(key);
    writeKeySet(hiddenKey, hidden);
    QSet<QString> uplifted = currentUpliftedCategories();
    uplifted.remove(key);
    writeKeySet(upliftedKey, uplifted);
    mirrorDisplayDefaults();
    Q_EMIT changed();
    return true;
}

bool MarkupSettingsModel::restoreBuiltIns()
{
    if (!restoreBuiltInsShown())
        return false;
    CalloutStore store = m_calloutStore;
    store.mergeBuiltIns();
    // The reload and the changed() signal follow from this write by way of settingChanged().
    writeCallouts(store);
    return true;
}

std::optional<CalloutDefinition> MarkupSettingsModel::openDefinition() const
{
    if (!m_expandedCalloutId)
        return std::nullopt;
    // Gives the definition as stored. What the user is typing is in m_openEdit and may differ from
    // it.
    return m_calloutStore.definition(*m_expandedCalloutId);
}

std::optional<MarkupSettingsModel::CalloutEdit> MarkupSettingsModel::edit() const
{
    if (m_draft) {
        return CalloutEdit{m_draft->name(),           m_draft->icon(),   m_draft->paletteColorId(),
                           m_draft->isMediumWeight(), m_draft->isItalic(), m_draftPrefix,
                           m_draftPrefixError};
    }
    // The working copy is returned and not the stored definition, because it can hold input that
    // was not accepted, such as an empty name or a prefix already in use, and the panel has to go
    // on showing it.
    if (openDefinition())
        return m_openEdit;
    return std::nullopt;
}

bool MarkupSettingsModel::editHasPrefix() const
{
    if (m_draft)
        return true;
    const auto open = openDefinition();
    // A built-in takes its prefix from its item type, which has a field of its own among the rows,
    // so the callout editor offers none.
    return open && !open->isBuiltIn();
}

void MarkupSettingsModel::loadOpenEdit()
{
    const auto definition = openDefinition();
    if (!definition)
        return;
    // Filled when the row opens and not on later reloads, so what the user types is not replaced
    // by the stored value after each save. A built-in keeps the empty prefix set here.
    m_openEdit = CalloutEdit{definition->name(), definition->icon(), definition->paletteColorId(),
                             definition->isMediumWeight(), definition->isItalic(), QString(), false};
    if (!definition->isBuiltIn()) {
        const PrefixMapping mapping = prefixMapping();
        m_openEdit.prefix = mapping.prefixForCalloutId(definition->id()).value_or(QString());
        // A stored prefix that breaks the rule shows its ring at once; the
        // opening itself stores nothing.
        if (!m_openEdit.prefix.isEmpty()) {
            // The callout's own character is left out of the used set, or every stored prefix
            // would be reported as its own duplicate.
            m_openEdit.prefixError = !isUsablePrefix(m_openEdit.prefix)
                || mapping.usedCharactersExcludingCalloutId(definition->id()).contains(m_openEdit.prefix);
        }
    }
}

// Writes everything but the prefix, which is kept in the prefix mapping and stored by
// applyOpenPrefix().
void MarkupSettingsModel::saveOpenEdit()
{
    const auto stored = openDefinition();
    if (!stored)
        return;
    // Clearing the name field never clears the stored name.
    const CalloutDefinition edited(stored->id(), m_openEdit.name.isEmpty() ? stored->name() : m_openEdit.name,
                                   m_openEdit.icon, m_openEdit.color, fontWeight(m_openEdit.bold), m_openEdit.italic,
                                   stored->isBuiltIn());
    CalloutStore store = m_calloutStore;
    store.update(edited);
    writeCallouts(store);
}

void MarkupSettingsModel::applyOpenPrefix()
{
    const auto stored = openDefinition();
    if (!stored || stored->isBuiltIn())
        return;
    const QString &text = m_openEdit.prefix;
    // Clearing the field removes the error but stores nothing: the mapping keeps the old prefix
    // until a usable new one is typed.
    if (text.isEmpty()) {
        m_openEdit.prefixError = false;
        return;
    }
    const PrefixMapping mapping = prefixMapping();
    // A refused prefix stays visible in m_openEdit with its error, and the mapping is left as it
    // was.
    if (!isUsablePrefix(text) || mapping.usedCharactersExcludingCalloutId(stored->id()).contains(text)) {
        m_openEdit.prefixError = true;
        return;
    }
    m_openEdit.prefixError = false;
    PrefixMapping edited = mapping;
    edited.setCalloutPrefix(text, stored->id());
    writeMapping(edited);
}

void MarkupSettingsModel::validateDraftPrefix()
{
    if (!m_draft)
        return;
    if (Graphemes::isSingle(m_draftPrefix)) {
        m_draftPrefixError = !isUsablePrefix(m_draftPrefix)
            || prefixMapping().usedCharactersExcludingCalloutId(m_draft->id()).contains(m_draftPrefix);
    } else {
        // Empty text is no error, though addEnabled() still refuses it; two or more characters are
        // one.
        m_draftPrefixError = !m_draftPrefix.isEmpty();
    }
}

namespace {

// Reports whether the value really changed, so that setting the same value again neither saves nor
// signals.
template<typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// Sends an edit to the draft if there is one, else to the open row. The two callbacks return
// whether they changed a value, while the result here says whether there was anything to edit:
// setting an equal value still gives true.
bool MarkupSettingsModel::editCallout(const std::function<bool(CalloutDefinition &)> &draftEdit,
                                      const std::function<bool(CalloutEdit &)> &openEdit)
{
    bool changedValue = false;
    if (m_draft) {
        changedValue = draftEdit(*m_draft);
    } else if (openDefinition()) {
        changedValue = openEdit(m_openEdit);
        // An open row is stored right away; a draft is changed in memory and waits for addDraft().
        if (changedValue)
            saveOpenEdit();
    } else {
        return false;
    }
    if (changedValue)
        Q_EMIT changed();
    return true;
}

bool MarkupSettingsModel::setEditName(const QString &name)
{
    return editCallout(
        [&](CalloutDefinition &d) {
            if (d.name() == name)
                return false;
            d.setName(name);
            return true;
        },
        [&](CalloutEdit &e) { return assign(e.name, name); });
}

bool MarkupSettingsModel::setEditIcon(const QString &icon)
{
    return editCallout(
        [&](CalloutDefinition &d) {
            if (d.icon() == icon)
                return false;
            d.setIcon(icon);
            return true;
        },
        [&](CalloutEdit &e) { return assign(e.icon, icon); });
}

bool MarkupSettingsModel::setEditColor(const QString &colorId)
{
    return editCallout(
        [&](CalloutDefinition &d) {
            if (d.paletteColorId() == colorId)
                return false;
            d.setPaletteColorId(colorId);
            return true;
        },
        [&](CalloutEdit &e) { return assign(e.color, colorId); });
}

bool MarkupSettingsModel::setEditBold(bool bold)
{
    return editCallout(
        [&](CalloutDefinition &d) {
            if (d.isMediumWeight() == bold)
                return false;
            d.setFontWeight(fontWeight(bold));
            return true;
        },
        [&](CalloutEdit &e) { return assign(e.bold, bold); });
}

bool MarkupSettingsModel::setEditItalic(bool italic)
{
    return editCallout(
        [&](CalloutDefinition &d) {
            if (d.isItalic() == italic)
                return false;
            d.setItalic(italic);
            return true;
        },
        [&](CalloutEdit &e) { return assign(e.italic, italic); });
}

// Does not go through editCallout(), because a prefix is no part of a CalloutDefinition: it is
// held in m_draftPrefix for a draft and in the mapping for a stored callout. With a built-in open,
// or nothing open, the result is false.
bool MarkupSettingsModel::setEditPrefix(const QString &prefix)
{
    if (m_draft) {
        if (m_draftPrefix != prefix) {
            m_draftPrefix = prefix;
            validateDraftPrefix();
            Q_EMIT changed();
        }
        return true;
    }
    if (!editHasPrefix())
        return false;
    if (m_openEdit.prefix != prefix) {
        m_openEdit.prefix = prefix;
        applyOpenPrefix();
        Q_EMIT changed();
    }
    return true;
}

// ---- prefix fields of the content and editor-only rows ----

std::optional<MarkupSettingsModel::RowKey> MarkupSettingsModel::rowKeyOf(const QString &rowKey) const
{
    // "callout:1a2b3c4d" leads to the id 1a2b3c4d, which must name a custom callout. A built-in is
    // refused in this form because its field is found under its type name.
    if (rowKey.startsWith(calloutKeyPrefix)) {
        const QString id = rowKey.mid(calloutKeyPrefix.size());
        const auto definition = m_calloutStore.definition(id);
        if (!definition || definition->isBuiltIn())
            return std::nullopt;
        return RowKey{std::nullopt, id};
    }
    const auto type = ItemType::fromRawValue(rowKey);
    // Plain text has no prefix to edit, and types outside both lists have no field, so neither
    // gives a row key.
    if (!type || *type == ItemType::plainText
        || (!contentTypes().contains(*type) && !editorOnlyTypes().contains(*type)))
        return std::nullopt;
    return RowKey{type, {}};
}

QString MarkupSettingsModel::storedPrefix(const RowKey &key, const PrefixMapping &mapping) const
{
    if (key.type)
        return mapping.prefix(*key.type);
    return mapping.prefixForCalloutId(key.calloutId).value_or(QString());
}

// Brings m_fields into line with the rows that exist. Fields still wanted are not touched, so
// typed text and focus survive a change to the callouts.
void MarkupSettingsModel::ensureFields()
{
    QStringList keys;
    for (const ItemType type : contentTypes()) {
        if (type != ItemType::plainText)
            keys.push_back(type.rawValue());
    }
    for (const ItemType type : editorOnlyTypes())
        keys.push_back(type.rawValue());
    for (const CalloutDefinition &definition : m_calloutStore.customDefinitions())
        keys.push_back(calloutKeyPrefix + definition.id());
    for (auto it = m_fields.begin(); it != m_fields.end();) {
        // erase() returns the next iterator, so the loop advances by itself only when it keeps a
        // field.
        if (!keys.contains(it.key()))
            it = m_fields.erase(it);
        else
            ++it;
    }
    for (const QString &key : keys) {
        if (!m_fields.contains(key))
            loadField(key);
    }
}

void MarkupSettingsModel::loadField(const QString &rowKey)
{
    const auto key = rowKeyOf(rowKey);
    if (!key)
        return;
    // The empty field has to exist first: setFieldText() ignores a row that is not in m_fields.
    m_fields.insert(rowKey, PrefixField{});
    // Showing a row checks its stored prefix but stores nothing: opening the
    // tab must leave the settings as they are.
    m_loadingFields = true;
    setFieldText(rowKey, storedPrefix(*key, prefixMapping()));
    m_loadingFields = false;
}

// Shows the text, checks it and, unless fields are being loaded, stores it. Refused text stays in
// the field with its error and the mapping keeps the old prefix, until leaveField() puts that one
// back.
void MarkupSettingsModel::setFieldText(const QString &rowKey, const QString &text)
{
    const auto key = rowKeyOf(rowKey);
    if (!key || !m_fields.contains(rowKey))
        return;
    m_fields[rowKey].text = text;
    if (text.isEmpty()) {
        m_fields[rowKey].isError = false;
        return;
    }
    // Typing "ab" comes back here with "a", and that second pass decides the final error state:
    // cleared and stored if "a" is free, kept as an error if it is taken. One repeat is enough, as
    // the first character is single.
    if (!Graphemes::isSingle(text)) {
        // Two or more characters: the first one stays and is checked.
        m_fields[rowKey].isError = true;
        setFieldText(rowKey, Graphemes::first(text).toString());
        return;
    }
    const PrefixMapping mapping = prefixMapping();
    // The row's own prefix is excluded, so retyping the current character is not reported as a
    // duplicate.
    const QSet<QString> used =
        key->type ? mapping.usedCharacters(*key->type) : mapping.usedCharactersExcludingCalloutId(key->calloutId);
    if (!PrefixMapping::isValidPrefixChar(text) || used.contains(text)) {
        m_fields[rowKey].isError = true;
        return;
    }
    m_fields[rowKey].isError = false;
    if (m_loadingFields)
        return;
    PrefixMapping edited = mapping;
    if (key->type)
        edited.setPrefix(text, *key->type);
    else
        edited.setCalloutPrefix(text, key->calloutId);
    writeMapping(edited);
}

void MarkupSettingsModel::reloadUnfocusedFields()
{
    const PrefixMapping mapping = prefixMapping();
    if (mapping == m_lastMapping)
        return;
    // Updated before the fields are touched, because setFieldText() may write a mapping and lead
    // back here. The nested call then compares with the new mapping and does not repeat this
    // round.
    m_lastMapping = mapping;
    const QStringList keys = m_fields.keys();
    for (const QString &rowKey : keys) {
        // The focused field is skipped so that the user's typing is not overwritten. Presence is
        // checked again because the keys were copied before the loop and a field may have gone
        // since.
        if (!m_fields.contains(rowKey) || m_fields[rowKey].isFocused)
            continue;
        const auto key = rowKeyOf(rowKey);
        if (!key)
            continue;
        const QString stored = storedPrefix(*key, mapping);
        const bool textChanged = m_fields[rowKey].text != stored;
        m_fields[rowKey].text = stored;
        m_fields[rowKey].isError = false;
        // setFieldText() checks a prefix that is new to this field and may raise its error again.
        if (textChanged)
            setFieldText(rowKey, stored);
    }
}

std::optional<MarkupSettingsModel::PrefixField> MarkupSettingsModel::field(const QString &rowKey) const
{
    const auto it = m_fields.constFind(rowKey);
    if (it == m_fields.constEnd())
        return std::nullopt;
    return *it;
}

bool MarkupSettingsModel::isFieldEnabled(const QString &rowKey) const
{
    if (!m_fields.contains(rowKey))
        return false;
    // A callout's row is there only while it is in the content list.
    if (rowKey.startsWith(calloutKeyPrefix) && !isDisplayed(rowKey))
        return false;
    // A disabled type keeps its field and prefix, but the text cannot be edited until the type is
    // enabled again.
    return !disabledSet().contains(rowKey);
}

bool MarkupSettingsModel::editField(const QString &rowKey, const QString &text)
{
    if (!isFieldEnabled(rowKey))
        return false;
    // Focus moves here from whichever field had it.
    const QStringList keys = m_fields.keys();
    // Leaving the other fields first puts their stored prefixes back, so at most one field has
    // focus and unaccepted text.
    for (const QString &other : keys) {
        if (other != rowKey && m_fields[other].isFocused)
            leaveField(other);
    }
    // Focus is set before the text is stored, so that reloadUnfocusedFields(), which the write can
    // trigger, passes over this field. The earlier value shows whether focus is new: equal text in
    // a field already focused changes nothing and sends no signal.
    const bool wasFocused = std::exchange(m_fields[rowKey].isFocused, true);
    if (m_fields[rowKey].text != text)
        setFieldText(rowKey, text);
    else if (wasFocused)
        return true;
    Q_EMIT changed();
    return true;
}

// Does not ask isFieldEnabled(), so a field whose type was disabled while it had focus can still
// be left.
bool MarkupSettingsModel::leaveField(const QString &rowKey)
{
    const auto key = rowKeyOf(rowKey);
    if (!key || !m_fields.contains(rowKey))
        return false;
    m_fields[rowKey].isFocused = false;
    // The stored prefix replaces whatever is shown. If X is stored and the user typed a character
    // in use, leaving brings X back and clears the error.
    const QString stored = storedPrefix(*key, prefixMapping());
    const bool textChanged = m_fields[rowKey].text != stored;
    m_fields[rowKey].text = stored;
    m_fields[rowKey].isError = false;
    if (textChanged)
        setFieldText(rowKey, stored);
    Q_EMIT changed();
    return true;
}

} // namespace tessaly

#include "moc_MarkupSettingsModel.cpp"
