// pane FILE [--width W] [--height H] [STEP ...]: a note in the rendered pane,
// driven step by step, one JSON line per step.
// shot rendered: that pane as a picture.

#include "RenderedPaneSession.h"
#include "ShotView.h"

#include "TessalyCore/JsonWriter.h"
#include "chrome/HoverToolbar.h"
#include "chrome/TintedCard.h"
#include "editor/EditorViewModel.h"
#include "items/widgets/BulletItemView.h"
#include "items/widgets/CalloutHeader.h"
#include "items/widgets/CalloutItemView.h"
#include "items/widgets/CodeBlockCard.h"
#include "items/widgets/CodeBlockView.h"
#include "items/widgets/ItemAccessibility.h"
#include "items/widgets/ItemGlyph.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/KeyedViewList.h"
#include "items/widgets/LinkifiedTextView.h"
#include "items/widgets/MathBlockView.h"
#include "items/widgets/MathItemView.h"
#include "items/widgets/MediaItemView.h"
#include "items/widgets/MediaPictureView.h"
#include "items/widgets/NamedBlockView.h"
#include "items/widgets/NumberedItemView.h"
#include "items/widgets/PlainTextItemView.h"
#include "items/widgets/RemoteMediaPlaceholder.h"
#include "items/widgets/StockBlockView.h"
#include "items/widgets/StockItemView.h"
#include "items/widgets/TableBlockView.h"
#include "items/widgets/TaskItemView.h"
#include "items/widgets/TimerItemView.h"
#include "items/widgets/VideoItemView.h"
#include "media/ImageDecoder.h"
#include "pane/CalloutBlockView.h"
#include "pane/CategoryGroupView.h"
#include "pane/RenderedPaneView.h"
#include "pane/SectionChevron.h"
#include "pane/SectionView.h"
#include "platform/ClipboardPasteboard.h"
#include "platform/Clock.h"
#include "platform/DesktopServices.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "shell/PaneToggle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace tessaly::dev {
namespace {

// One parsed step. The argument stays as typed for messages and for the text or label to look for;
// text and number hold what readSteps made of it.
struct Step {
    QString name;
    QString argument;
    QString text;    // set-text: the file's text
    // The line for cursor, the seconds for advance and wait, 0 for the other steps.
    double number = 0;
};

// Takes the remaining positional arguments in order: "cursor 3 dump" becomes a cursor step with
// number 3 and a dump step. The whole list is checked before runPane builds the pane, so a mistake
// in the last step stops the command before the first JSON line. A new step needs a branch here
// and one in PaneRunner::run.
QList<Step> readSteps(Args &args)
{
    QList<Step> steps;
    while (const std::optional<QString> name = args.optionalPositional()) {
        Step step{*name, {}, {}, 0};
        // Takes the next positional whatever it says, so "click dump" looks for the text dump and
        // does not start a dump step.
        const auto argument = [&](const char *what) {
            const std::optional<QString> value = args.optionalPositional();
            if (!value)
                throw UsageError(QStringLiteral("%1 needs %2").arg(*name, QLatin1String(what)));
            return *value;
        };
        // Takes no argument; the empty branch keeps dump from ending as an unknown step.
        if (*name == QLatin1String("dump")) {
        } else if (*name == QLatin1String("set-text")) {
            step.argument = argument("a file");
            // Read during parsing, so the step sets the text as the file stood at the start, even
            // when a wait comes first.
            step.text = readNoteFile(step.argument);
        } else if (*name == QLatin1String("cursor")) {
            step.argument = argument("a line");
            bool ok = false;
            step.number = step.argument.toInt(&ok);
            if (!ok || step.number < 0)
                throw UsageError(QStringLiteral("cursor: not a line number: ") + step.argument);
        } else if (*name == QLatin1String("advance")) {
            step.argument = argument("seconds");
            bool ok = false;
            step.number = step.argument.toDouble(&ok);
            if (!ok || !std::isfinite(step.number) || std::abs(step.number) > 1e9)
                throw UsageError(QStringLiteral("advance: not a number of seconds: ") + step.argument);
        } else if (*name == QLatin1String("wait")) {
            step.argument = argument("seconds");
            bool ok = false;
            step.number = step.argument.toDouble(&ok);
            // 600 seconds are 600000 ms, which fits the int that settle takes.
            if (!ok || !std::isfinite(step.number) || step.number < 0 || step.number > 600)
                throw UsageError(QStringLiteral("wait: not a number of seconds from 0 to 600: ") + step.argument);
        } else if (*name == QLatin1String("click") || *name == QLatin1String("ctrl-click")) {
            step.argument = argument("a text");
            // An empty text is found at index 0 of any string, so the click would land on the
            // first text in the list.
            if (step.argument.isEmpty())
                throw UsageError(*name + QStringLiteral(": the text is empty"));
        } else if (*name == QLatin1String("press")) {
            step.argument = argument("a label");
        } else {
            throw UsageError(QStringLiteral("unknown step: ") + *name);
        }
        steps.append(step);
    }
    return steps;
}

// A number that belongs to a widget for the life of the process.
qint64 widgetNumber(QObject *widget)
{
    // The number is kept as a dynamic property on the object itself. A view that survives a
    // rebuild therefore shows the same number in the next dump, while a newly made one gets the
    // next free number. Numbers start at 1 and follow the order in which the objects are first
    // dumped.
    static qint64 next = 1;
    const QVariant number = widget->property("tessalyDevNumber");
    if (number.isValid())
        return number.toLongLong();
    widget->setProperty("tessalyDevNumber", next);
    return next++;
}

// Drops the namespace: in tessaly::TaskItemView the last :: is at index 7, so the name starts at
// 9. A name without colons is returned whole.
QString className(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// One view as `dump` lists it, and what a click can aim at in it.
struct ShownView {
    // Sets what every entry has; the walker fills in the rest where a view offers it. The pointers
    // are borrowed from the pane, so a list of entries is for use at once, before the pane is
    // rebuilt.
    ShownView(QString kind, std::optional<QString> identity, int level, QWidget *shown)
        : view(std::move(kind))
        , id(std::move(identity))
        , depth(level)
        , widget(shown)
    {
    }

    QString view;
    std::optional<QString> id;
    int depth = 0;
    // Null in the entry that stands for an action, so code that uses the widget has to look at
    // action first.
    QWidget *widget = nullptr;
    std::optional<QString> text;
    std::optional<QString> header;
    LinkifiedTextView *linked = nullptr; // the text a click aims at
    LinkifiedTextView *label = nullptr;  // or a heading it aims at
    QWidget *labelTarget = nullptr;      // which takes the heading's clicks
    QAction *action = nullptr;
    // What some views add, as JSON values after the common fields.
    QList<std::pair<QString, QString>> fields;
};

QString jsonStrings(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &text : texts)
        quoted.append(JsonWriter::quoted(text));
    return QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Gives the bare word null for a missing text, since ShownView::fields holds finished JSON that
// viewJson adds unquoted.
QString jsonOptional(const std::optional<QString> &text)
{
    return text ? JsonWriter::quoted(*text) : QStringLiteral("null");
}

// The fields of the live item views: what each shows beyond its text.
void addLiveFields(ShownView &view, QWidget *widget)
{
    // The branches must match the types that PaneWalker::addItemView sends here; for another type
    // this adds nothing.
    if (auto *table = qobject_cast<TableBlockView *>(widget)) {
        QStringList rows;
        for (const QStringList &cells : table->shownCells())
            rows.append(jsonStrings(cells));
        // A table without a name keeps its header unset, whatever shownName() would give.
        view.header = table->name() ? std::optional<QString>(table->shownName()) : std::nullopt;
        view.fields.append({QStringLiteral("cells"), QLatin1Char('[') + rows.join(QLatin1Char(',')) + QLatin1Char(']')});
    } else if (auto *timer = qobject_cast<TimerItemView *>(widget)) {
        view.text = timer->shownText();
        QStringList dots;
        for (const ThemeRoles::Role role : timer->face().dots)
            dots.append(Theme::roleName(Theme::Role(role)));
        view.fields.append({QStringLiteral("dots"), jsonStrings(dots)});
    } else if (auto *math = qobject_cast<MathItemView *>(widget)) {
        view.text = math->shownText();
    } else if (auto *block = qobject_cast<MathBlockView *>(widget)) {
        if (block->header())
            view.header = block->header()->text();
        view.fields.append({QStringLiteral("rows"), jsonStrings(block->shownRows())});
    } else if (auto *code = qobject_cast<CodeBlockView *>(widget)) {
        const CodeBlockCard *card = code->card();
        if (card->name())
            view.header = card->headerName();
        view.text = card->code();
        // An empty language counts as none, so both cases print null.
        const std::optional<QString> language =
            card->language() && !card->language()->isEmpty() ? card->language() : std::nullopt;
        view.fields.append({QStringLiteral("language"), jsonOptional(language)});
        view.fields.append({QStringLiteral("colored"), card->isColored() ? QStringLiteral("true") : QStringLiteral("false")});
    }
}

// The pane's clock: the system's time at the start, standing still but for
// every `advance`, so that what a dump shows never depends on how long the
// steps before it took.
class AdvancedClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    // Rounds to whole milliseconds: 1.25 s adds 1250 ms, and 0.0016 s adds 2 ms.
    void advance(double seconds) { m_now = m_now.addMSecs(qint64(std::llround(seconds * 1000.0))); }

private:
    QDateTime m_now = Clock::system().now();
};

// Flattens the pane into a list in a fixed order: title, empty state if visible, sections,
// toolbar. Depth carries the nesting: a section is 0, its chevron and groups 1, the items of a
// group 2, and rows inside an item 3 or more. The runner makes a new walker for each dump, click
// and press, so that the list matches the pane of that moment.
class PaneWalker {
public:
    explicit PaneWalker(RenderedPaneView &pane) : m_pane(pane) {}

    QList<ShownView> views()
    {
        // Every view of the note, not only those near the viewport.
        m_pane.realiseAll();
        // The list is a member that the add functions append to, so it is emptied for a repeated
        // call. The caller gets a copy.
        m_views.clear();
        ShownView title{QStringLiteral("Title"), std::nullopt, 0, m_pane.titleView()};
        title.text = m_pane.titleView()->shownText().text;
        m_views.append(title);
        if (m_pane.emptyState()->isVisible()) {
            ShownView empty{QStringLiteral("EmptyState"), std::nullopt, 0, m_pane.emptyState()};
            QStringList texts;
            for (QLabel *label : m_pane.emptyState()->findChildren<QLabel *>())
                texts.append(label->text());
            empty.text = texts.join(QLatin1Char(' '));
            m_views.append(empty);
        }
        for (SectionView *section : m_pane.sectionViews())
            addSection(section);
        addToolbar();
        return m_views;
    }

private:
    void addSection(SectionView *section)
    {
        ShownView view{QStringLiteral("SectionView"), section->section().id(), 0, section};
        view.header = section->section().heading;
        // The heading's text and the widget that takes its clicks differ, so both are recorded for
        // PaneRunner::click. A section without a heading row has neither a click target nor a
        // chevron entry.
        if (section->headingRow()) {
            view.label = section->headingView();
            view.labelTarget = section->headingRow();
        }
        m_views.append(view);
        if (section->headingRow()) {
            ShownView chevron{QStringLiteral("SectionChevron"), std::nullopt, 1, section->chevron()};
            m_views.append(chevron);
        }
        // A collapsed section lists only itself and its chevron. A click on a text inside it
        // therefore ends as not shown until the section is opened.
        if (section->isCollapsed())
            return;
        for (CategoryGroupView *group : section->groupViews()) {
            m_views.append(ShownView{QStringLiteral("CategoryGroupView"), group->group().id(), 1, group});
            for (const QString &id : group->chunkIds())
                addItemView(group->chunkView(id), id, 2);
        }
    }

    // Tries the special views first, and each of those branches returns. Falling through would
    // treat a container as a plain text view and take the first text found inside it. Containers
    // call this again for their rows, one level deeper.
    void addItemView(QWidget *widget, const QString &id, int depth)
    {
        // A missing view is skipped, so callers can pass the result of a lookup unchecked.
        // isVisibleTo asks only whether the view is hidden within its parent and does not depend
        // on the ancestors being shown.
        if (!widget || !widget->isVisibleTo(widget->parentWidget()))
            return;
        ShownView view{className(widget), id, depth, widget};
        if (auto *card = qobject_cast<StockBlockView *>(widget)) {
            if (card->header())
                view.header = card->header()->text();
            m_views.append(view);
            // Stock rows are identified by their line number, unlike chunks, which keep the id
            // their group gives them.
            for (StockItemView *row : card->rowViews())
                addItemView(row, QString::number(row->item().lineNumber), depth + 1);
            return;
        }
        if (auto *stock = qobject_cast<StockItemView *>(widget)) {
            const StockRow &row = stock->row();
            view.text = row.texts().join(QLatin1Char(' '));
            // rising has three states: true, false, and null when the row holds no value for it.
            view.fields = {{QStringLiteral("form"), JsonWriter::quoted(StockRow::formName(row.form))},
                           {QStringLiteral("rising"), row.rising ? QString::fromLatin1(*row.rising ? "true" : "false")
                                                                 : QStringLiteral("null")}};
            m_views.append(view);
            return;
        }
        if (auto *media = qobject_cast<MediaItemView *>(widget)) {
            // A shown picture is what a press aims at: it carries the label.
            ShownView entry{view.view, view.id, depth, media->picture() ? static_cast<QWidget *>(media->picture()) : widget};
            entry.fields = {{QStringLiteral("shows"), JsonWriter::quoted(MediaItemView::showsName(media->shows()))},
                            {QStringLiteral("caption"), jsonOptional(media->caption())}};
            m_views.append(entry);
            // A video is listed below its media item with its own state: a player is reported
            // first, then a placeholder, and failure if there is neither. Its placeholder goes one
            // level deeper still, at depth + 2.
            if (VideoItemView *video = media->video()) {
                ShownView videoEntry{className(video), std::nullopt, depth + 1, video};
                const MediaItemView::Shows shows = video->player()        ? MediaItemView::Shows::player
                                                   : video->placeholder() ? MediaItemView::Shows::placeholder
                                                                          : MediaItemView::Shows::failure;
                videoEntry.fields = {{QStringLiteral("shows"), JsonWriter::quoted(MediaItemView::showsName(shows))},
                                     {QStringLiteral("caption"), jsonOptional(video->caption())}};
                m_views.append(videoEntry);
                addPlaceholder(video->placeholder(), depth + 2);
            }
            addPlaceholder(media->placeholder(), depth + 1);
            return;
        }
        if (auto *named = qobject_cast<NamedBlockView *>(widget)) {
            view.header = named->header()->text();
            view.fields.append({QStringLiteral("accent"), JsonWriter::quoted(Theme::roleName(Theme::Role(named->accentRole())))});
            m_views.append(view);
            const QStringList keys = named->rows().keys();
            for (const QString &key : keys)
                addItemView(named->rows().find(key), key, depth + 1);
            return;
        }
        // These types share one path, and addLiveFields must have a branch for each. A type
        // missing from this condition would be handled as plain text at the end of the function.
        if (qobject_cast<TableBlockView *>(widget) || qobject_cast<TimerItemView *>(widget) ||
            qobject_cast<MathItemView *>(widget) || qobject_cast<MathBlockView *>(widget) ||
            qobject_cast<CodeBlockView *>(widget)) {
            addLiveFields(view, widget);
            m_views.append(view);
            return;
        }
        if (auto *card = qobject_cast<CalloutBlockView *>(widget)) {
            view.header = card->header()->text();
            m_views.append(view);
            const QStringList keys = card->rows().keys();
            for (const QString &key : keys)
                addItemView(card->rows().find(key), key, depth + 1);
            return;
        }
        // The remaining views are text views themselves or contain one; the first found is what
        // click aims at. Without one the text is an empty string, not null.
        view.linked = qobject_cast<LinkifiedTextView *>(widget);
        if (!view.linked)
            view.linked = widget->findChild<LinkifiedTextView *>();
        QString text = view.linked ? view.linked->shownText().text : QString();
        // The number is put before the dumped text only: "2." and "Buy milk" give "2. Buy milk". A
        // click searches the linked text, so it finds "Buy" but not "2. Buy".
        if (auto *numbered = qobject_cast<NumberedItemView *>(widget))
            text = numbered->glyph()->numberText() + QLatin1Char(' ') + text;
        if (auto *callout = qobject_cast<CalloutItemView *>(widget)) {
            if (callout->header())
                view.header = callout->header()->text();
        }
        view.text = text;
        m_views.append(view);
    }

    void addPlaceholder(RemoteMediaPlaceholder *placeholder, int depth)
    {
        if (!placeholder)
            return;
        // Shows the address as its text but has no linked view, so click passes over it and press
        // can reach it by its label.
        ShownView view{className(placeholder), std::nullopt, depth, placeholder};
        view.text = placeholder->url();
        m_views.append(view);
    }

    void addToolbar()
    {
        // A button the pane does not have is left out rather than listed as null.
        const auto button = [this](QWidget *widget) {
            if (widget)
                m_views.append(ShownView{QStringLiteral("ToolbarButton"), std::nullopt, 0, widget});
        };
        button(m_pane.textPaneButton());
        button(m_pane.copyButton());
        // Copying the source is an action without a widget of its own, so the entry carries the
        // action; press triggers it directly.
        ShownView source{QStringLiteral("ToolbarButton"), std::nullopt, 0, nullptr};
        source.action = m_pane.copySourceAction();
        m_views.append(source);
        button(m_pane.exportButton());
    }

    RenderedPaneView &m_pane;
    QList<ShownView> m_views;
};

std::optional<QString> accessibleName(const ShownView &view)
{
    // Comes first because an action entry has no widget to ask. An empty widget name gives
    // nullopt, which equals no label in press.
    if (view.action)
        return view.action->text();
    return nonEmpty(view.widget->accessibleName());
}

// Writes the common keys in a fixed order for every view and the view's own fields last, so that
// dumps can be compared line by line.
QString viewJson(const ShownView &view)
{
    JsonWriter json;
    json.add(QStringLiteral("view"), view.view);
    json.add(QStringLiteral("id"), view.id);
    json.add(QStringLiteral("depth"), view.depth);
    json.add(QStringLiteral("widget"), widgetNumber(view.action ? static_cast<QObject *>(view.action) : view.widget));
    json.add(QStringLiteral("label"), accessibleName(view));
    json.add(QStringLiteral("value"), view.widget ? nonEmpty(ItemAccessibility::value(view.widget)) : std::nullopt);
    json.add(QStringLiteral("text"), view.text);
    json.add(QStringLiteral("header"), view.header);
    QStringList links;
    QStringList highlights;
    // Only linked texts report links and highlights; headings and other views print empty arrays.
    if (view.linked) {
        const QString &shown = view.linked->shownText().text;
        for (const TextLink &link : view.linked->shownLinks()) {
            // The link's text is cut from the shown text by its range: start 4 and length 4 in
            // "see docs now" give "docs".
            links.append(JsonWriter()
                             .add(QStringLiteral("text"), shown.mid(link.start, link.length))
                             .add(QStringLiteral("url"), link.url.toString(QUrl::FullyEncoded))
                             .toString());
        }
        for (const QString &hit : view.linked->highlightedTexts())
            highlights.append(JsonWriter::quoted(hit));
    }
    json.addRaw(QStringLiteral("links"), QLatin1Char('[') + links.join(QLatin1Char(',')) + QLatin1Char(']'));
    json.addRaw(QStringLiteral("highlights"), QLatin1Char('[') + highlights.join(QLatin1Char(',')) + QLatin1Char(']'));
    for (const auto &[key, value] : view.fields)
        json.addRaw(key, value);
    return json.toString();
}

// Handles events until the time is up. The body runs before the check, so settle(0) still makes
// one pass over the events already waiting.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

// Clicks a point of a widget as a user would: press, release, then lets the
// program answer for 0.1 s and for as long as the pictures the click asked
// for decode (a copied picture joins the clipboard when decoded).
void clickAt(QWidget *widget, QPoint point, Qt::KeyboardModifiers modifiers)
{
    QTest::mousePress(widget, Qt::LeftButton, modifiers, point);
    QTest::mouseRelease(widget, Qt::LeftButton, modifiers, point);
    settle(100);
    // Blocks this thread for up to 60 seconds while the pool decodes. What the pool posts back is
    // handled only by the event pass after it, so the order matters.
    ImageDecoder::pool()->waitForDone(60000);
    settle(0);
}

// Reports what the clipboard and the recorder hold now. It tells the effect of one click only
// because beforeClick emptied both.
void addClipboard(JsonWriter &json, const QList<QUrl> &opened)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    std::optional<QString> text;
    if (data && data->hasText())
        text = data->text();
    // HTML or RTF counts as rich; plain text alone does not.
    const bool rich = data && (data->hasHtml() || data->formats().contains(QStringLiteral("text/rtf")));
    const bool image = data && data->hasImage();
    json.add(QStringLiteral("clipboard"), text);
    json.add(QStringLiteral("rich"), rich);
    json.add(QStringLiteral("image"), image);
    QStringList quoted;
    for (const QUrl &url : opened)
        quoted.append(JsonWriter::quoted(url.toString(QUrl::FullyEncoded)));
    json.addRaw(QStringLiteral("opened"), QLatin1Char('[') + quoted.join(QLatin1Char(',')) + QLatin1Char(']'));
}

// Carries out one step at a time and answers with one JSON object. It holds references only, so
// session, desktop and clock must outlive it; runPane declares them before the runner.
class PaneRunner {
public:
    PaneRunner(RenderedPaneSession &session, RecordingDesktopServices &desktop, AdvancedClock &clock)
        : m_session(session)
        , m_pane(session.pane())
        , m_desktop(desktop)
        , m_clock(clock)
    {
    }

    // Failures of a step become an "error" key in its line and are not thrown, so the following
    // steps still run.
    QString run(const Step &step)
    {
        JsonWriter json;
        json.add(QStringLiteral("step"), step.name);
        if (step.name == QLatin1String("dump")) {
            dump(json);
        } else if (step.name == QLatin1String("set-text")) {
            m_session.editor().setText(step.text);
            // The generation is written after a timeout too, next to the error.
            if (!m_session.settleSync(5000))
                json.add(QStringLiteral("error"), QStringLiteral("no rebuild within 5 seconds"));
            json.add(QStringLiteral("generation"), m_session.rendered().rebuildGeneration());
        } else if (step.name == QLatin1String("cursor")) {
            m_session.editor().setCursorLine(int(step.number));
        } else if (step.name == QLatin1String("advance")) {
            m_clock.advance(step.number);
            // The pane's clock does not run by itself, so the views have to be told that it moved;
            // the event pass lets them react.
            m_pane.itemContext().notifyClockMoved();
            settle(0);
        } else if (step.name == QLatin1String("wait")) {
            // Real time passes here, 1500 ms for 1.5, while the pane's clock stands still.
            settle(int(std::lround(step.number * 1000)));
        } else if (step.name == QLatin1String("press")) {
            press(json, step.argument);
        } else {
            // readSteps lets no other names through, so what is left is click or ctrl-click.
            click(json, step.argument,
                  step.name == QLatin1String("ctrl-click") ? Qt::ControlModifier : Qt::NoModifier);
        }
        return json.toString();
    }

private:
    void dump(JsonWriter &json)
    {
        // The target keeps its type in JSON: null, a string, or otherwise an integer.
        const QVariant target = m_pane.lastScrollTarget();
        if (target.isNull())
            json.addNull(QStringLiteral("scrollTarget"));
        else if (target.typeId() == QMetaType::QString)
            json.add(QStringLiteral("scrollTarget"), target.toString());
        else
            json.add(QStringLiteral("scrollTarget"), target.toLongLong());
        // Read before the walker realises every view, so it is the position the earlier steps
        // left.
        json.add(QStringLiteral("scrollY"), m_pane.scrollArea()->verticalScrollBar()->value());
        QStringList views;
        for (const ShownView &view : PaneWalker(m_pane).views())
            views.append(viewJson(view));
        json.addRaw(QStringLiteral("views"), QLatin1Char('[') + views.join(QLatin1Char(',')) + QLatin1Char(']'));
    }

    // Empties the clipboard and the list of opened links, so that the answer holds only what this
    // step brings about.
    void beforeClick()
    {
        ClipboardPasteboard::general().clearContents();
        m_desktop.clear();
    }

    // Clicks the first character of the first match, in the order of the walk: "docs" in "see docs
    // now" is found at index 4, and the click goes to the centre of the d. The search is
    // case-sensitive and stays within one view. The list of views is a copy that lives for the
    // whole loop. Both paths return right after clicking, since the click may change the pane the
    // entries point into.
    void click(JsonWriter &json, const QString &text, Qt::KeyboardModifiers modifiers)
    {
        beforeClick();
        for (const ShownView &view : PaneWalker(m_pane).views()) {
            if (view.linked) {
                const qsizetype index = view.linked->shownText().text.indexOf(text);
                if (index < 0)
                    continue;
                // Scrolls first and lets the pane settle, then asks for the character's place, so
                // that the point fits the layout at the time of the click.
                m_pane.scrollArea()->ensureWidgetVisible(view.linked, 0, 0);
                settle(0);
                const std::optional<QPointF> centre = view.linked->characterCentre(int(index));
                // Without a place for the character the search goes on with the next view.
                if (!centre)
                    continue;
                clickAt(view.linked, centre->toPoint(), modifiers);
                addClipboard(json, m_desktop.opened());
                return;
            }
            if (view.label && view.labelTarget) {
                const qsizetype index = view.label->shownText().text.indexOf(text);
                if (index < 0)
                    continue;
                m_pane.scrollArea()->ensureWidgetVisible(view.labelTarget, 0, 0);
                settle(0);
                const std::optional<QPointF> centre = view.label->characterCentre(int(index));
                if (!centre)
                    continue;
                // The point is in the heading text's coordinates and has to be moved into those of
                // the row, which takes the click.
                clickAt(view.labelTarget, view.label->mapTo(view.labelTarget, centre->toPoint()), modifiers);
                addClipboard(json, m_desktop.opened());
                return;
            }
        }
        json.add(QStringLiteral("error"), QStringLiteral("not shown: ") + text);
    }

    // Compares the whole accessible name, where click accepts part of a text. The first entry with
    // that name is used, and the way of pressing depends on what it is.
    void press(JsonWriter &json, const QString &label)
    {
        beforeClick();
        for (const ShownView &view : PaneWalker(m_pane).views()) {
            if (accessibleName(view) != label)
                continue;
            if (view.action) {
                view.action->trigger();
                settle(100);
            } else if (auto *button = qobject_cast<QAbstractButton *>(view.widget)) {
                // click() needs no visible position, so there is no scrolling; on a disabled
                // button it does nothing.
                button->click();
                settle(100);
            } else {
                m_pane.scrollArea()->ensureWidgetVisible(view.widget, 0, 0);
                settle(0);
                // Aims near the left edge, at half the height but at most 8 pixels down: 5 for a
                // height of 10, and 8 for a height of 40.
                clickAt(view.widget, QPoint(3, std::min(view.widget->height() / 2, 8)), Qt::NoModifier);
            }
            addClipboard(json, m_desktop.opened());
            return;
        }
        // Heading rows and chevrons are reached by their own names.
        for (SectionView *section : m_pane.sectionViews()) {
            // The walk lists the section widget, not its heading row, so the row's name is
            // compared here.
            QWidget *row = section->headingRow();
            if (row && row->accessibleName() == label) {
                clickAt(row, QPoint(3, 3), Qt::NoModifier);
                addClipboard(json, m_desktop.opened());
                return;
            }
            if (row && section->chevron()->accessibleName() == label) {
                section->chevron()->click();
                settle(100);
                addClipboard(json, m_desktop.opened());
                return;
            }
        }
        // No clipboard fields are written here, although beforeClick has already emptied the
        // clipboard.
        json.add(QStringLiteral("error"), QStringLiteral("not shown: ") + label);
    }

    RenderedPaneSession &m_session;
    RenderedPaneView &m_pane;
    RecordingDesktopServices &m_desktop;
    AdvancedClock &m_clock;
};

// FILE must be read before readSteps, which takes all positional arguments that are left; finish()
// comes once both are done.
int runPane(Args &args)
{
    const QString path = args.positional(QStringLiteral("FILE"));
    const QSize size = shotSize(args, QSize(800, 900));
    const QString text = readNoteFile(path);
    const QList<Step> steps = readSteps(args);
    args.finish();

    // Links go to a recorder: nothing is opened.
    RecordingDesktopServices desktop;
    // Set before the session exists and reset at the end, because the recorder is a local object.
    // Recorder and clock are declared before the session and so outlive it.
    DesktopServices::setCurrent(&desktop);
    AdvancedClock clock;
    // The title is the file name without its last suffix: trip.notes.md gives trip.notes.
    RenderedPaneSession session(QFileInfo(path).completeBaseName(), text, RenderedPaneSession::Database::application,
                                Theme::named(QStringLiteral("system-light")), size, &clock);
    PaneRunner runner(session, desktop, clock);
    // Each line is written as soon as its step is done, before the next one starts.
    for (const Step &step : steps)
        writeLine(runner.run(step));
    DesktopServices::setCurrent(nullptr);
    return 0;
}

// Uses a scratch database, unlike runPane, and hands the session no clock.
QImage drawRendered(Args &args)
{
    const std::optional<QString> notePath = args.option(QStringLiteral("--note"));
    const Theme &theme = shotTheme(args);
    const QSize size = shotSize(args, QSize(800, 900));
    const bool toolbar = args.flag(QStringLiteral("--toolbar"));
    if (!notePath)
        throw UsageError(QStringLiteral("--note FILE is required"));
    const QString text = readNoteFile(*notePath);
    RenderedPaneSession session(QFileInfo(*notePath).completeBaseName(), text, RenderedPaneSession::Database::scratch,
                                theme, size);
    // What the window gives the pane: its name and the text pane's state.
    session.pane().setAccessibleName(QStringLiteral("Rendered note"));
    session.pane().setShowTextPane(PaneToggle::visibility(Settings::shared()).text);
    // Texts a find directive changed fade in; the picture shows them done.
    const auto fading = [&session] {
        // The texts are looked up anew on each pass, because handling events may add or replace
        // views.
        const QList<LinkifiedTextView *> texts = session.pane().findChildren<LinkifiedTextView *>();
        return std::any_of(texts.begin(), texts.end(), [](const LinkifiedTextView *text) { return text->isFading(); });
    };
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as nothing fades, or after 3 seconds; a text still fading then is drawn as it
    // is.
    while (fading() && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The toolbar as it is when it has just appeared.
    if (toolbar)
        session.pane().hoverToolbar().showInitially();
    return renderWidget(session.pane(), size);
}

// The usage text repeats the step names that readSteps accepts, so a change there belongs here
// too.
const CommandRegistrar paneCommands{
    {QStringLiteral("pane"),
     QStringLiteral("pane FILE [--width W] [--height H] [STEP ...]  (steps: dump, set-text FILE2, cursor LINE, wait "
                    "SECONDS, advance SECONDS (the pane's clock stands still otherwise), click TEXT, ctrl-click "
                    "TEXT, press LABEL; one JSON line each)"),
     runPane, widgetApplication},
};

// The size named in the text is the default that drawRendered passes to shotSize; the two have to
// change together.
const ShotRegistrar paneShots{
    {QStringLiteral("rendered"),
     QStringLiteral("--note FILE [--dark | --theme ID] [--width W --height H] [--toolbar]  (the note in the rendered pane, its "
                    "file's base name as title, --toolbar with its toolbar shown; 800x900 unless given)"),
     drawRendered},
};

} // namespace
} // namespace tessaly::dev
