#include "themes/ShapedItems.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

QFont textFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QString repeatedTo(const QString &unit, qsizetype size)
{
    QString text;
    while (text.size() < size)
        text += unit;
    return text;
}

// Cuts every `piece` units, as the program's formats cut a long character
// (LongClusters): many items, each shaped alone.
QList<QTextLayout::FormatRange> piecesOf(const QString &text, int piece)
{
    QList<QTextLayout::FormatRange> formats;
    for (int at = 0; at + piece < text.size(); at += 2 * piece)
        formats.append({at, piece, QTextCharFormat()});
    return formats;
}

// Lays `layout` out in lines of 300 px, with `shaped` giving and keeping
// glyphs when there is one; the layout keeps its glyphs, so that what is
// read of it afterwards is what was laid out, not shaped again. The items
// that took kept glyphs.
int layOutKeeping(QTextLayout &layout, ShapedItems *shaped)
{
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const int reused = shaped ? shaped->reuse(layout) : 0;
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(300);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    if (shaped)
        shaped->keep(layout);
    layout.endLayout();
    return reused;
}

// What a layout shows: its lines, their measures, the glyphs drawn and
// where, and where the caret stands at each position.
void expectSameLayout(const QTextLayout &fresh, const QTextLayout &reused, const char *name)
{
    ASSERT_EQ(fresh.lineCount(), reused.lineCount()) << name;
    for (int i = 0; i < fresh.lineCount(); ++i) {
        const QTextLine a = fresh.lineAt(i);
        const QTextLine b = reused.lineAt(i);
        ASSERT_EQ(a.textStart(), b.textStart()) << name << ", line " << i;
        ASSERT_EQ(a.textLength(), b.textLength()) << name << ", line " << i;
        EXPECT_EQ(a.naturalTextWidth(), b.naturalTextWidth()) << name << ", line " << i;
        EXPECT_EQ(a.ascent(), b.ascent()) << name << ", line " << i;
        EXPECT_EQ(a.descent(), b.descent()) << name << ", line " << i;
    }
    const QList<QGlyphRun> runsA = fresh.glyphRuns();
    const QList<QGlyphRun> runsB = reused.glyphRuns();
    ASSERT_EQ(runsA.size(), runsB.size()) << name;
    for (qsizetype i = 0; i < runsA.size(); ++i) {
        EXPECT_EQ(runsA[i].rawFont().familyName(), runsB[i].rawFont().familyName()) << name << ", run " << i;
        EXPECT_EQ(runsA[i].glyphIndexes(), runsB[i].glyphIndexes()) << name << ", run " << i;
        EXPECT_EQ(runsA[i].positions(), runsB[i].positions()) << name << ", run " << i;
    }
    for (int position = 0; position <= fresh.text().size(); position += 5) {
        const QTextLine line = fresh.lineForTextPosition(position);
        ASSERT_EQ(line.lineNumber(), reused.lineForTextPosition(position).lineNumber()) << name << " at " << position;
        EXPECT_EQ(line.cursorToX(position), reused.lineAt(line.lineNumber()).cursorToX(position))
            << name << " at " << position;
    }
}

} // namespace

// A long text laid out, edited and laid out again: the items the edit left
// alone take the glyphs of the first layout, and the layout is the one a
// layout shaping everything makes, glyph for glyph and line for line.
// The items the edit touched, and those of another format or script than
// before, are shaped as usual.
TEST(ShapedItems, ALayoutWithKeptGlyphsIsTheLayoutShapedAfresh)
{
    const QString prose = repeatedTo(QStringLiteral("Lorem ipsum dolor, sit amet\tconsectetur efficitur. "), 12000);
    const QString mixed = repeatedTo(QStringLiteral("word \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 "
                                                  "e\u0301\u0302 ok "),
                                   12000);
    const QString jamo = repeatedTo(QStringLiteral("\u1161\u1162\u1163\u1164"), 12000);
    // Latin first: the letter gives its script to the emoji after it,
    // before the edit and after.
    const QString emoji = QStringLiteral("a") + repeatedTo(QString::fromUtf8("\U0001F468\u200D"), 12000);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    struct Case {
        const char *name;
        QString before;
        QString after;
        QList<QTextLayout::FormatRange> formatsBefore;
        QList<QTextLayout::FormatRange> formatsAfter;
        // Whether the second layout takes kept glyphs at all.
        bool reuses;
    };
    const Case cases[] = {
        {"a letter typed at the end", prose, prose + QStringLiteral("x"), {}, {}, true},
        {"a letter typed in the middle", prose, QString(prose).insert(6001, QStringLiteral("x")), {}, {}, true},
        {"the end cut off", prose, prose.left(9000), {}, {}, true},
        {"bidi, tabs and marks, typed in", mixed, QString(mixed).insert(7000, QStringLiteral("\u05D0")), {}, {}, true},
        {"a run of jamo in pieces", jamo, jamo + QStringLiteral("\u1161"), piecesOf(jamo, 32),
         piecesOf(jamo + QStringLiteral("\u1161"), 32), true},
        {"joined emoji in pieces", emoji, emoji + QStringLiteral("b"), piecesOf(emoji, 33),
         piecesOf(emoji + QStringLiteral("b"), 33), true},
        {"the same text, part of it bold", prose, prose, {}, {{3000, 4000, bold}}, true},
        {"the same text in bold", prose, prose, {}, {{0, int(prose.size()), bold}}, false},
    };
    for (const Case &c : cases) {
        ShapedItems shaped;
        QTextLayout first(c.before, textFont());
        first.setFormats(c.formatsBefore);
        EXPECT_EQ(layOutKeeping(first, &shaped), 0) << c.name;
        ASSERT_FALSE(shaped.isEmpty()) << c.name;

        QTextLayout again(c.after, textFont());
        again.setFormats(c.formatsAfter);
        const int reused = layOutKeeping(again, &shaped);
        EXPECT_EQ(reused > 0, c.reuses) << c.name << ": " << reused << " items took kept glyphs";

        QTextLayout fresh(c.after, textFont());
        fresh.setFormats(c.formatsAfter);
        layOutKeeping(fresh, nullptr);
        expectSameLayout(fresh, again, c.name);
    }
}

// A text too short to be worth its glyphs' memory keeps none, and a layout
// of a text the kept glyphs are not of takes none.
TEST(ShapedItems, KeepsOnlyLongTextsAndGivesOnlyTheirOwnGlyphs)
{
    ShapedItems shaped;
    QTextLayout shortText(QStringLiteral("a short line"), textFont());
    layOutKeeping(shortText, &shaped);
    EXPECT_TRUE(shaped.isEmpty());

    const QString prose = repeatedTo(QStringLiteral("Lorem ipsum dolor sit amet. "), 6000);
    QTextLayout first(prose, textFont());
    layOutKeeping(first, &shaped);
    ASSERT_FALSE(shaped.isEmpty());
    QString other = prose;
    other.replace(QLatin1Char('o'), QLatin1Char('0'));
    QTextLayout second(other, textFont());
    EXPECT_EQ(layOutKeeping(second, &shaped), 0);
    QTextLayout fresh(other, textFont());
    layOutKeeping(fresh, nullptr);
    expectSameLayout(fresh, second, "another text");
}
