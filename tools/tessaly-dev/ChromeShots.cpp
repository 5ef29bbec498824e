// Pictures of the window's pieces: the split pane with its two sides, and a
// gallery of the shared chrome (window buttons, toolbar pill and cards,
// capture tiles, thin scroller, copy flash and window flash).

#include "ShotView.h"

#include "chrome/CaptureTypeButton.h"
#include "chrome/CopyFlash.h"
#include "chrome/FlashOverlay.h"
#include "chrome/ScrollViewConfigurator.h"
#include "chrome/TintedCard.h"
#include "chrome/TitleBarOverlay.h"
#include "chrome/ToolbarPill.h"
#include "documents/PreviewDocumentView.h"
#include "platform/DesktopMotion.h"
#include "platform/PaletteApplicationAppearance.h"
#include "platform/Settings.h"
#include "shell/PaneToggle.h"
#include "shell/widgets/SplitPaneView.h"
#include "themes/TextStyles.h"
#include "themes/Theme.h"

#include "TessalyCore/BlockParser.h"
#include "TessalyCore/MarkupParser.h"
#include "TessalyCore/PrefixMapping.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace tessaly::dev {
namespace {

// Builds two sets of widgets without putting them on the screen and hands each to renderWidget for
// a picture. The split pane shows one sample note twice, as text in an editor and as parsed items
// in a preview, with the visible sides chosen through a scratch settings file. The gallery lays
// out the shared pieces in a grid, puts them into their hovered, active and flashing states, and
// waits for the fades before drawing. The order of those last steps decides what the picture
// shows.
const QString sampleTitle = QStringLiteral("Welcome to Tessaly");
// The lines start with different prefix characters, so that the preview has several item types to
// draw. They are read with the default mapping, not the user's, so the picture does not depend on
// stored prefixes.
const QString sampleNote = QStringLiteral(
    "# Welcome to Tessaly\n"
    "Every line is typed by its first character.\n"
    "+ Write a first note\n"
    "+ Try a task and complete it\n"
    "- first note\n"
    "! Important lines stand out\n"
    "? Questions too\n"
    "* A bullet\n"
    "= 2 + 3 * 4\n"
    "# Next steps\n"
    "\" A quotation to remember\n");

// Changing the palette is not enough for a plain child widget: without autoFillBackground it would
// let its parent show through. The palette is copied first so that its other colours stay.
void fillWith(QWidget &widget, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

// The editor comes back without a parent, and the caller must place it in a pane or layout that
// takes it over. The 11 sample lines are repeated to 66, enough to overflow the gallery's short
// editor and give the scroller something to scroll.
QPlainTextEdit *makeEditor(const Theme &theme)
{
    auto *editor = new QPlainTextEdit(sampleNote.repeated(6));
    editor->setFont(TextStyles::font(15));
    editor->setFrameShape(QFrame::NoFrame);
    QPalette palette = editor->palette();
    // A text edit paints its background from Base and its letters from Text, so fillWith, which
    // sets Window, would not do here.
    palette.setColor(QPalette::Base, theme.color(Theme::editorBackground));
    palette.setColor(QPalette::Text, theme.color(Theme::editorText));
    editor->setPalette(palette);
    editor->document()->setDocumentMargin(16);
    ScrollViewConfigurator::install(editor, theme.color(Theme::scrollbarKnob));
    return editor;
}

QImage drawSplitPane(Args &args)
{
    const Theme &theme = shotTheme(args);
    const QString panes = args.option(QStringLiteral("--panes")).value_or(QStringLiteral("both"));
    if (panes != QLatin1String("both") && panes != QLatin1String("text") && panes != QLatin1String("rendered"))
        throw UsageError(QStringLiteral("--panes must be both, text or rendered"));
    const QSize size = shotSize(args, {900, 560});

    // The pane choice is written to settings in a temporary folder, so the user's own stay as they
    // are. The folder is declared before the settings and is therefore removed after them.
    QTemporaryDir home;
    Settings settings(home.filePath(QStringLiteral("settings.json")));
    // The first value is the rendered side and the second the text side: "text" gives false and
    // true, "rendered" gives true and false, and "both" gives true twice. It is stored before the
    // split view is built on these settings.
    PaneToggle::store(settings, {panes != QLatin1String("text"), panes != QLatin1String("rendered")});

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new SplitPaneView(settings);
    split->setTheme(theme);
    layout->addWidget(split);

    const PrefixMapping &mapping = PrefixMapping::defaults();
    const QSet<ItemType> none;
    // The note goes through the same two steps in order: the parser turns the markup into items,
    // and the block parser processes those into what the preview takes.
    const QList<ProcessedItem> items =
        BlockParser().process(MarkupParser(mapping).parse(sampleNote, none, false), none, false);
    auto *preview = new PreviewDocumentView(sampleTitle, items);
    // The colour goes on the viewport, because in a scroll area that is the widget the content is
    // painted on.
    fillWith(*preview->viewport(), theme.color(Theme::renderedBackground));
    ScrollViewConfigurator::install(preview, theme.color(Theme::scrollbarKnob));
    split->setLeftPane(makeEditor(theme));
    split->setRenderedPane(preview);
    return renderWidget(window, size);
}

// Reduced motion: the window buttons show at once.
class StillMotion : public DesktopMotion {
public:
    bool reduceMotion() const override { return true; }
};

QIcon symbolIcon(int kind)
{
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined content, so it is cleared to transparent before anything is
    // drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    switch (kind) {
    case 0: // a list
        // Three strokes at heights 3, 7 and 11 are spaced evenly about the middle of the 14-pixel
        // square.
        for (int y : {3, 7, 11})
            painter.drawLine(QPointF(2, y), QPointF(12, y));
        break;
    case 1: // a plus
        painter.drawLine(QPointF(7, 2), QPointF(7, 12));
        painter.drawLine(QPointF(2, 7), QPointF(12, 7));
        break;
    default: // a magnifier
        painter.drawEllipse(QRectF(2, 2, 7, 7));
        painter.drawLine(QPointF(8.5, 8.5), QPointF(12, 12));
        break;
    }
    return QIcon(pixmap);
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(TextStyles::font(TextStyles::TextStyle::caption));
    return label;
}

// The piece on the editor's background, as it floats over the panes.
QWidget *onContent(const Theme &theme, QWidget *piece)
{
    // Adding the piece to the layout makes the surface its parent. The stretch after it takes up
    // the spare width, so the piece stays at the left instead of being pulled across the cell.
    auto *surface = new QWidget;
    fillWith(*surface, theme.color(Theme::editorBackground));
    auto *layout = new QHBoxLayout(surface);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(piece);
    layout->addStretch(1);
    return surface;
}

void hover(QWidget *widget)
{
    // The event is made by hand, so no real pointer is needed. sendEvent delivers it before
    // returning, which is why it can live on the stack.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(widget, &enter);
}

QImage drawChrome(Args &args)
{
    const Theme &theme = shotTheme(args);
    const QSize size = shotSize(args, {760, 520});
    // The overlays are given a pointer to this object, so it is declared before the window that
    // comes to own them and is destroyed after it.
    StillMotion still;

    QWidget window;
    fillWith(window, theme.color(Theme::windowBackground));
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);

    // Window buttons, shown, and shown under the pointer.
    auto *overlay = new TitleBarOverlay(&still);
    overlay->setTheme(theme);
    overlay->setVisibleAnimated(true);
    auto *hovered = new TitleBarOverlay(&still);
    hovered->setTheme(theme);
    hovered->setVisibleAnimated(true);
    // The event goes to the widget that holds the buttons, not to the close button itself.
    hover(hovered->button(TrafficLightButton::Symbol::close)->parentWidget());
    // Captions stand in the even rows and the pieces they name in the odd rows below, in two
    // columns.
    grid->addWidget(caption(QStringLiteral("Window buttons")), 0, 0);
    grid->addWidget(onContent(theme, overlay), 1, 0);
    grid->addWidget(caption(QStringLiteral("Window buttons, hovered")), 0, 1);
    grid->addWidget(onContent(theme, hovered), 1, 1);

    // A toolbar pill with an active, a hovered and an inactive card.
    auto *pill = new ToolbarPill;
    pill->setTheme(theme);
    QList<TintedCard *> cards;
    for (int i = 0; i < 3; ++i) {
        auto *card = new TintedCard(QSize(28, 24));
        // The loop index picks the drawing: card 0 gets the list, card 1 the plus and card 2 the
        // magnifier. Card 0 is then made active and card 1 is hovered once the window is shown,
        // which leaves card 2 as the plain one.
        card->setIcon(symbolIcon(i));
        card->setIconSize(QSize(14, 14));
        card->setAccessibleName(QStringLiteral("Card %1").arg(i + 1));
        pill->row()->addWidget(card);
        cards.append(card);
    }
    cards[0]->setActive(true);
    grid->addWidget(caption(QStringLiteral("Toolbar pill: active, hovered, inactive")), 2, 0);
    grid->addWidget(onContent(theme, pill), 3, 0);

    // Capture tiles, active and not.
    auto *tiles = new QWidget;
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(8);
    auto *activeTile = new CaptureTypeButton(theme.color(Theme::task));
    activeTile->setText(QStringLiteral("+  Task"));
    activeTile->setActive(true);
    auto *idleTile = new CaptureTypeButton(theme.color(Theme::highlight));
    idleTile->setText(QStringLiteral("!  Highlight"));
    tileRow->addWidget(activeTile);
    tileRow->addWidget(idleTile);
    grid->addWidget(caption(QStringLiteral("Capture tiles: active, inactive")), 2, 1);
    grid->addWidget(tiles, 3, 1);

    // A scroll area with the thin scroller, and a copied block.
    auto *editor = makeEditor(theme);
    // The fixed height is far less than the repeated note needs, so the editor has to scroll.
    editor->setFixedHeight(150);
    grid->addWidget(caption(QStringLiteral("Thin scroller")), 4, 0);
    grid->addWidget(editor, 5, 0);
    auto *copied = new QLabel(QStringLiteral("A section just copied\nwith its flash behind it"));
    copied->setContentsMargins(10, 8, 10, 8);
    auto *copyFlash = new CopyFlash(copied, theme.color(Theme::copyFlash));
    grid->addWidget(caption(QStringLiteral("Copy flash")), 4, 1);
    grid->addWidget(copied, 5, 1, Qt::AlignTop | Qt::AlignLeft);

    // A panel flashed as a window is, shown at full strength.
    auto *flashed = new QLabel(QStringLiteral("Window flash at full strength"));
    flashed->setAlignment(Qt::AlignCenter);
    flashed->setFixedHeight(90);
    grid->addWidget(caption(QStringLiteral("Window flash")), 6, 0, 1, 2);
    grid->addWidget(flashed, 7, 0, 1, 2);
    // Row 8 holds nothing and takes all the spare height, which keeps the pieces together at the
    // top when a greater height is asked for.
    grid->setRowStretch(8, 1);

    window.resize(size);
    // With this attribute show() makes the widgets visible to Qt and lays them out, but no window
    // appears on the desktop. It has to be set before show().
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    hover(cards[1]);
    copyFlash->setActive(true);
    // Let the hover and copy fades reach their ends.
    QTest::qWait(TintedCard::hoverFadeMs + 100);
    // The flash is started after the wait and drawn straight away, because it fades from full
    // strength. A wait or event processing between these two lines would show it weaker than its
    // label says.
    FlashOverlay::flash(flashed, theme.color(Theme::copyFlash));
    return renderWidget(window, size);
}

const ShotRegistrar chromeShots{
    {QStringLiteral("split-pane"),
     QStringLiteral("[--panes both|text|rendered] [--dark|--theme ID] [--width N] [--height N]"), drawSplitPane},
    {QStringLiteral("chrome"), QStringLiteral("[--dark|--theme ID] [--width N] [--height N]"), drawChrome},
};

} // namespace
} // namespace tessaly::dev
