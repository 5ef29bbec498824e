#pragma once

#include "TessalyCore/CalloutDefinition.h"
#include "TessalyCore/ItemType.h"
#include "TessalyCore/PrefixMapping.h"
#include "storage/CalloutStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace tessaly {

class RenderedViewModel;
class Settings;

// Everything the Markup tab of the settings does, without widgets: which
// content kinds and custom callouts are shown, uplifted, disabled and offered
// to quick capture, the order of the uplifted ones, every prefix field with
// its checks, the callout rows with their editor and the new-callout draft,
// the syntax switches and the reset. The widgets show its state and forward
// clicks and typing to it.
//
// Every accepted change is stored at once in the settings. Visibility,
// uplift and order edits also go to the open note's display preference
// through the window's rendered view model, when there is one.
//
// A stored callout list that cannot be read is shown as the built-ins, read
// only: nothing may edit, add, delete or restore callouts, and the stored
// text is left alone until "Reset to Defaults" replaces it.
//
// Main thread only. changed() follows every change of what it shows.
class MarkupSettingsModel : public QObject {
    Q_OBJECT
public:
    // One row of the content list: a content kind or a custom callout.
    struct ContentEntry {
        std::optional<ItemType> type; // none for a callout
        QString calloutId;
        static ContentEntry ofType(ItemType type) { return {type, {}}; }
        static ContentEntry ofCallout(const QString &id) { return {std::nullopt, id}; }
        bool isCallout() const { return !type.has_value(); }
        // The category key: the kind's raw value, or "callout:" + id.
        QString id() const;
        bool operator==(const ContentEntry &other) const { return type == other.type && calloutId == other.calloutId; }
    };

    // A prefix field: its text, its error mark and whether it has focus.
    struct PrefixField {
        QString text;
        bool isError = false;
        bool isFocused = false;
    };

    // What the callout editor shows, for the open row or for the draft.
    struct CalloutEdit {
        QString name;
        QString icon;
        QString color;
        bool bold = false;
        bool italic = false;
        QString prefix;
        bool prefixError = false;
    };

    static constexpr int draftDelayMs = 180;
    static const QString duplicateOrInvalidText;
    static const QString unreadableCalloutsText;

    // The 13 kinds of the content list and the 5 editor-only kinds, in
    // panel order.
    static const QList<ItemType> &contentTypes();
    static const QList<ItemType> &editorOnlyTypes();
    // The row names: "Plain Text", "Looping Timer", "Hard Break", otherwise
    // the raw value capitalised ("Image" for media).
    static QString displayName(ItemType type);
    // The 32 callout icons the editor offers, in order.
    static const QStringList &calloutIconChoices();
    // Exactly one character that may start a line.
    static bool isUsablePrefix(QStringView text);

    // The rendered view model may be null (no window, or none to edit).
    MarkupSettingsModel(Settings &settings, RenderedViewModel *renderedVM, QObject *parent = nullptr);

    // The settings as read now.
    PrefixMapping prefixMapping() const;
    QSet<QString> currentHiddenCategories() const;
    QSet<QString> currentUpliftedCategories() const;
    QSet<QString> disabledSet() const;
    QSet<QString> quickCaptureSet() const;
    bool multiLineBlocksEnabled() const;
    bool inlineFormattingEnabled() const;
    bool smartTypography() const;
    bool calloutsReadable() const { return m_calloutsReadable; }
    // The stored callouts; the built-ins while they cannot be read.
    const CalloutStore &calloutStore() const { return m_calloutStore; }

    // Content rows.
    QList<ContentEntry> allEntries() const;
    const QList<ContentEntry> &orderedEntries() const { return m_orderedEntries; }
    QList<ContentEntry> upliftedEntries() const;
    QList<ContentEntry> otherEntries() const;
    // The rows as shown: the uplifted group, then the others; callouts
    // without a stored definition are left out.
    QList<ContentEntry> displayedEntries() const;
    bool isDisplayed(const QString &key) const;

    void syncOrderedEntries();
    void saveEntryOrder();
    // A drag within the uplifted group: the entry at `from` moves to the
    // list-move destination `to` (0 to the group's size).
    void moveUpliftedEntries(int from, int to);
    void toggleVisibility(const QString &key);
    void toggleUplift(const ContentEntry &entry);
    void toggleDisabled(const QString &key);
    void toggleQuickCapture(const QString &key);
    void setMultiLineBlocksEnabled(bool on);
    void setInlineFormattingEnabled(bool on);
    void setSmartTypography(bool on);
    void resetToDefaults();

    // Callouts. Each answers false, doing nothing, where its control is not
    // offered (callouts unreadable, a draft already there, ...).
    const std::optional<QString> &expandedCalloutId() const { return m_expandedCalloutId; }
    const std::optional<CalloutDefinition> &draft() const { return m_draft; }
    bool isDraftPending() const { return m_draftTimer.isActive(); }
    bool newCalloutEnabled() const;
    bool restoreBuiltInsShown() const;
    bool addEnabled() const;
    // What a callout row's line shows as its prefix.
    QString displayedPrefix(const CalloutDefinition &callout) const;
    bool startNewCallout();
    bool cancelNewCallout();
    // The draft row's "Add": stores the draft and its prefix, then ends the
    // draft and puts the callout last in the content order.
    bool addDraft();
    bool toggleExpanded(const QString &calloutId);
    bool deleteCallout(const QString &calloutId);
    bool restoreBuiltIns();

    // The callout editor: the draft's while there is one, else the open
    // row's. None when neither is there.
    std::optional<CalloutEdit> edit() const;
    // Whether the editor shows a prefix field (a custom callout or a draft).
    bool editHasPrefix() const;
    bool setEditName(const QString &name);
    bool setEditIcon(const QString &icon);
    bool setEditColor(const QString &colorId);
    bool setEditBold(bool bold);
    bool setEditItalic(bool italic);
    bool setEditPrefix(const QString &prefix);

    // The prefix fields of the content and editor-only rows, by row key (a
    // kind's raw value or "callout:" + id). None for a row without a field.
    std::optional<PrefixField> field(const QString &rowKey) const;
    // A field accepts typing unless its kind is disabled.
    bool isFieldEnabled(const QString &rowKey) const;
    // The focused field's whole text becomes `text`, checked at once.
    bool editField(const QString &rowKey, const QString &text);
    // Focus left the field (Return does the same).
    bool leaveField(const QString &rowKey);

    // A shorter delay for tests.
    void setDraftDelay(int ms) { m_draftTimer.setInterval(ms); }

Q_SIGNALS:
    void changed();

private:
    struct RowKey {
        std::optional<ItemType> type;
        QString calloutId;
    };
    std::optional<RowKey> rowKeyOf(const QString &rowKey) const;
    QString storedPrefix(const RowKey &key, const PrefixMapping &mapping) const;
    // Sets the field's text and runs the checks a change of it runs.
    void setFieldText(const QString &rowKey, const QString &text);
    void loadField(const QString &rowKey);
    void reloadUnfocusedFields();
    void ensureFields();

    QStringList readKeyList(const QString &key, const QString &fallback) const;
    void writeKeySet(const QString &key, const QSet<QString> &set);
    // The vault's copy of the display defaults, from what is stored now:
    // called after each store of them.
    void mirrorDisplayDefaults();
    void writeMapping(const PrefixMapping &mapping);
    void writeCallouts(const CalloutStore &store);
    void readCallouts();
    void settingChanged(const QString &key);
    void preferenceChanged();
    std::optional<QStringList> noteOrder() const;
    bool hasNotePreference() const;

    std::optional<CalloutDefinition> openDefinition() const;
    void loadOpenEdit();
    void saveOpenEdit();
    void applyOpenPrefix();
    void validateDraftPrefix();
    // One edit of the callout editor, on the draft or on the open row (then
    // stored); each function answers whether the value changed. False when
    // no editor is open.
    bool editCallout(const std::function<bool(CalloutDefinition &)> &draftEdit,
                     const std::function<bool(CalloutEdit &)> &openEdit);

    Settings &m_settings;
    QPointer<RenderedViewModel> m_renderedVM;
    QList<ContentEntry> m_orderedEntries;
    CalloutStore m_calloutStore;
    bool m_calloutsReadable = true;
    std::optional<QString> m_expandedCalloutId;
    std::optional<CalloutDefinition> m_draft;
    std::optional<CalloutDefinition> m_pendingDraft;
    QString m_draftPrefix;
    bool m_draftPrefixError = false;
    CalloutEdit m_openEdit;
    QHash<QString, PrefixField> m_fields;
    bool m_loadingFields = false;
    bool m_loggedUnreadable = false;
    PrefixMapping m_lastMapping;
    std::optional<QStringList> m_lastNoteOrder;
    QTimer m_draftTimer;
};

} // namespace tessaly
