/*
 * Lays a markup editor out across a pane, with a banner over its top edge and a toolbar over its
 * bottom edge, and keeps both in step with the model and the settings. Model signals lead to
 * updateBanner and setting changes to settingChanged, while layoutOverlays places the three parts
 * by hand whenever the pane's size or the banner changes. The pin button only writes its setting;
 * the button's look and the window's flag follow from the change signal, so a write from elsewhere
 * takes the same path. The editor is borrowed: it is a child while the pane lives and is released
 * on destruction.
 */
#include "editor/widgets/EditorPaneView.h"

#include "chrome/HoverToolbar.h"
#include "chrome/PointingHandCursor.h"
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/TintedCard.h"
#include "chrome/ToolbarPill.h"
#include "chrome/WrappedTextLabel.h"
#include "editor/EditorViewModel.h"
#include "editor/UnlockButtonModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "editor/widgets/UnlockButton.h"
#include "platform/DesktopMotion.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QTimer>

namespace tessaly {
namespace {

// settingChanged compares these with the key it is given, so they must be spelled exactly as the
// other users of the settings spell them.
const QString pinnedKey = QStringLiteral("windowPinnedOnTop");
const QString disabledPrefixesKey = QStringLiteral("disabledPrefixes");

QToolButton *bannerButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    // A click on the banner leaves the keyboard focus where it was, normally in the text.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(text);
    PointingHandCursor::apply(button);
    return button;
}

} // namespace

EditorPaneView::EditorPaneView(EditorViewModel &model, Settings &settings, MarkupTextEditor &editor,
                               bool initialToolbarVisible, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_editor(&editor)
    , m_initialToolbarVisible(initialToolbarVisible)
{
    // As a child the editor is drawn inside the pane, but Qt would also delete it with the pane;
    // the destructor detaches it for that reason.
    editor.setParent(this);
    // Without tracking, the viewport gets move events only while a mouse button is held.
    editor.viewport()->setMouseTracking(true);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("fileChangedBanner"));
    // The banner lies over the editor: filled with the editor's background,
    // so that text scrolled under it does not run through its words.
    m_banner->setAutoFillBackground(true);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(24, 4, 24, 4);
    bannerRow->setSpacing(8);
    m_bannerText = new QLabel(QStringLiteral("File changed on disk"), m_banner);
    // Why Reload could not take the file, under the banner's line: whole,
    // the file's name with it, on as many lines as the pane's width needs
    // (the banner grows to hold them).
    m_bannerReason = new WrappedTextLabel(QString(), m_banner);
    // The reason can hold a file name, whose characters must not be read as markup.
    m_bannerReason->setTextFormat(Qt::PlainText);
    // Ignored lets a long reason wrap instead of widening the banner, and the height-for-width
    // flag lets the layout ask how tall the wrapped text gets.
    QSizePolicy reasonPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    reasonPolicy.setHeightForWidth(true);
    m_bannerReason->setSizePolicy(reasonPolicy);
    m_bannerReason->hide();
    auto *bannerTexts = new QVBoxLayout;
    bannerTexts->setContentsMargins(0, 0, 0, 0);
    bannerTexts->setSpacing(2);
    bannerTexts->addWidget(m_bannerText);
    bannerTexts->addWidget(m_bannerReason);
    m_reload = bannerButton(QStringLiteral("Reload"), m_banner);
    QFont bold = m_reload->font();
    bold.setBold(true);
    m_reload->setFont(bold);
    m_dismiss = bannerButton(QStringLiteral("Dismiss"), m_banner);
    bannerRow->addLayout(bannerTexts, 1);
    bannerRow->addWidget(m_reload);
    bannerRow->addWidget(m_dismiss);
    connect(m_reload, &QToolButton::clicked, &m_model, &EditorViewModel::reloadFromVault);
    connect(m_dismiss, &QToolButton::clicked, &m_model, &EditorViewModel::dismissExternalChange);
    // The buttons above only call the model. The banner changes when the model reports a new
    // state.
    connect(&m_model, &EditorViewModel::externallyModifiedChanged, this, &EditorPaneView::updateBanner);
    connect(&m_model, &EditorViewModel::reloadProblemChanged, this, &EditorPaneView::updateBanner);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("editorToolbar"));
    auto *toolbarBox = new QHBoxLayout(m_toolbar);
    toolbarBox->setContentsMargins(12, 0, 12, 8);
    m_pill = new ToolbarPill(m_toolbar);
    toolbarBox->addWidget(m_pill);
    QHBoxLayout *row = m_pill->row();
    row->setSpacing(0);
    // Groups after the first are preceded by a stretch, so positions 0, 1 and 2 give box, stretch,
    // box, stretch, box: the outer groups sit at the ends and the free space is split evenly
    // around the centre one.
    auto group = [row](int position) {
        auto *box = new QHBoxLayout;
        box->setSpacing(6);
        if (position > 0)
            row->addStretch(1);
        row->addLayout(box);
        return box;
    };
    QHBoxLayout *left = group(0);
    left->addWidget(addCard(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                            &EditorPaneView::showSettingsRequested));
    left->addWidget(addCard(QStringLiteral("list.bullet"), QStringLiteral("Browse Notes"),
                            &EditorPaneView::browseNotesRequested));
    QHBoxLayout *centre = group(1);
    centre->addWidget(addCard(QStringLiteral("pencil.line"), QStringLiteral("New Note"),
                              &EditorPaneView::createNoteRequested));
    m_unlockModel = new UnlockButtonModel(m_settings, this);
    m_unlock = new UnlockButton(*m_unlockModel, m_pill);
    PointingHandCursor::apply(m_unlock);
    centre->addWidget(m_unlock);
    // Made without help text or a request signal: updateToolbarButtons names it after the current
    // state, and its click is connected below.
    m_pin = addCard(QStringLiteral("pin.fill"), QString(), nullptr);
    m_pin->setCheckable(true);
    // Negates the stored value, not the card's checked state, because the setting decides whether
    // the window is pinned.
    connect(m_pin, &TintedCard::clicked, this,
            [this] { m_settings.setBool(pinnedKey, !m_settings.boolValue(pinnedKey, false)); });
    centre->addWidget(m_pin);
    QHBoxLayout *right = group(2);
    m_cheatSheet = addCard(QStringLiteral("questionmark.circle"), QStringLiteral("Cheat Sheet"),
                           &EditorPaneView::toggleCheatSheetRequested);
    right->addWidget(m_cheatSheet);
    m_renderedToggle = addCard(QStringLiteral("sidebar.right"), QString(), &EditorPaneView::toggleRenderedPaneRequested);
    right->addWidget(m_renderedToggle);

    m_hover = new HoverToolbar(*this, *m_toolbar);
    // A callback, so that a motion source given later by setDesktopMotion counts too.
    m_hover->setReduceMotion([this] { return reduceMotion(); });
    connect(m_hover, &HoverToolbar::aboutToShow, this, &EditorPaneView::layoutOverlays);
    connect(m_hover, &HoverToolbar::shownChanged, this, &EditorPaneView::toolbarShownChanged);

    connect(&m_settings, &Settings::changed, this, &EditorPaneView::settingChanged);

    // These come last because they use the banner, toolbar and card pointers, which have no value
    // until the code above has set them.
    setTheme(Theme::named(QString()));
    updateBanner();
    updateToolbarButtons();
}

EditorPaneView::~EditorPaneView()
{
    // Must happen before the QWidget destructor deletes the children. The guarded pointer is null
    // if the editor went first.
    if (m_editor)
        m_editor->setParent(nullptr);
}

TintedCard *EditorPaneView::addCard(const QString &symbolName, const QString &help,
                                    void (EditorPaneView::*requested)())
{
    // The card is a child of the pill, so m_pill must exist before the first call. With a null
    // `requested` the caller connects the click itself.
    TintedCard *card = TintedCard::toolbarButton(symbolName, help, m_pill);
    if (requested)
        connect(card, &TintedCard::clicked, this, requested);
    return card;
}

void EditorPaneView::showToolbarInitially() { m_hover->showInitially(); }
bool EditorPaneView::isToolbarShown() const { return m_hover->isShown(); }
bool EditorPaneView::isInHoverZone() const { return m_hover->isInHoverZone(); }
bool EditorPaneView::isToolbarHovered() const { return m_hover->isToolbarHovered(); }
void EditorPaneView::setHoverDelay(std::chrono::milliseconds delay) { m_hover->setHoverDelay(delay); }

void EditorPaneView::setInitialToolbarDuration(std::chrono::milliseconds duration)
{
    m_hover->setInitialDuration(duration);
}

void EditorPaneView::setTheme(const Theme &theme)
{
    m_theme = theme;
    m_pill->setTheme(theme);
    // The text scrolls with the thin scroller, in the theme's knob colour.
    if (m_editor)
        ScrollViewConfigurator::install(m_editor, theme.color(Theme::scrollbarKnob));
    const QColor secondary = theme.color(Theme::secondary);
    QColor faded = secondary;
    // Scales the theme's own opacity instead of replacing it: 0.8 becomes 0.56.
    faded.setAlphaF(secondary.alphaF() * 0.7);
    const auto colour = [](QWidget *widget, const QColor &color) {
        QPalette palette = widget->palette();
        // Both roles are set because labels draw with WindowText and tool buttons with ButtonText.
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    };
    colour(m_bannerText, secondary);
    colour(m_bannerReason, secondary);
    colour(m_reload, secondary);
    colour(m_dismiss, faded);
    // The cards pick their light or dark foreground from the window colour.
    QPalette palette = m_toolbar->palette();
    palette.setColor(QPalette::Window, theme.color(Theme::editorBackground));
    m_toolbar->setPalette(palette);
    QPalette bannerPalette = m_banner->palette();
    bannerPalette.setColor(QPalette::Window, theme.color(Theme::editorBackground));
    m_banner->setPalette(bannerPalette);
    // Starts from the pane's font on each call, not from the widgets' own, so repeated theme
    // changes do not shrink the text further: 10 points give 8.5 every time.
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    for (QWidget *widget : {static_cast<QWidget *>(m_bannerText), static_cast<QWidget *>(m_bannerReason),
                            static_cast<QWidget *>(m_dismiss)})
        widget->setFont(caption);
    caption.setBold(true);
    m_reload->setFont(caption);
}

void EditorPaneView::setDesktopMotion(const DesktopMotion *motion)
{
    // Drops the previous source first, so that its later changes no longer reach this pane.
    if (m_motion)
        disconnect(m_motion, nullptr, this, nullptr);
    m_motion = motion;
    if (motion)
        connect(motion, &DesktopMotion::reduceMotionChanged, this, &EditorPaneView::followMotion);
    followMotion();
}

void EditorPaneView::followMotion()
{
    m_unlockModel->setReduceMotion(reduceMotion());
}

bool EditorPaneView::reduceMotion() const
{
    // A source that has been destroyed reads as null here and counts as none.
    return m_motion && m_motion->reduceMotion();
}

void EditorPaneView::setShowRenderedPane(bool shown)
{
    // Only records the state and refreshes the button. A click raises the request signal and
    // leaves the active look as it is until this is called.
    m_showRenderedPane = shown;
    updateToolbarButtons();
}

void EditorPaneView::setShowingCheatSheet(bool shown)
{
    m_showingCheatSheet = shown;
    updateToolbarButtons();
}

void EditorPaneView::updateBanner()
{
    m_bannerShown = m_model.externallyModified();
    const QString &problem = m_model.reloadProblem();
    const QString reason = problem.isEmpty() ? QString() : tr("Not reloaded: %1").arg(problem);
    // Text and visibility are set before layoutOverlays runs, since it measures the banner from
    // them.
    m_bannerReason->setText(reason);
    m_bannerReason->setVisible(!problem.isEmpty());
    m_banner->setVisible(m_bannerShown);
    layoutOverlays();
}

void EditorPaneView::updateToolbarButtons()
{
    const bool pinned = m_settings.boolValue(pinnedKey, false);
    const QString pinHelp = pinned ? QStringLiteral("Unpin Window") : QStringLiteral("Pin on Top");
    m_pin->setToolTip(pinHelp);
    m_pin->setAccessibleName(pinHelp);
    m_pin->setActive(pinned);
    // A click flips a checkable card by itself; this brings it back to what the setting says.
    m_pin->setChecked(pinned);
    m_cheatSheet->setActive(m_showingCheatSheet);
    const QString renderedHelp =
        m_showRenderedPane ? QStringLiteral("Hide Rendered Pane") : QStringLiteral("Show Rendered Pane");
    m_renderedToggle->setToolTip(renderedHelp);
    m_renderedToggle->setAccessibleName(renderedHelp);
    m_renderedToggle->setActive(m_showRenderedPane);
}

void EditorPaneView::layoutOverlays()
{
    // As tall as its lines at the pane's width: the reason may wrap.
    QLayout *bannerLayout = m_banner->layout();
    // totalHeightForWidth includes the layout's margins, which the banner's geometry must cover as
    // well.
    const int bannerHeight = bannerLayout->hasHeightForWidth() ? bannerLayout->totalHeightForWidth(width())
                                                               : m_banner->sizeHint().height();
    m_banner->setGeometry(0, 0, width(), bannerHeight);
    // The room above the note's title holds the banner with its reason on
    // one line; each further line of the reason moves the text down by as
    // much, so that the banner never lies over the title.
    int below = 0;
    // Asks for the reason's own state, which also holds before the pane itself is on screen.
    if (m_bannerShown && m_bannerReason->isVisibleTo(m_banner)) {
        // Applies the new banner width to the labels now; otherwise the height read below could
        // still be that of the old width.
        bannerLayout->activate();
        // At this width nothing needs to wrap, which gives the height of one line. With lines of
        // 16 pixels, a reason on three lines is 48 high, so `below` is 32 and the editor starts 32
        // pixels lower and is 32 shorter.
        const int oneLine = m_bannerReason->heightForWidth(QWIDGETSIZE_MAX);
        below = qMax(0, m_bannerReason->height() - oneLine);
    }
    if (m_editor)
        m_editor->setGeometry(0, below, width(), height() - below);
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, height() - toolbarHeight, width(), toolbarHeight);
    // Raised on each pass so that the editor cannot cover them; the toolbar comes last and wins
    // where the two overlap in a very low pane.
    m_banner->raise();
    m_toolbar->raise();
}

void EditorPaneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutOverlays();
}

void EditorPaneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutOverlays();
    // Put off until the event loop runs again, because applyPin hides and reshows the window,
    // which should not happen inside its own show event. That second show queues applyPin once
    // more, but the flag then matches and it returns, so there is no loop.
    if (m_settings.boolValue(pinnedKey, false))
        QTimer::singleShot(0, this, &EditorPaneView::applyPin);
    // The exchange clears the wish, so only the first show brings up the toolbar, not the one
    // applyPin causes.
    if (std::exchange(m_initialToolbarVisible, false))
        m_hover->showInitially();
}

void EditorPaneView::applyPin()
{
    // Each pane pins its own window; Qt needs the window shown again for a
    // change of its flags to take effect.
    QWidget *top = window();
    const bool pinned = m_settings.boolValue(pinnedKey, false);
    // Stops here when nothing would change, since setting the flag hides the window for a moment.
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == pinned)
        return;
    // Read before the flag changes, as that hides the window. One that was already hidden stays
    // hidden.
    const bool visible = top->isVisible();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, pinned);
    if (visible)
        top->show();
}

void EditorPaneView::settingChanged(const QString &key)
{
    // Runs for a write by this pane's pin as well as by anyone else; keys other than these two are
    // ignored.
    if (key == pinnedKey) {
        updateToolbarButtons();
        applyPin();
    } else if (key == disabledPrefixesKey) {
        m_model.scheduleSync();
    }
}

} // namespace tessaly

#include "moc_EditorPaneView.cpp"
