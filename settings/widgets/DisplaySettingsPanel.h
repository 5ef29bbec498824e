/*
 * Declares the widget that owns one MarkupSettingsModel and the rows and switches that stand for
 * its contents. Rows are kept in hashes under the string key of their entry, so one can be found
 * by key without searching the layouts, but the hashes hold no display order. The public getters
 * hand out the panel's own widgets and model rather than copies, so what a caller does to them
 * happens in the panel itself.
 */
#pragma once

#include "settings/MarkupSettingsModel.h"
#include "themes/Theme.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

class CalloutDraftRow;
class CalloutSettingsRow;
class ContentTypeRow;
class EditorOnlyRow;
class RenderedViewModel;
class Settings;
class SettingsResetButton;
class SettingsSection;
class SettingsToggle;
class ThemeManager;

// The Markup tab: content types, editor-only prefixes, callouts, the
// syntax switches and the reset, over one MarkupSettingsModel. Rows stay
// the same widgets while their key stays in the list, so a field keeps its
// focus and caret while the model changes around it.
class DisplaySettingsPanel : public QWidget {
    Q_OBJECT
public:
    DisplaySettingsPanel(Settings &settings, RenderedViewModel *renderedVM, ThemeManager &themes,
                         QWidget *parent = nullptr);
    ~DisplaySettingsPanel() override;

    // The panel's own model by reference: it is valid only while the panel lives.
    MarkupSettingsModel &model() { return m_model; }

    // Null when no row has this key, since QHash::value returns a default-made pointer and inserts
    // nothing.
    ContentTypeRow *contentRow(const QString &key) const { return m_contentRows.value(key); }
    // A separate method because walking m_contentRows would give the rows in the hash's arbitrary
    // order.
    QList<ContentTypeRow *> contentRowsInOrder() const;
    EditorOnlyRow *editorOnlyRow(const QString &key) const { return m_editorOnlyRows.value(key); }
    CalloutSettingsRow *calloutRow(const QString &id) const { return m_calloutRows.value(id); }
    CalloutDraftRow *draftRow() const { return m_draftRow; }
    QPushButton *newCalloutButton() const { return m_newCallout; }
    QPushButton *restoreButton() const { return m_restore; }
    QLabel *unreadableLabel() const { return m_unreadable; }
    SettingsToggle *blocksToggle() const { return m_blocks; }
    SettingsToggle *inlineToggle() const { return m_inline; }
    SettingsToggle *typographyToggle() const { return m_typography; }
    SettingsResetButton *resetButton() const { return m_reset; }

protected:
    // Qt calls this just for objects on which the panel was installed as event filter; returning
    // true keeps the event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContentSection();
    QWidget *buildEditorOnlySection();
    QWidget *buildCalloutSection();
    QWidget *buildSyntaxSection();
    QWidget *legend();
    void refresh();
    void refreshOnce();
    void refreshContentRows();
    void refreshCalloutRows();
    void applyTheme();
    void startDrag(ContentTypeRow *row);

    // Held by value, so it is destroyed before the QWidget base deletes the panel's child widgets.
    // A child's destructor must therefore not use the model.
    MarkupSettingsModel m_model;
    // Kept by reference: the manager passed to the constructor must outlive the panel.
    ThemeManager &m_themes;
    Theme m_theme;
    QList<SettingsSection *> m_sections;
    QWidget *m_contentList = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QHash<QString, ContentTypeRow *> m_contentRows;
    QHash<QString, EditorOnlyRow *> m_editorOnlyRows;
    QVBoxLayout *m_calloutLayout = nullptr;
    QHash<QString, CalloutSettingsRow *> m_calloutRows;
    CalloutDraftRow *m_draftRow = nullptr;
    QLabel *m_unreadable = nullptr;
    QPushButton *m_newCallout = nullptr;
    QPushButton *m_restore = nullptr;
    SettingsToggle *m_blocks = nullptr;
    SettingsToggle *m_inline = nullptr;
    SettingsToggle *m_typography = nullptr;
    SettingsResetButton *m_reset = nullptr;
    QList<QLabel *> m_legendLabels;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

} // namespace tessaly
