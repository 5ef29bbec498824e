/*
 * Checks the cheat sheet page and its widgets as they are really laid out: texts, sizes,
 * positions, colours and which widgets survive a change. Tests of the whole page write settings
 * first, then build a view on them, let Qt finish the layout and look widgets up by type or object
 * name. Tests of a single row or box build it from hand-made data and place it in a plain holder
 * of known width. Measurements are only meaningful after the event queue has been run, so opening
 * a page or laying out a widget ends with that step. Text checks often read the accessible name,
 * because the visible text may be shortened or marked up.
 */
#include "cheatsheet/widgets/CheatSheetExampleBox.h"
#include "cheatsheet/widgets/CheatSheetFrame.h"
#include "cheatsheet/widgets/CheatSheetLabel.h"
#include "cheatsheet/widgets/CheatSheetPrefixRowView.h"
#include "cheatsheet/widgets/CheatSheetPreviewRows.h"
#include "cheatsheet/widgets/CheatSheetView.h"

#include "TempSettings.h"

#include "chrome/ThinScroller.h"
#include "settings/widgets/SettingsSection.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>

#include <memory>

using namespace tessaly;

namespace {

using Row = CheatSheetPreviewRow;

// GoogleTest makes a new fixture object for each test, so a test starts without a view and with
// its own style.
class CheatSheetViewTest : public test::TempSettingsTest {
protected:
    // An empty list disables no prefix, and the two flags are negative, so false switches their
    // feature on. Call it before open() so that the first build already holds all the sections;
    // called later, it makes a live page rebuild.
    void enableEverything()
    {
        settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
        settings->setBool(QStringLiteral("multiLineBlocksDisabled"), false);
        settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
    }

    // Builds the page on the current settings and returns it laid out at the given width and a
    // height of 800. The fixture keeps one view at a time: a second call destroys the first, so
    // references and plain pointers into the earlier page must not be used afterwards.
    CheatSheetView &open(int width = 600)
    {
        view = std::make_unique<CheatSheetView>(*settings, PrefixMapping::defaults(), Theme::named("system-light"));
        view->resize(width, 800);
        // With this attribute show() still activates the layouts and gives widgets their real
        // geometry, but no window appears. It has to be set before show().
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        settle();
        return *view;
    }

    static void settle()
    {
        // Handling a layout request can post further events, so the queue is run more than once.
        // The number of rounds is fixed: this does not wait for timers or for work that finishes
        // later.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // A widget laid out alone at a width, as a panel would hold it.
    static std::unique_ptr<QWidget> laidOut(QWidget *widget, int width = 400,
                                            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop)
    {
        // The caller must keep the returned holder for as long as it uses the widget, which is why
        // tests store it in a local they may never read.
        std::unique_ptr<QWidget> holder = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the widget reparents it to the holder, which from then on deletes it. A
        // horizontal alignment keeps the widget at its preferred width, while Qt::AlignTop alone
        // lets it fill the holder's width.
        layout->addWidget(widget, 0, alignment);
        layout->addStretch(1);
        holder->resize(width, 300);
        holder->setAttribute(Qt::WA_DontShowOnScreen);
        holder->show();
        settle();
        return holder;
    }

    // Collects the texts of all labels below the widget, nested ones included, in the order
    // findChildren() meets them. An empty name accepts every label; labels that show a pixmap are
    // left out, so icons add no empty strings.
    static QStringList labelTexts(const QWidget &widget, const QString &name = QString())
    {
        QStringList out;
        for (const QLabel *label : widget.findChildren<QLabel *>()) {
            if ((name.isEmpty() || label->objectName() == name) && label->pixmap().isNull())
                out.append(label->text());
        }
        return out;
    }

    // Used by the tests that build rows and boxes without a view; it matches the theme open()
    // uses.
    CheatSheetStyle style{Theme::named("system-light"), 15, QString()};
    std::unique_ptr<CheatSheetView> view;
};

TEST_F(CheatSheetViewTest, ThePageShowsTheTitleAndTheSectionsInOrder)
{
    // Written before open(), so the first build must pick it up: the title is then expected at 32
    // pixels, 1.6 times the rendered size of 20.
    settings->setNumber(QStringLiteral("renderedFontSize"), 20);
    CheatSheetView &sheet = open();
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Cheat Sheet"));
    EXPECT_EQ(sheet.titleLabel()->font().pixelSize(), 32);
    EXPECT_TRUE(sheet.titleLabel()->font().bold());
    // The mask drops any vertical alignment flag, so only the horizontal centring is compared.
    EXPECT_EQ(sheet.titleLabel()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QStringList titles;
    for (const SettingsSection *section : sheet.sections())
        titles.append(section->title());
    EXPECT_EQ(titles, QStringList({"Line Prefixes", "Headings & Sections", "Tasks & Completions",
                                   "Highlights, Questions & Quotes", "Lists", "Media"}));
    // The pane's thin scroller, in the theme's knob colour.
    auto *scroller = qobject_cast<ThinScroller *>(sheet.verticalScrollBar());
    // The cast gives null for any other kind of scroll bar, and the assertion stops the test
    // before the pointer is used.
    ASSERT_TRUE(scroller);
    EXPECT_EQ(scroller->knobColor(), Theme::named("system-light").color(Theme::scrollbarKnob));
}

// Counts the rebuilt signal to tell apart changes that concern the page and changes that do not.
TEST_F(CheatSheetViewTest, ThePageIsDrawnAgainOnItsKeysAndThemeOnly)
{
    CheatSheetView &sheet = open();
    // Attached after open(), so the first build is not counted.
    QSignalSpy spy(&sheet, &CheatSheetView::rebuilt);
    // Neither of these two keys belongs to the page, and setting the theme or mapping it already
    // has must count as no change.
    settings->setBool(QStringLiteral("showTextPane"), false);
    settings->setString(QStringLiteral("editorFontFamily"), QStringLiteral("Mono"));
    sheet.setTheme(Theme::named("system-light"));
    sheet.setPrefixMapping(PrefixMapping::defaults());
    EXPECT_EQ(spy.count(), 0);

    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    // No events are run between the write and this check, so the rebuild has to happen within the
    // settings call itself.
    EXPECT_EQ(spy.count(), 1);
    // With no prefix disabled the page grows from the six default sections to thirteen.
    EXPECT_EQ(sheet.sections().size(), 13);
    sheet.setTheme(Theme::named("system-dark"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(sheet.viewport()->palette().color(QPalette::Window),
              Theme::named("system-dark").color(Theme::renderedBackground));
}

// Follows individual section widgets through changes, to show which are reused and which are
// replaced.
TEST_F(CheatSheetViewTest, ASettingRemakesOnlyTheSectionsItChangesAndTheFontSizeRemakesAll)
{
    CheatSheetView &sheet = open();
    // A QPointer turns null when its widget is destroyed, so it can tell a kept section from a new
    // one with the same title. An unknown title also gives null.
    const auto section = [&](const QString &title) -> QPointer<SettingsSection> {
        for (SettingsSection *shown : sheet.sections()) {
            if (shown->title() == title)
                return shown;
        }
        return nullptr;
    };
    const QPointer<SettingsSection> headings = section(QStringLiteral("Headings & Sections"));
    const QPointer<SettingsSection> prefixes = section(QStringLiteral("Line Prefixes"));
    ASSERT_TRUE(headings && prefixes);
    // Counted now because the section is expected to be gone after the next settings change.
    const int prefixRows = int(prefixes->findChildren<CheatSheetPrefixRowView *>().size());

    settings->setString(QStringLiteral("disabledPrefixes"), QStringLiteral("[]"));
    QStringList titles;
    for (const SettingsSection *shown : sheet.sections())
        titles.append(shown->title());
    QStringList built;
    for (const CheatSheetSection &made : sheet.model().page().sections)
        built.append(made.title);
    // Reused and new sections are mixed after the change, so the order on the page is compared
    // with the order in the model.
    EXPECT_EQ(titles, built);
    EXPECT_EQ(section(QStringLiteral("Headings & Sections")), headings);
    // This runs before any settle(), so a section merely queued for later deletion would still be
    // alive and fail here.
    EXPECT_FALSE(prefixes); // made anew with the advanced kinds' rows
    EXPECT_GT(section(QStringLiteral("Line Prefixes"))->findChildren<CheatSheetPrefixRowView *>().size(), prefixRows);
    settle();
    // A reused section must also be given room in the changed page; a widget kept but left out of
    // the layout could have no height.
    EXPECT_GT(section(QStringLiteral("Headings & Sections"))->height(), 0);

    // Another theme recolours the same widgets; another size makes them anew.
    sheet.setTheme(Theme::named("system-dark"));
    EXPECT_TRUE(headings);
    settings->setNumber(QStringLiteral("renderedFontSize"), 18);
    EXPECT_FALSE(headings);
}

// Compares a recoloured page with one built in the target theme pixel by pixel, which also catches
// colours no single check names.
TEST_F(CheatSheetViewTest, AThemeChangeRecoloursThePageAsAFreshPageInThatTheme)
{
    enableEverything();
    CheatSheetView &sheet = open();
    const QPointer<SettingsSection> first = sheet.sections().first();
    // Grabs the whole content widget rather than the viewport, so the parts scrolled out of sight
    // are compared too.
    const QImage light = sheet.widget()->grab().toImage();
    const Theme &dark = Theme::named("system-dark");

    QSignalSpy spy(&sheet, &CheatSheetView::rebuilt);
    sheet.setTheme(dark);
    settle();
    EXPECT_EQ(spy.count(), 1);
    // The same first section is still there: the theme change went through existing widgets,
    // although it emits rebuilt like a real remake.
    EXPECT_EQ(sheet.sections().first(), first);
    EXPECT_EQ(sheet.titleLabel()->palette().color(QPalette::WindowText), dark.color(Theme::renderedText));
    const QLabel *description = sheet.findChild<QLabel *>(QStringLiteral("description"));
    ASSERT_TRUE(description);
    EXPECT_EQ(description->palette().color(QPalette::WindowText), dark.color(Theme::secondary));
    // Every pixel as a page made in the dark theme draws it: frames, symbols,
    // sentences' prefixes, code and the section titles included.
    const QImage recoloured = sheet.widget()->grab().toImage();
    // Guards the comparison that follows: two equal images would prove little if the theme change
    // had drawn nothing different.
    EXPECT_NE(recoloured, light);
    CheatSheetView fresh(*settings, PrefixMapping::defaults(), dark);
    // The reference page needs the same outer size, or its text would wrap at other places and the
    // images could not match.
    fresh.resize(sheet.size());
    fresh.setAttribute(Qt::WA_DontShowOnScreen);
    fresh.show();
    settle();
    // Sizes are asserted first, so a layout difference is reported as such and not as an image
    // mismatch.
    ASSERT_EQ(fresh.widget()->size(), sheet.widget()->size());
    EXPECT_EQ(recoloured, fresh.widget()->grab().toImage());

    // And back.
    sheet.setTheme(Theme::named("system-light"));
    settle();
    // Returning to the first theme must give the first image exactly, with no dark colour left
    // behind.
    EXPECT_EQ(sheet.widget()->grab().toImage(), light);
}

// A CheatSheetLabel must report the same height as a plain WrappedTextLabel given the same
// changes. The same width of 120 is asked for after each change, so an answer remembered from
// before the change would show up.
TEST_F(CheatSheetViewTest, ALabelsKeptHeightFollowsItsTextFontAndMargins)
{
    CheatSheetLabel kept(QStringLiteral("short"));
    WrappedTextLabel measured(QStringLiteral("short"));
    const auto same = [&](int width) { return kept.heightForWidth(width) == measured.heightForWidth(width); };
    EXPECT_TRUE(same(120));
    const QString longer = QStringLiteral("a sentence long enough to wrap over several lines at this width");
    kept.setText(longer);
    measured.setText(longer);
    EXPECT_TRUE(same(120));
    // Confirms that the longer text really wraps at 120, so the comparison above covers more than
    // a single line.
    EXPECT_GT(kept.heightForWidth(120), kept.heightForWidth(2000));
    QFont big = kept.font();
    big.setPixelSize(40);
    kept.setFont(big);
    measured.setFont(big);
    EXPECT_TRUE(same(120));
    // Only the top and bottom margins change, so the text wraps as before and the height alone has
    // to grow.
    kept.setContentsMargins(0, 10, 0, 10);
    measured.setContentsMargins(0, 10, 0, 10);
    EXPECT_TRUE(same(120));
}

// Uses a callout name and prefixes made of characters that HTML or Qt mnemonics would treat
// specially, and expects each to appear as typed.
TEST_F(CheatSheetViewTest, SentencesAndDataShowVerbatim)
{
    QList<CalloutDefinition> callouts = CalloutDefinition::builtInDefaults();
    callouts.append(CalloutDefinition(QStringLiteral("x"), QStringLiteral("<b>Tom</b> & Jerry"), QStringLiteral("flag"),
                                      QStringLiteral("red"), QStringLiteral("medium"), false, false));
    // Saved before the view is built, so the added callout is there when the page reads its
    // definitions.
    CalloutStore(callouts).save(*settings);
    settings->setString(QStringLiteral("prefixMapping"), QStringLiteral(R"({"callout:x":"<","heading":"&"})"));
    // Built directly because open() passes the default mapping. The page is never shown, as only
    // texts and formats are checked and they need no layout.
    view = std::make_unique<CheatSheetView>(
        *settings, *PrefixMapping::fromRawValue(QStringLiteral(R"({"callout:x":"<","heading":"&"})")),
        Theme::named("system-light"));
    // Records that the row was found; without it the loop would pass even if the callout were
    // missing.
    bool sawCallout = false;
    for (const CheatSheetPrefixRowView *row : view->findChildren<CheatSheetPrefixRowView *>()) {
        EXPECT_EQ(row->nameLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(row->prefixLabel()->textFormat(), Qt::PlainText);
        if (row->prefixLabel()->text() == QStringLiteral("<")) {
            sawCallout = true;
            EXPECT_EQ(row->nameLabel()->accessibleName(), QStringLiteral("<b>Tom</b> & Jerry"));
        }
    }
    EXPECT_TRUE(sawCallout);
    // A sentence is rich text built from escaped runs: the "&" prefix is a
    // character, not an entity or a mnemonic.
    bool sawHeading = false;
    // Description labels hold rich text, so the sentence is recognised by its plain accessible
    // name and the markup is examined separately.
    for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("description"))) {
        if (label->accessibleName().startsWith(QStringLiteral("Headings "))) {
            sawHeading = true;
            // The prefix sits alone in its span with the ampersand escaped, so the pattern covers
            // both the escaping and the run's borders.
            EXPECT_TRUE(label->text().contains(QStringLiteral(">&amp;</span>")));
            EXPECT_FALSE(label->text().contains(QStringLiteral("<b>Tom")));
        }
    }
    EXPECT_TRUE(sawHeading);
    // Source lines are plain text; a blank line keeps one line's height.
    const CheatSheetExampleBox *headings = view->findChildren<CheatSheetExampleBox *>().first();
    QStringList lines;
    for (const QLabel *line : headings->findChildren<QLabel *>(QStringLiteral("sourceLine"))) {
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        lines.append(line->text());
    }
    // The heading lines carry the mapped "&" instead of the default prefix, and the blank source
    // line is held as a single space.
    EXPECT_EQ(lines, QStringList({"& Shopping", "+ Buy milk", "+ Buy eggs", " ", "& Work", "+ Send report"}));
}

TEST_F(CheatSheetViewTest, PrefixRowsKeepTheirCellWidths)
{
    // Eighty wide letters are far more than the name cell can hold, so the label has to be
    // shortened.
    CheatSheetPrefixRow data{QStringLiteral("#"), QString(80, QLatin1Char('W')), QStringLiteral("Section header"),
                             ItemType(ItemType::heading), std::nullopt};
    auto *row = new CheatSheetPrefixRowView(data, style);
    const auto holder = laidOut(row, 500);
    EXPECT_EQ(row->prefixLabel()->width(), CheatSheetPrefixRowView::prefixWidth);
    EXPECT_EQ(row->nameLabel()->width(), CheatSheetPrefixRowView::labelWidth);
    // QRect::right() is the last pixel inside the rectangle, x + width - 1, so one more is
    // subtracted to get the gap. A cell at 0 with width 30 has its right at 29, and a neighbour at
    // 38 gives 38 - 29 - 1 = 8.
    EXPECT_EQ(row->nameLabel()->x() - row->prefixLabel()->geometry().right() - 1, CheatSheetPrefixRowView::spacing);
    EXPECT_EQ(row->descriptionLabel()->x() - row->nameLabel()->geometry().right() - 1,
              CheatSheetPrefixRowView::spacing);
    // A label too long for its cell is cut, the whole text kept for readers.
    EXPECT_TRUE(row->nameLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(row->nameLabel()->accessibleName(), data.label);
}

TEST_F(CheatSheetViewTest, NoKindsLabelIsCutAtAnyTextSize)
{
    enableEverything();
    for (const int size : {15, 16, 20, 24}) {
        SCOPED_TRACE(size);
        // From the second pass on, the previous page is still alive and sees this write too;
        // open() then replaces it with one built at the new size.
        settings->setNumber(QStringLiteral("renderedFontSize"), size);
        CheatSheetView &sheet = open();
        const QList<CheatSheetPrefixRowView *> rows = sheet.findChildren<CheatSheetPrefixRowView *>();
        // Asserted rather than expected, because the checks below call front(), which needs a list
        // that is not empty.
        ASSERT_GE(rows.size(), 19);
        for (const CheatSheetPrefixRowView *row : rows) {
            SCOPED_TRACE(row->accessibleName().toStdString());
            // A shortened label differs from its accessible name, so equality means that nothing
            // was cut.
            EXPECT_EQ(row->nameLabel()->text(), row->nameLabel()->accessibleName());
            EXPECT_EQ(row->nameLabel()->width(), rows.front()->nameLabel()->width());
            // Rows lie in different parents, so positions are mapped to the sheet before
            // comparing. One shared name width keeps the descriptions in a single column.
            EXPECT_EQ(row->descriptionLabel()->mapTo(&sheet, QPoint()).x(),
                      rows.front()->descriptionLabel()->mapTo(&sheet, QPoint()).x());
        }
        // The default size keeps the 80-pixel cell; larger text, a wider one.
        EXPECT_GE(rows.front()->nameLabel()->width(), CheatSheetPrefixRowView::labelWidth * size / 15);
        // The bound above grows in proportion to the text: at size 24 it is 80 * 24 / 15 = 128
        // pixels. At the default size the cell must match the constant exactly and not merely
        // reach it.
        if (size == 15) {
            EXPECT_EQ(rows.front()->nameLabel()->width(), CheatSheetPrefixRowView::labelWidth);
        }
    }
}

TEST_F(CheatSheetViewTest, ALongCalloutNameWrapsInsideANarrowPane)
{
    QList<CalloutDefinition> callouts = CalloutDefinition::builtInDefaults();
    const QString name = QStringLiteral("Quarterly planning reminders list");
    callouts.append(CalloutDefinition(QStringLiteral("x"), name, QStringLiteral("flag"), QStringLiteral("red"),
                                      QStringLiteral("medium"), false, false));
    CalloutStore(callouts).save(*settings);
    const QString mapping = QStringLiteral(R"({"callout:x":"<"})");
    settings->setString(QStringLiteral("prefixMapping"), mapping);
    // Made by hand instead of through open(), since the added callout needs its own prefix in the
    // mapping.
    view = std::make_unique<CheatSheetView>(*settings, *PrefixMapping::fromRawValue(mapping), Theme::named("system-light"));
    view->resize(420, 800);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    settle();
    CheatSheetView &sheet = *view;
    // The page is no wider than the pane: nothing to scroll sideways.
    EXPECT_LE(sheet.widget()->width(), sheet.viewport()->width());
    // The loop skips cards with other names, so this flag proves that the long one was reached.
    bool sawCard = false;
    for (QWidget *card : sheet.findChildren<QWidget *>(QStringLiteral("calloutCard"))) {
        if (card->accessibleName() != name)
            continue;
        sawCard = true;
        // The card is nested inside sections, so its corner is mapped to the sheet before it is
        // compared with the viewport's width.
        const QRect box(card->mapTo(&sheet, QPoint()), card->size());
        EXPECT_LE(box.right(), sheet.viewport()->width());
        // The name wraps onto a second line rather than running out.
        const auto labels = card->findChildren<QLabel *>();
        ASSERT_FALSE(labels.isEmpty());
        // QFontMetrics::height() is the height of one line, so a taller label has wrapped.
        EXPECT_GT(labels.last()->height(), QFontMetrics(labels.last()->font()).height());
    }
    EXPECT_TRUE(sawCard);
}

// The built-in callout cards show their whole text on one line where the
// pane has room for it: the quote once lost its last word,
// the card a line shorter than the label it held.
TEST_F(CheatSheetViewTest, CalloutCardsShowTheirWholeTextAtEveryWidth)
{
    // Some of the cards looked for belong to features that may be off by default.
    enableEverything();
    const struct {
        QString name;
        QString text;
    } cards[] = {{QStringLiteral("Quote"), QStringLiteral("Better late than never")},
                 {QStringLiteral("Important"), QStringLiteral("Don't forget passport")},
                 {QStringLiteral("Question"), QStringLiteral("Is the flight on time?")}};
    // One narrow pane and one wide one; each pass opens a new page, so cards are looked up again.
    for (const int width : {420, 900}) {
        CheatSheetView &sheet = open(width);
        for (const auto &c : cards) {
            SCOPED_TRACE(c.name.toStdString() + " at " + std::to_string(width));
            QWidget *card = nullptr;
            QLabel *text = nullptr;
            for (QWidget *candidate : sheet.findChildren<QWidget *>(QStringLiteral("calloutCard"))) {
                for (QLabel *label : candidate->findChildren<QLabel *>()) {
                    // Both the card's name and the label's text must match, as one callout may be
                    // shown with several texts. If several cards match, the last one is used.
                    if (candidate->accessibleName() == c.name && label->text() == c.text) {
                        card = candidate;
                        text = label;
                    }
                }
            }
            ASSERT_TRUE(card && text);
            // One line, as tall as its text needs at its width, and inside
            // the card.
            const int line = QFontMetrics(text->font()).height();
            // At a width of 4000 these short texts cannot wrap, so an equal height at the real
            // width means one line there as well.
            EXPECT_EQ(text->heightForWidth(text->width()), text->heightForWidth(4000));
            EXPECT_LT(text->heightForWidth(text->width()), 2 * line);
            // The height actually given may exceed what the text needs but must not fall below it,
            // or the text would be clipped.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            // geometry() is relative to the label's parent while rect() is in the card's own
            // coordinates, so this comparison relies on the label being a direct child of the
            // card.
            EXPECT_TRUE(card->rect().contains(text->geometry())) << text->geometry().bottom() << " in " << card->height();
            // And the card inside what the pane shows.
            EXPECT_LE(card->mapTo(&sheet, QPoint(card->width(), 0)).x(), sheet.viewport()->width());
        }
    }
}

// One row to build and the x position expected for its marker.
struct IndentCase {
    Row::Kind kind;
    int level;
    int inset;
};

TEST_F(CheatSheetViewTest, BulletsIndentPerLevelAndNumbersNever)
{
    // Each bullet level adds 16 pixels, so level 2 starts at 32; a numbered row at level 2 stays
    // at 0.
    const QList<IndentCase> cases{{Row::Kind::bullet, 0, 0},
                                  {Row::Kind::bullet, 1, 16},
                                  {Row::Kind::bullet, 2, 32},
                                  {Row::Kind::numbered, 2, 0}};
    for (const IndentCase &c : cases) {
        SCOPED_TRACE(c.inset);
        Row row;
        row.kind = c.kind;
        row.text = QStringLiteral("Item");
        row.level = c.level;
        // Set for bullets as well, which must ignore it and show the bullet sign.
        row.number = 12;
        QWidget *widget = CheatSheetPreviewRows::make(row, style);
        const auto holder = laidOut(widget);
        const QList<QLabel *> labels = widget->findChildren<QLabel *>();
        // A row is exactly two labels, the marker and then the text; the checks below index them
        // in that order.
        ASSERT_EQ(labels.size(), 2);
        EXPECT_EQ(labels.at(0)->x(), c.inset);
        EXPECT_EQ(labels.at(0)->text(), c.kind == Row::Kind::bullet ? QStringLiteral("\u2022") : QStringLiteral("12."));
        EXPECT_EQ(labels.at(1)->x() - labels.at(0)->geometry().right() - 1, CheatSheetPreviewRows::rowSpacing);
    }
}

TEST_F(CheatSheetViewTest, TableCellsFollowTheHeaders)
{
    Row row;
    row.kind = Row::Kind::table;
    row.headers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // One row is shorter than the three headers and one is longer, to try both filling and
    // cutting.
    row.rows = {{QStringLiteral("1")}, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}};
    QWidget *widget = CheatSheetPreviewRows::make(row, style);
    const auto holder = laidOut(widget);
    // No title: the grid alone.
    EXPECT_EQ(widget->findChild<QLabel *>(QStringLiteral("tableTitle")), nullptr);
    // Three lines of three cells: the short row is filled with two empty texts, and the fourth
    // value of the long row is dropped.
    EXPECT_EQ(labelTexts(*widget), QStringList({"A", "B", "C", "1", "", "", "1", "2", "3"}));
    // Two separators per line; the 40 % divider under the headers and one
    // 15 % divider between the two rows.
    EXPECT_EQ(widget->findChildren<CheatSheetFrame *>(QStringLiteral("separator")).size(), 6);
    const QList<CheatSheetFrame *> dividers = widget->findChildren<CheatSheetFrame *>(QStringLiteral("divider"));
    ASSERT_EQ(dividers.size(), 2);
    // The divider under the headers is found first and must be the more opaque of the two.
    EXPECT_GT(dividers.at(0)->fill().alphaF(), dividers.at(1)->fill().alphaF());

    row.title = QStringLiteral("results");
    // The same row data is used again, now with a title and no body rows, to build a second,
    // separate widget.
    row.rows.clear();
    QWidget *titled = CheatSheetPreviewRows::make(row, style);
    const auto titledHolder = laidOut(titled);
    ASSERT_TRUE(titled->findChild<QLabel *>(QStringLiteral("tableTitle")));
    // The header band is followed by its divider even without rows.
    EXPECT_EQ(titled->findChildren<CheatSheetFrame *>(QStringLiteral("divider")).size(), 1);
}

TEST_F(CheatSheetViewTest, CardsAndTilesAreOnlyAsWideAsTheirContent)
{
    CheatSheetExample example;
    Row card;
    card.kind = Row::Kind::calloutCard;
    card.text = QStringLiteral("Short");
    card.callout = CalloutDefinition::question();
    Row tile;
    tile.kind = Row::Kind::mediaTile;
    tile.symbol = QStringLiteral("photo.fill");
    tile.fileName = QStringLiteral("image.png");
    example.lines = {QStringLiteral("? Short"), QString()};
    example.preview = {card, tile};
    auto *box = new CheatSheetExampleBox(example, style);
    // Only a vertical alignment is passed, so the box fills all 500 pixels and any narrower child
    // has chosen its own width.
    const auto holder = laidOut(box, 500, Qt::AlignTop);
    EXPECT_EQ(box->source()->width(), 500);
    EXPECT_EQ(box->panel()->width(), 500);
    EXPECT_EQ(box->panel()->y() - box->source()->geometry().bottom() - 1, 6);
    // Found as a plain QWidget by object name; the fill check at the end casts it to
    // CheatSheetFrame, so cards have to be made as that type.
    QWidget *cardWidget = box->findChild<QWidget *>(QStringLiteral("calloutCard"));
    QWidget *tileWidget = box->findChild<QWidget *>(QStringLiteral("mediaTile"));
    ASSERT_TRUE(cardWidget && tileWidget);
    // 300 is a loose limit: well under the box's width, yet with room for differences between
    // fonts.
    EXPECT_LT(cardWidget->width(), 300);
    EXPECT_EQ(tileWidget->size(), QSize(CheatSheetPreviewRows::mediaTileWidth, CheatSheetPreviewRows::mediaTileHeight));
    EXPECT_EQ(cardWidget->x(), 12);
    // The question card's tint: its palette colour at 0.1 on a light theme.
    EXPECT_NEAR(static_cast<CheatSheetFrame *>(cardWidget)->fill().alphaF(), 0.1, 0.01);
}

TEST_F(CheatSheetViewTest, CodePreviewsUseTheFourFixedColours)
{
    // The flag selects the colours for a dark theme, so the same token kind gives two different
    // values.
    EXPECT_EQ(CheatSheetPreviewRows::tokenColor(CheatSheetCodeToken::Token::keyword, false), QColor(166, 38, 164));
    EXPECT_EQ(CheatSheetPreviewRows::tokenColor(CheatSheetCodeToken::Token::keyword, true), QColor(198, 120, 221));
    EXPECT_EQ(CheatSheetPreviewRows::tokenColor(CheatSheetCodeToken::Token::plain, true), QColor(171, 178, 191));
    enableEverything();
    CheatSheetView &sheet = open();
    const QList<QLabel *> lines = sheet.findChildren<QLabel *>(QStringLiteral("codeLine"));
    QStringList texts;
    // text() holds coloured markup here, so the code itself is read from the accessible name.
    for (const QLabel *line : lines)
        texts.append(line->accessibleName());
    EXPECT_EQ(texts, QStringList({"let x = 42", "let x = 42", "print(x)"}));
    // Ties the page to the table above: the light theme's keyword colour appears in the markup.
    // The pattern stops before the alpha value, which is not checked.
    EXPECT_TRUE(lines.first()->text().contains(QStringLiteral("rgba(166,38,164")));
}

} // namespace
