/*
 * Turns each row of a fixed preview into a widget. make() picks a builder by the row's kind, and
 * the builders share small helpers for layouts, symbols, rich text and table lines. Colours travel
 * as paints, functions from a style to a colour, so that they can be asked for again when the
 * theme changes. Fonts, paddings and shortened texts are taken once from the style given at
 * construction, and the hooks attached here change colours only, so another font size needs newly
 * built rows.
 */
#include "CheatSheetPreviewRows.h"

#include "CheatSheetFrame.h"
#include "CheatSheetPhaseDots.h"
#include "CheatSheetThemeHook.h"

#include "TessalyCore/CalloutColorPalette.h"
#include "CheatSheetLabel.h"
#include "documents/PreviewStyle.h"
#include "themes/TextStyles.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

namespace tessaly {

namespace {

using Row = CheatSheetPreviewRow;
using Style = TextStyles::TextStyle;
using Paint = CheatSheetStyle::Paint;

Paint paint(Theme::Role role)
{
    return CheatSheetStyle::paint(role);
}

// A role's colour at an opacity.
Paint faded(Theme::Role role, qreal opacity)
{
    return [role, opacity](const CheatSheetStyle &style) {
        return TextStyles::withOpacity(style.color(role), opacity);
    };
}

QWidget *named(QWidget *widget, const char *name)
{
    // Gives the widget back, so a builder can name its result and return it in one statement.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QBoxLayout *box(QWidget *widget, QBoxLayout::Direction direction, int spacing, QMargins margins = {})
{
    // Constructing the layout on the widget installs it there, and whatever is added later becomes
    // that widget's child. That is why the builders can create their parts without a parent.
    auto *layout = new QBoxLayout(direction, widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// A symbol beside text, lowered to stand in the middle of the first line.
QWidget *leadingSymbol(const QString &name, const CheatSheetStyle &style, Paint color, double size,
                       const QFont &textFont)
{
    auto *holder = new QWidget;
    const int lower = std::max(0, (QFontMetrics(textFont).height() - qRound(size)) / 2);
    auto *layout = box(holder, QBoxLayout::TopToBottom, 0, {0, lower, 0, 0});
    layout->addWidget(CheatSheetStyle::symbolLabel(name, style, std::move(color), size));
    // Takes up the spare height when the text beside it wraps, which keeps the symbol at the first
    // line instead of the middle of the block.
    layout->addStretch(1);
    return holder;
}

QWidget *heading(const Row &row, const CheatSheetStyle &style)
{
    auto *widget = new QWidget;
    auto *layout = box(widget, QBoxLayout::TopToBottom, 2);
    layout->addWidget(CheatSheetStyle::plainLabel(row.text, TextStyles::font(Style::title2, QFont::DemiBold), style,
                                                  paint(Theme::renderedText), true));
    // The rule under the heading is a frame of radius 0 held to a height of 1, so it gets its
    // theme changes the same way as the other frames.
    auto *rule = CheatSheetFrame::themed(style, 0, faded(Theme::renderedText, 0.15));
    rule->setObjectName(QStringLiteral("rule"));
    rule->setFixedHeight(1);
    layout->addWidget(rule);
    return named(widget, "heading");
}

QWidget *task(const QString &text, bool completed, const CheatSheetStyle &style)
{
    auto *widget = new QWidget;
    auto *layout = box(widget, QBoxLayout::LeftToRight, CheatSheetPreviewRows::rowSpacing, {0, 2, 0, 2});
    // The strike-out goes into the font before both uses: the label draws with it, and the symbol
    // is lowered by the height of that same font.
    QFont font = style.bodyFont();
    font.setStrikeOut(completed);
    layout->addWidget(leadingSymbol(completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                    style, paint(completed ? Theme::completionSuccess : Theme::secondary),
                                    TextStyles::size(Style::body), font));
    layout->addWidget(
        CheatSheetStyle::plainLabel(text, font, style, paint(completed ? Theme::secondary : Theme::renderedText), true),
        1);
    return named(widget, "task");
}

QWidget *calloutCard(const Row &row, const CheatSheetStyle &style)
{
    // A row without a callout still gets a card, drawn from the placeholder definition.
    const CalloutDefinition definition = row.callout.value_or(CalloutDefinition::placeholder());
    const CalloutColorPalette::Entry &entry = CalloutColorPalette::entry(definition.paletteColorId());
    // The palette's entries are a fixed table.
    auto *card = CheatSheetFrame::themed(style, 4, [entry = &entry](const CheatSheetStyle &now) {
        return TextStyles::toQColor(entry->backgroundColor(now.theme.isDark()));
    });
    auto *layout = box(card, QBoxLayout::LeftToRight, CheatSheetPreviewRows::rowSpacing, {8, 2, 8, 2});
    QFont font = style.bodyFont(definition.isMediumWeight() ? QFont::Medium : QFont::Normal);
    font.setItalic(definition.isItalic());
    layout->addWidget(leadingSymbol(definition.icon(), style,
                                    [entry = &entry](const CheatSheetStyle &now) {
                                        return TextStyles::toQColor(entry->baseColor(now.theme.isDark()));
                                    },
                                    TextStyles::size(Style::callout), font));
    // As wide as its symbol and text on one line, wrapping the text where
    // the panel is narrower (a long callout name).
    QLabel *text = CheatSheetStyle::plainLabel(row.text, font, style, paint(Theme::renderedText), true);
    // The cast is unchecked: it relies on plainLabel returning a CheatSheetLabel when asked for
    // wrapped text. Were plainLabel to return another class here, this call would be undefined
    // behaviour.
    static_cast<CheatSheetLabel *>(text)->setHintsWholeWidth(true);
    layout->addWidget(text, 1);
    // Maximum makes the size hint the widest the card may be, while still letting it shrink.
    // Together with the label's whole-width hint, a short callout stays on one line in a snug card
    // and a long one wraps in a narrow panel.
    card->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    card->setAccessibleName(definition.name());
    return named(card, "calloutCard");
}

QWidget *markedItem(const QString &mark, const QFont &markFont, const QString &text, int indent,
                    const CheatSheetStyle &style, const char *name)
{
    // Serves both bullets and numbers, which differ in the mark, its font and the indent. The mark
    // sits at the top so that it stays beside the first line when the text wraps, and the text has
    // the only stretch, so the mark keeps its own width.
    auto *widget = new QWidget;
    auto *layout = box(widget, QBoxLayout::LeftToRight, CheatSheetPreviewRows::rowSpacing, {indent, 0, 0, 0});
    QLabel *markLabel = CheatSheetStyle::plainLabel(mark, markFont, style, paint(Theme::secondary));
    markLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(markLabel, 0, Qt::AlignTop);
    layout->addWidget(CheatSheetStyle::plainLabel(text, style.bodyFont(), style, paint(Theme::renderedText), true), 1);
    return named(widget, name);
}

QWidget *timer(const Row &row, const CheatSheetStyle &style, bool phased)
{
    auto *widget = new QWidget;
    // The phased form packs its parts closer, 4 pixels apart, and drops the 2-pixel padding above
    // and below.
    auto *layout = box(widget, QBoxLayout::LeftToRight, phased ? 4 : CheatSheetPreviewRows::rowSpacing,
                       phased ? QMargins() : QMargins(0, 2, 0, 2));
    layout->addWidget(
        CheatSheetStyle::symbolLabel(row.symbol, style, paint(Theme::timer), TextStyles::size(Style::callout)), 0,
        Qt::AlignVCenter);
    layout->addWidget(CheatSheetStyle::plainLabel(row.duration, CheatSheetStyle::fixedFont(style.fontSize), style,
                                                  paint(Theme::renderedText)),
                      0, Qt::AlignVCenter);
    if (phased) {
        layout->addWidget(CheatSheetStyle::plainLabel(row.phaseName, style.bodyFont(), style, paint(Theme::secondary)),
                          0, Qt::AlignVCenter);
        // The dots take two colours rather than a paint, so they are given today's colours here
        // and a hook of their own for later themes. The pair in the hook must stay the same as the
        // pair in the constructor, or the dots would change meaning at a theme change.
        auto *dots = new CheatSheetPhaseDots(style.color(Theme::timer), style.color(Theme::tertiary));
        CheatSheetThemeHook::attach(dots, style, [dots](const CheatSheetStyle &now) {
            dots->setColours(now.color(Theme::timer), now.color(Theme::tertiary));
        });
        layout->addWidget(dots, 0, Qt::AlignVCenter);
    }
    // Pushes the parts to the left; none of them has a stretch of its own.
    layout->addStretch(1);
    return named(widget, phased ? "phasedTimer" : "timer");
}

QWidget *tableLine(const QStringList &cells, qsizetype columns, const QFont &font, const Paint &color,
                   const CheatSheetStyle &style)
{
    auto *line = new QWidget;
    auto *layout = box(line, QBoxLayout::LeftToRight, 0);
    // The column count comes from the caller, not from the cells, so that each line has the same
    // separators. With 3 columns and a line of 2 cells, value(2) gives an empty string and the
    // third cell stays blank; cells past the count are not shown.
    for (qsizetype column = 0; column < columns; ++column) {
        if (column > 0) {
            auto *separator = CheatSheetFrame::themed(style, 0, faded(Theme::secondary, 0.15));
            separator->setObjectName(QStringLiteral("separator"));
            separator->setFixedWidth(1);
            layout->addWidget(separator);
        }
        QLabel *cell = CheatSheetStyle::plainLabel(cells.value(column), font, style, color);
        cell->setContentsMargins(10, 6, 10, 6);
        // Ignoring the size hint and sharing one stretch makes the columns equally wide whatever
        // their texts. A line of 302 pixels with 3 columns loses 2 to separators and gives each
        // cell 100. Since each line is a layout of its own, widths that followed the text would
        // leave the separators out of line from row to row.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // As much as the left and right margins of 10 take together.
        cell->setMinimumWidth(20);
        layout->addWidget(cell, 1);
    }
    return line;
}

QWidget *divider(qreal opacity, const CheatSheetStyle &style)
{
    // The opacity is applied to the divider colour of the theme in use, so one builder gives both
    // the stronger line under the header and the faint ones between rows.
    auto *line = CheatSheetFrame::themed(style, 0, [opacity](const CheatSheetStyle &now) {
        return TextStyles::withOpacity(TextStyles::dividerColor(now.theme.isDark()), opacity);
    });
    line->setObjectName(QStringLiteral("divider"));
    line->setFixedHeight(1);
    return line;
}

QWidget *table(const Row &row, const CheatSheetStyle &style)
{
    auto *widget = new QWidget;
    auto *layout = box(widget, QBoxLayout::TopToBottom, 6);
    if (row.title) {
        QLabel *title = CheatSheetStyle::plainLabel(*row.title, TextStyles::font(Style::subheadline, QFont::DemiBold),
                                                    style, paint(Theme::table));
        title->setObjectName(QStringLiteral("tableTitle"));
        layout->addWidget(title);
    }
    auto *grid = CheatSheetFrame::themed(style, 6, paint(Theme::codeBlockBackground));
    // The header band and dividers have square corners and reach the grid's edge, so without
    // clipping they would cover its rounded corners. It is set before the grid is laid out,
    // because the mask is made on resize.
    grid->setClipsChildren(true);
    grid->setObjectName(QStringLiteral("grid"));
    auto *rows = box(grid, QBoxLayout::TopToBottom, 0);
    // The headers alone fix the number of columns for the whole table; a table without headers has
    // no cells in its rows either.
    const qsizetype columns = row.headers.size();
    auto *band = CheatSheetFrame::themed(style, 0, faded(Theme::table, 0.12));
    band->setObjectName(QStringLiteral("headerBand"));
    box(band, QBoxLayout::TopToBottom, 0)
        ->addWidget(tableLine(row.headers, columns, style.bodyFont(QFont::Medium), paint(Theme::table), style));
    rows->addWidget(band);
    rows->addWidget(divider(0.4, style));
    for (qsizetype i = 0; i < row.rows.size(); ++i) {
        // The line goes before each row except the first, which already has the header's divider
        // above it. Three rows thus get two faint lines, and none is drawn below the last.
        if (i > 0)
            rows->addWidget(divider(0.15, style));
        rows->addWidget(
            tableLine(row.rows.at(i), columns, TextStyles::font(Style::callout), paint(Theme::secondary), style));
    }
    layout->addWidget(grid);
    return named(widget, "table");
}

QWidget *namedBlock(const Row &row, const CheatSheetStyle &style)
{
    auto *widget = new QWidget;
    auto *layout = box(widget, QBoxLayout::TopToBottom, 4);
    // Unlike a table, a block without a title still has its title label, with an empty text.
    layout->addWidget(CheatSheetStyle::plainLabel(row.title.value_or(QString()),
                                                  TextStyles::font(Style::subheadline, QFont::DemiBold), style,
                                                  paint(Theme::secondary)));
    auto *items = new QWidget;
    auto *itemLayout = box(items, QBoxLayout::TopToBottom, 2, {16, 0, 0, 0});
    // Items are drawn as tasks from their text and completed state alone; their kind is not looked
    // at.
    for (const Row &item : row.items)
        itemLayout->addWidget(task(item.text, item.completed, style));
    layout->addWidget(items);
    return named(widget, "namedBlock");
}

// Rich text whose colours, in the text and around it, follow the theme.
QWidget *richLabel(std::function<QString(const CheatSheetStyle &)> html, const QFont &font,
                   const CheatSheetStyle &style, Paint color, const char *name)
{
    auto *label = new CheatSheetLabel;
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Called once here for the first text, before the function is moved into the hook below.
    label->setText(html(style));
    label->setFont(font);
    CheatSheetStyle::themeTextColor(label, style, std::move(color));
    CheatSheetThemeHook::attach(label, style, [label, html = std::move(html)](const CheatSheetStyle &now) {
        // This keeps the heights measured for the previous text, so the function given must return
        // the same words, weights and sizes for each theme and vary only in colour. A change that
        // moved a line break would leave the label with a stale height.
        label->setRecolouredText(html(now));
    });
    return named(label, name);
}

QWidget *styledText(const Row &row, const CheatSheetStyle &style)
{
    QString html;
    for (const CheatSheetStyledRun &run : row.runs) {
        // Escaped before the tags are added, so that characters of the text cannot act as markup.
        // A bold and italic run "a<b" becomes <i><b>a&lt;b</b></i>.
        QString piece = run.text.toHtmlEscaped();
        if (run.bold)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.italic)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        html += piece;
    }
    // The text carries no colours of its own, so the same string serves each theme and only the
    // label's text colour changes.
    QWidget *label =
        richLabel([html](const CheatSheetStyle &) { return html; }, style.bodyFont(), style, paint(Theme::secondary),
                  "styledText");
    // Taken from the row's text, not joined from the runs, so the two have to be kept in step
    // where the row is made.
    label->setAccessibleName(row.text);
    return label;
}

QWidget *math(const Row &row, const CheatSheetStyle &style)
{
    const auto html = [expression = row.expression.toHtmlEscaped(),
                       result = row.result.toHtmlEscaped()](const CheatSheetStyle &now) {
        // The arguments go in with one call to arg, which replaces all the places in a single
        // pass. Chained calls would also replace a "%2" or "%3" that happened to stand in the
        // expression.
        return QStringLiteral("<span style=\"color:%1;\">%2</span> = <span style=\"font-weight:500;\">%3</span>")
            .arg(CheatSheetStyle::cssColor(now.color(Theme::secondary)), expression, result);
    };
    QWidget *label = richLabel(html, style.bodyFont(), style, paint(Theme::renderedText), "math");
    label->setContentsMargins(0, 2, 0, 2);
    label->setAccessibleName(row.expression + QStringLiteral(" = ") + row.result);
    return label;
}

QWidget *code(const Row &row, const CheatSheetStyle &style)
{
    auto *frame = CheatSheetFrame::themed(style, 4, paint(Theme::codeBlockBackground));
    auto *layout = box(frame, QBoxLayout::TopToBottom, 0, {8, 6, 8, 6});
    // Each line has its own label in a layout without spacing, so a long line wraps without
    // touching its neighbours.
    for (const QList<CheatSheetCodeToken> &line : row.codeLines) {
        const auto html = [line](const CheatSheetStyle &now) {
            QString text;
            for (const CheatSheetCodeToken &token : line) {
                // Rich text folds a run of spaces into one, which would lose the indentation, so
                // each space becomes a non-breaking one. The order matters: escaping after the
                // replacement would turn "&nbsp;" into "&amp;nbsp;" and show it as letters.
                text += QStringLiteral("<span style=\"color:%1;\">%2</span>")
                            .arg(CheatSheetStyle::cssColor(
                                     CheatSheetPreviewRows::tokenColor(token.token, now.theme.isDark())),
                                 token.text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
            }
            return text;
        };
        // The accessible name is joined from the tokens as they are, with ordinary spaces and no
        // markup.
        QString plain;
        for (const CheatSheetCodeToken &token : line)
            plain += token.text;
        QWidget *label = richLabel(html, CheatSheetStyle::fixedFont(TextStyles::size(Style::body)), style,
                                   paint(Theme::renderedText), "codeLine");
        label->setAccessibleName(plain);
        layout->addWidget(label);
    }
    return named(frame, "code");
}

QWidget *mediaTile(const Row &row, const CheatSheetStyle &style)
{
    const Paint dimmed = faded(Theme::secondary, 0.6);
    auto *tile = CheatSheetFrame::themed(style, 4, paint(Theme::codeBlockBackground), faded(Theme::secondary, 0.2));
    tile->setFixedSize(CheatSheetPreviewRows::mediaTileWidth, CheatSheetPreviewRows::mediaTileHeight);
    auto *layout = box(tile, QBoxLayout::TopToBottom, 4, {4, 0, 4, 0});
    layout->addStretch(1);
    layout->addWidget(CheatSheetStyle::symbolLabel(row.symbol, style, dimmed, 15), 0, Qt::AlignHCenter);
    const QFont captionFont = TextStyles::font(Style::caption);
    // The 8 pixels are the tile's left and right margins of 4. Cutting in the middle keeps the
    // start of the name and its ending, where a file's extension stands; the whole name remains as
    // the accessible name.
    const QString elided = QFontMetrics(captionFont).elidedText(row.fileName, Qt::ElideMiddle,
                                                                CheatSheetPreviewRows::mediaTileWidth - 8);
    QLabel *name = CheatSheetStyle::plainLabel(elided, captionFont, style, dimmed);
    name->setAccessibleName(row.fileName);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return named(tile, "mediaTile");
}

} // namespace

QColor CheatSheetPreviewRows::tokenColor(CheatSheetCodeToken::Token token, bool isDark)
{
    // There is no default, so a compiler that warns about unhandled enum values can point out a
    // new token. Plain leaves the switch and takes the colour at the end.
    switch (token) {
    case CheatSheetCodeToken::Token::keyword:
        return isDark ? QColor(198, 120, 221) : QColor(166, 38, 164);
    case CheatSheetCodeToken::Token::number:
        return isDark ? QColor(209, 154, 102) : QColor(152, 104, 1);
    case CheatSheetCodeToken::Token::function:
        return isDark ? QColor(97, 174, 238) : QColor(64, 120, 242);
    case CheatSheetCodeToken::Token::plain:
        break;
    }
    return isDark ? QColor(171, 178, 191) : QColor(56, 58, 66);
}

QWidget *CheatSheetPreviewRows::make(const CheatSheetPreviewRow &row, const CheatSheetStyle &style)
{
    // A new kind needs a case here and a builder that reads its fields. The caller takes over the
    // returned widget, usually by adding it to a layout.
    switch (row.kind) {
    case Row::Kind::heading:
        return heading(row, style);
    case Row::Kind::task:
        return task(row.text, row.completed, style);
    case Row::Kind::taskPair: {
        auto *pair = new QWidget;
        auto *layout = box(pair, QBoxLayout::TopToBottom, 4);
        layout->addWidget(task(row.text, row.completed, style));
        // The second task is the same for each pair; the row describes only the first.
        layout->addWidget(task(QStringLiteral("Call dentist"), false, style));
        return named(pair, "taskPair");
    }
    case Row::Kind::calloutCard:
        return calloutCard(row, style);
    case Row::Kind::bullet:
        // Level 0 stands at the left edge and each further level adds one bulletIndent, so level 2
        // is moved in by twice that width.
        return markedItem(QStringLiteral("\u2022"), style.bodyFont(), row.text, bulletIndent * row.level, style,
                          "bullet");
    case Row::Kind::numbered:
        // A number 3 is shown as "3." in the fixed font, where digits share one width, so the
        // texts of neighbouring one-digit items line up.
        return markedItem(QString::number(row.number) + QLatin1Char('.'), CheatSheetStyle::fixedFont(style.fontSize),
                          row.text, 0, style, "numbered");
    case Row::Kind::timer:
        return timer(row, style, false);
    case Row::Kind::phasedTimer:
        return timer(row, style, true);
    case Row::Kind::table:
        return table(row, style);
    case Row::Kind::namedBlock:
        return namedBlock(row, style);
    case Row::Kind::styledText:
        return styledText(row, style);
    case Row::Kind::math:
        return math(row, style);
    case Row::Kind::code:
        return code(row, style);
    case Row::Kind::mediaTile:
        return mediaTile(row, style);
    case Row::Kind::caption: {
        QFont font = style.bodyFont();
        font.setItalic(true);
        return named(CheatSheetStyle::plainLabel(row.text, font, style, paint(Theme::tertiary), true), "caption");
    }
    }
    // Each kind returns above, so this is reached only with a value outside the enum. An empty
    // widget gives the caller something it can still add to its layout.
    return new QWidget;
}

} // namespace tessaly
