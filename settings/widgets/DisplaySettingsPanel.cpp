/*
 * Shows the markup settings in four sections fed by one MarkupSettingsModel and keeps their rows
 * in step with it. Widgets change the model, and its changed signal leads to refresh(), which
 * repeats refreshOnce() until a pass brings no further change. Content and callout rows are kept
 * in maps by id, so a row whose id remains is reused rather than rebuilt. A theme change goes
 * through applyTheme(), which also ends in refresh(). Reordering starts in startDrag(), carries
 * the row's index as drag data and ends in eventFilter(), which asks the model for the move.
 */
#include "DisplaySettingsPanel.h"

#include "CalloutDraftRow.h"
#include "CalloutSettingsRow.h"
#include "ContentTypeRow.h"
#include "EditorOnlyRow.h"
#include "SettingsResetButton.h"
#include "SettingsSection.h"
#include "SettingsToggle.h"

#include "chrome/FlowLayout.h"
#include "chrome/PointingHandCursor.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"
#include "themes/ThemeManager.h"

#include "TessalyCore/SystemColors.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {
namespace {

// Marks drags of uplifted rows, so that drags of other things are not accepted. The data is the
// row's index within the uplifted group, as decimal text.
const char dragMime[] = "application/x-tessaly-uplifted-row";

QPushButton *linkButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setFlat(true);
    button->setFont(TextStyles::font(TextStyles::TextStyle::subheadline));
    button->setAccessibleName(text);
    PointingHandCursor::apply(button);
    return button;
}

} // namespace

DisplaySettingsPanel::DisplaySettingsPanel(Settings &settings, RenderedViewModel *renderedVM, ThemeManager &themes,
                                           QWidget *parent)
    : QWidget(parent)
    , m_model(settings, renderedVM)
    , m_themes(themes)
    , m_theme(themes.currentTheme())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(16);
    layout->addWidget(buildContentSection());
    layout->addWidget(buildEditorOnlySection());
    layout->addWidget(buildCalloutSection());
    layout->addWidget(buildSyntaxSection());
    layout->addSpacing(4);
    m_reset = new SettingsResetButton(QStringLiteral("Reset to Defaults"), m_theme);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_model.resetToDefaults(); });
    layout->addWidget(m_reset, 0, Qt::AlignLeft);

    connect(&m_model, &MarkupSettingsModel::changed, this, &DisplaySettingsPanel::refresh);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] {
        m_theme = m_themes.currentTheme();
        applyTheme();
    });
    // Must follow the build functions, as it uses their widgets without checking them. It ends in
    // refresh(), which makes the first rows.
    applyTheme();
}

DisplaySettingsPanel::~DisplaySettingsPanel()
{
    // The rows first: a focused field that goes tells the model, which must
    // still be there.
    m_model.disconnect(this);
    // Left to ~QWidget, the rows would be deleted only after the member m_model is destroyed. The
    // disconnect above keeps a change reported by a vanishing field from running refresh() among
    // half-deleted rows.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QWidget *DisplaySettingsPanel::buildContentSection()
{
    m_contentList = new QWidget;
    m_contentLayout = new QVBoxLayout(m_contentList);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // The list can be taller than its rows; top alignment keeps row i at y = i * 36, as the drop
    // calculation in eventFilter() expects.
    m_contentLayout->setAlignment(Qt::AlignTop);
    m_contentList->setAcceptDrops(true);
    // The drop target is the list, not this panel, so the filter is needed to handle its drag
    // events here. Their positions are measured from the list's top.
    m_contentList->installEventFilter(this);
    auto *section = new SettingsSection(QStringLiteral("Content Types"), m_contentList, legend(), m_theme);
    m_sections.push_back(section);
    return section;
}

QWidget *DisplaySettingsPanel::legend()
{
    // One entry per symbol and what it means, the entries wrapping onto
    // more lines where the panel is narrow (an entry stays whole).
    auto *box = new QWidget;
    auto *flow = new FlowLayout(4, 2, box);
    using Symbol = std::pair<QString, std::optional<SystemColors::Name>>;
    // Adds one group: its symbols with "/" between them, then the text. The entry with two symbols
    // thus reads checkmark / xmark, then "enable/disable". The labels get only the symbol's name
    // as a property; applyTheme() draws the picture, and draws it again at each theme change.
    const auto entry = [this, flow](const QList<Symbol> &symbols, const QString &text) {
        auto *group = new QWidget;
        auto *row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            if (i > 0)
                row->addWidget(new QLabel(QStringLiteral("/")));
            auto *label = new QLabel;
            label->setProperty("symbol", symbols.at(i).first);
            if (symbols.at(i).second)
                label->setProperty("systemColor", int(*symbols.at(i).second));
            m_legendLabels.push_back(label);
            row->addWidget(label);
        }
        row->addWidget(new QLabel(text));
        flow->addWidget(group);
    };
    const QString dot = QStringLiteral(" \u00b7");
    entry({{QStringLiteral("bird"), std::nullopt}}, QStringLiteral("popover") + dot);
    entry({{QStringLiteral("eye"), std::nullopt}}, QStringLiteral("visibility") + dot);
    entry({{QStringLiteral("arrow.up.to.line"), std::nullopt}}, QStringLiteral("uplift") + dot);
    entry({{QStringLiteral("checkmark"), SystemColors::green}, {QStringLiteral("xmark"), SystemColors::red}},
          QStringLiteral("enable/disable") + dot);
    entry({{QStringLiteral("line.3.horizontal"), std::nullopt}}, QStringLiteral("reorder"));
    return box;
}

QWidget *DisplaySettingsPanel::buildEditorOnlySection()
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    int row = 0;
    // These rows are made once and then only refreshed, so their order in the grid is fixed here.
    for (const ItemType type : MarkupSettingsModel::editorOnlyTypes())
        m_editorOnlyRows.insert(type.rawValue(), new EditorOnlyRow(m_model, type, *grid, row++, this));
    grid->setColumnStretch(4, 1);
    auto *section = new SettingsSection(QStringLiteral("Editor-Only Prefixes"), box, nullptr, m_theme);
    m_sections.push_back(section);
    return section;
}

QWidget *DisplaySettingsPanel::buildCalloutSection()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_unreadable = new QLabel(MarkupSettingsModel::unreadableCalloutsText);
    m_unreadable->setWordWrap(true);
    m_unreadable->setFont(TextStyles::font(TextStyles::TextStyle::subheadline));
    layout->addWidget(m_unreadable);
    // The rows get a widget and a layout of their own, so that refreshCalloutRows() can empty and
    // refill it without touching the text above or the buttons below.
    auto *rows = new QWidget;
    m_calloutLayout = new QVBoxLayout(rows);
    m_calloutLayout->setContentsMargins(0, 0, 0, 0);
    m_calloutLayout->setSpacing(0);
    layout->addWidget(rows);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(8);
    m_newCallout = linkButton(QStringLiteral("New Callout"));
    m_restore = linkButton(QStringLiteral("Restore Built-ins"));
    buttons->addWidget(m_newCallout);
    buttons->addStretch();
    buttons->addWidget(m_restore);
    layout->addLayout(buttons);
    connect(m_newCallout, &QPushButton::clicked, this, [this] { m_model.startNewCallout(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { m_model.restoreBuiltIns(); });
    auto *section = new SettingsSection(QStringLiteral("Callouts"), box, nullptr, m_theme);
    m_sections.push_back(section);
    return section;
}

QWidget *DisplaySettingsPanel::buildSyntaxSection()
{
    auto *box = new QWidget;
    auto *layout = SettingsSection::contentColumn(box);
    m_blocks = new SettingsToggle(QStringLiteral("Multi-Line Blocks"), std::nullopt, m_theme);
    m_inline = new SettingsToggle(QStringLiteral("Inline Formatting"), std::nullopt, m_theme);
    m_typography = new SettingsToggle(QStringLiteral("Smart Typography"),
                                      QStringLiteral("Polish punctuation and symbols in render"), m_theme);
    for (SettingsToggle *toggle : {m_blocks, m_inline, m_typography})
        layout->addWidget(toggle);
    connect(m_blocks, &SettingsToggle::toggled, this, [this](bool on) { m_model.setMultiLineBlocksEnabled(on); });
    connect(m_inline, &SettingsToggle::toggled, this, [this](bool on) { m_model.setInlineFormattingEnabled(on); });
    connect(m_typography, &SettingsToggle::toggled, this, [this](bool on) { m_model.setSmartTypography(on); });
    auto *section = new SettingsSection(QStringLiteral("Syntax Features"), box, nullptr, m_theme);
    m_sections.push_back(section);
    return section;
}

// Reads the order from the layout, since m_contentRows is a hash and keeps none.
QList<ContentTypeRow *> DisplaySettingsPanel::contentRowsInOrder() const
{
    QList<ContentTypeRow *> rows;
    for (int i = 0; i < m_contentLayout->count(); ++i) {
        if (auto *row = qobject_cast<ContentTypeRow *>(m_contentLayout->itemAt(i)->widget()))
            rows.push_back(row);
    }
    return rows;
}

void DisplaySettingsPanel::refreshContentRows()
{
    const auto entries = m_model.displayedEntries();
    // The first upliftedCount rows are made draggable below, which relies on displayedEntries()
    // beginning with the uplifted entries. With 2 uplifted out of 5, rows 0 and 1 can be dragged.
    const qsizetype upliftedCount = m_model.upliftedEntries().size();
    QHash<QString, ContentTypeRow *> kept;
    for (const auto &entry : entries) {
        // take() moves each row still needed out of the old map, so what is left there has no
        // entry any more. With old rows a, b, c and entries c, a, d, rows c and a are kept, d is
        // built and b goes. Reusing the widget lets a field being edited keep its focus and
        // cursor.
        ContentTypeRow *row = m_contentRows.take(entry.id());
        if (!row) {
            row = new ContentTypeRow(m_model, entry);
            connect(row, &ContentTypeRow::dragStarted, this, &DisplaySettingsPanel::startDrag);
        }
        kept.insert(entry.id(), row);
    }
    // A row may go while its own button's click is still running, and
    // hiding it moves the focus, which may refresh again.
    const QHash<QString, ContentTypeRow *> gone = std::exchange(m_contentRows, kept);
    for (ContentTypeRow *row : gone) {
        row->hide();
        row->deleteLater();
    }
    while (m_contentLayout->count() > 0)
        m_contentLayout->takeAt(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        ContentTypeRow *row = m_contentRows.value(entries.at(i).id());
        m_contentLayout->addWidget(row);
        // Comes after addWidget(), which gives a new row its parent; shown before that, it would
        // open as a window of its own.
        row->show();
        row->refresh(i < upliftedCount, m_theme);
    }
    // Counted from orderedEntries(), not from the entries displayed, so the height does not follow
    // the number of rows on show: 10 ordered entries hold 360 open.
    m_contentList->setMinimumHeight(int(ContentTypeRow::rowHeight * m_model.orderedEntries().size()));
}

void DisplaySettingsPanel::refreshCalloutRows()
{
    const bool readable = m_model.calloutsReadable();
    m_unreadable->setVisible(!readable);
    QHash<QString, CalloutSettingsRow *> kept;
    const auto &definitions = m_model.calloutStore().definitions;
    for (const CalloutDefinition &definition : definitions) {
        // Only the first definition of an id gets a row. For ids x, y, x, the second x would find
        // its row already moved to kept, build another and push the first out of the map, out of
        // reach of the clean-up below.
        if (kept.contains(definition.id()))
            continue;
        CalloutSettingsRow *row = m_calloutRows.take(definition.id());
        if (!row)
            row = new CalloutSettingsRow(m_model, definition.id(), m_theme);
        kept.insert(definition.id(), row);
    }
    const QHash<QString, CalloutSettingsRow *> gone = std::exchange(m_calloutRows, kept);
    for (CalloutSettingsRow *row : gone) {
        row->hide();
        row->deleteLater();
    }
    while (m_calloutLayout->count() > 0)
        m_calloutLayout->takeAt(0);
    // The same rule for placing: a repeated id leaves its row at the first position instead of
    // adding one widget twice.
    QSet<QString> placed;
    for (const CalloutDefinition &definition : definitions) {
        if (placed.contains(definition.id()))
            continue;
        placed.insert(definition.id());
        CalloutSettingsRow *row = m_calloutRows.value(definition.id());
        m_calloutLayout->addWidget(row);
        row->show();
        row->refresh(m_theme);
    }
    m_newCallout->setVisible(readable);
    // Must be up to date before the draft row is dropped below, where the focus goes to this
    // button only if it is enabled and not hidden.
    m_newCallout->setEnabled(m_model.newCalloutEnabled());
    if (m_model.draft() && !m_draftRow) {
        m_draftRow = new CalloutDraftRow(m_model, m_theme);
    } else if (!m_model.draft() && m_draftRow) {
        // The member is cleared before the focus moves and the row hides, so code run by either
        // finds no draft row.
        CalloutDraftRow *row = std::exchange(m_draftRow, nullptr);
        // Hiding the row with the focus in it ("Add", "Cancel", its fields)
        // would pass the focus along the tab chain, to whatever was made
        // last: after "Add", the new callout's prefix field, where the next
        // key would be stored as its prefix. "New Callout" takes it instead.
        if (row->isAncestorOf(window()->focusWidget())) {
            // A disabled or hidden button would not take the focus, so the panel itself is the
            // fallback.
            QWidget *next = m_newCallout->isEnabled() && !m_newCallout->isHidden() ? static_cast<QWidget *>(m_newCallout) : this;
            next->setFocus(Qt::OtherFocusReason);
        }
        row->hide();
        row->deleteLater();
    }
    if (m_draftRow) {
        // Emptying the layout took the draft row out as well; added last, it stands below the
        // callouts.
        m_calloutLayout->addWidget(m_draftRow);
        m_draftRow->refresh(m_theme);
    }
    m_restore->setVisible(m_model.restoreBuiltInsShown());
}

void DisplaySettingsPanel::refresh()
{
    // A refresh can move the focus, and a field that gains it tells the
    // model: that change is shown by one more pass, not a nested one.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        // Cleared before the pass, since a change during it raises the flag again; cleared
        // afterwards, that change would be lost. The loop ends only with a pass that reports no
        // change, so the steps of refreshOnce() must settle: one that changed the model every time
        // would keep it running forever.
        m_refreshAgain = false;
        refreshOnce();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void DisplaySettingsPanel::refreshOnce()
{
    refreshContentRows();
    for (EditorOnlyRow *row : std::as_const(m_editorOnlyRows))
        row->refresh(m_theme);
    refreshCalloutRows();
    m_blocks->setOn(m_model.multiLineBlocksEnabled());
    m_inline->setOn(m_model.inlineFormattingEnabled());
    m_typography->setOn(m_model.smartTypography());
}

void DisplaySettingsPanel::applyTheme()
{
    for (SettingsSection *section : std::as_const(m_sections))
        section->setTheme(m_theme);
    for (SettingsToggle *toggle : {m_blocks, m_inline, m_typography})
        toggle->setTheme(m_theme);
    m_reset->setTheme(m_theme);
    const QColor secondary = m_theme.color(Theme::secondary);
    for (QLabel *label : std::as_const(m_legendLabels)) {
        // Present only on the checkmark and xmark labels, which take a system colour; the other
        // symbols take the secondary one.
        const QVariant system = label->property("systemColor");
        const QColor color = system.isValid()
            ? TextStyles::toQColor(SystemColors::color(SystemColors::Name(system.toInt()), m_theme.isDark()))
            : TextStyles::hierarchicalSecondary(m_theme.isDark());
        label->setPixmap(QPixmap::fromImage(
            PreviewStyle::symbol(label->property("symbol").toString(), color, 10, devicePixelRatioF())));
    }
    for (QPushButton *button : {m_newCallout, m_restore}) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, secondary);
        // Must come second: the call above names no group and so sets the colour in all of them,
        // Disabled included.
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, TextStyles::withOpacity(secondary, 0.4));
        button->setPalette(palette);
    }
    // "New Callout" carries its symbol, dimmed with the text while a draft
    // exists.
    const qreal symbolSize = TextStyles::size(TextStyles::TextStyle::subheadline);
    QIcon plus;
    plus.addPixmap(QPixmap::fromImage(PreviewStyle::symbol(QStringLiteral("plus.circle"), secondary, symbolSize,
                                                           devicePixelRatioF())));
    // QIcon picks the picture by the button's state, so enabling or disabling it needs no new
    // drawing. Without one for Disabled, a greyed picture would be derived from the first.
    plus.addPixmap(QPixmap::fromImage(PreviewStyle::symbol(QStringLiteral("plus.circle"),
                                                           TextStyles::withOpacity(secondary, 0.4), symbolSize,
                                                           devicePixelRatioF())),
                   QIcon::Disabled);
    m_newCallout->setIcon(plus);
    m_newCallout->setIconSize(QSize(int(symbolSize), int(symbolSize)));
    QPalette unreadable = m_unreadable->palette();
    unreadable.setColor(QPalette::WindowText, TextStyles::toQColor(SystemColors::color(SystemColors::red, m_theme.isDark())));
    m_unreadable->setPalette(unreadable);
    // The rows are in none of the loops above: they get m_theme through refresh(), and without
    // this call would keep the old colours until the next change.
    refresh();
}

void DisplaySettingsPanel::startDrag(ContentTypeRow *row)
{
    const auto uplifted = m_model.upliftedEntries();
    // The index counts within the uplifted group, as the drop code expects. A row outside the
    // group gives -1 and starts no drag.
    const qsizetype from = uplifted.indexOf(row->entry());
    if (from < 0)
        return;
    auto *drag = new QDrag(row);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(dragMime), QByteArray::number(from));
    drag->setMimeData(mime);
    drag->setPixmap(row->grab());
    // Runs an event loop of its own until the drag ends, so the Drop branch of eventFilter() and
    // the refresh it causes can happen inside this call. Code placed after it must not assume that
    // the rows or their order are unchanged.
    drag->exec(Qt::MoveAction);
}

bool DisplaySettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_contentList)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Enter and move events both derive from QDropEvent, so one cast serves. The enter event
        // has to be accepted as well, or no drop would follow.
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->mimeData()->hasFormat(QLatin1String(dragMime))) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData()->hasFormat(QLatin1String(dragMime)))
            return false;
        const int from = drop->mimeData()->data(QLatin1String(dragMime)).toInt();
        // Gap 0 lies above the first uplifted row and gap count below the last. With 3 such rows
        // of 36, y = 50 gives 1.89 and so gap 1, y = 60 gives 2.17 and gap 2, and y = 200 gives
        // 6.06, which is clamped to 3.
        const int count = int(m_model.upliftedEntries().size());
        // The list-move destination: the gap nearest the drop point within
        // the uplifted group.
        const int to = std::clamp(int(drop->position().y() / ContentTypeRow::rowHeight + 0.5), 0, count);
        m_model.moveUpliftedEntries(from, to);
        drop->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tessaly

#include "moc_DisplaySettingsPanel.cpp"
