#include "ItemCuts.h"

#include "TessalyCore/Graphemes.h"

#include <QTextLayout>
#include <QtGui/private/qfontengine_p.h>
#include <QtGui/private/qtextengine_p.h>

#include <algorithm>
#include <vector>

// Written against the text engine of Qt 6.4 (its items, their positions and
// analysis, shaped lazily one item at a time, each item's resolved format
// kept by its index): a later Qt may cut elsewhere or keep more per item.
static_assert(QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0),
              "ItemCuts reaches into QTextEngine's items: check it against this Qt's text engine");

namespace tessaly {

namespace {

bool sameAnalysis(const QScriptAnalysis &a, const QScriptAnalysis &b)
{
    return a.script == b.script && a.bidiLevel == b.bidiLevel && a.flags == b.flags;
}

// Whether the item holds only characters of no script of their own
// (spaces, digits, punctuation).
bool ofNoScript(const QString &text, int from, int to)
{
    for (int at = from; at < to; ++at) {
        if (QChar::script(text.at(at).unicode()) != QChar::Script_Common)
            return false;
    }
    return from < to;
}

} // namespace

void ItemCuts::keepCharactersWhole(QTextLayout &layout)
{
    QTextEngine *engine = layout.engine();
    if (!engine->layoutData || engine->layoutData->items.size() < 2)
        return;
    QScriptItemArray &items = engine->layoutData->items;
    const QString &text = engine->layoutData->string;

    // Spaces, digits and punctuation take the script of the letters before
    // them; where no font has those letters' script (Devanagari with no
    // font for it), the layout draws all of them as the boxes of a font of
    // no family, a space as a box too. Apart from those letters (the
    // formats of FontCoverage end there), they are shaped as of no script,
    // in the text's own font: a space is drawn as a space.
    bool moved = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QScriptItem &item = items[i];
        const int end = i + 1 < items.size() ? items[i + 1].position : int(text.size());
        if (item.num_glyphs == 0 && item.analysis.script != QChar::Script_Common
            && ofNoScript(text, item.position, end) && engine->fontEngine(item)->type() == QFontEngine::Box) {
            item.analysis.script = QChar::Script_Common;
            moved = true;
        }
    }

    // The edges of the layout's formats, where a cut is the program's.
    std::vector<int> formatEdges;
    const QList<QTextLayout::FormatRange> formats = engine->formats();
    formatEdges.reserve(std::size_t(formats.size()) * 2);
    for (const QTextLayout::FormatRange &range : formats) {
        formatEdges.push_back(range.start);
        formatEdges.push_back(range.start + range.length);
    }
    std::sort(formatEdges.begin(), formatEdges.end());

    // Items are neither added nor dropped: the engine keeps each item's
    // format by its index. Only a cut between two items moves, and never
    // over a whole item, so the positions stay strictly increasing; an item
    // already shaped (a layout laid out again) is left as it is.
    for (qsizetype i = 1; i < items.size(); ++i) {
        QScriptItem &before = items[i - 1];
        QScriptItem &item = items[i];
        const int cut = item.position;
        if (cut <= 0 || cut >= text.size() || before.num_glyphs != 0 || item.num_glyphs != 0)
            continue;
        const int after = i + 1 < items.size() ? items[i + 1].position : int(text.size());
        if (text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate()) {
            if (cut - 1 > before.position)
                item.position = cut - 1;
            else if (cut + 1 < after)
                item.position = cut + 1;
            moved = moved || item.position != cut;
        }
        // The surrogate pair may itself be inside a longer character (a
        // skin tone after an emoji).
        const int scalarEdge = item.position;
        if (!sameAnalysis(before.analysis, item.analysis)
            || std::binary_search(formatEdges.begin(), formatEdges.end(), cut)
            || Graphemes::surelyStartsCharacter(text, scalarEdge))
            continue;
        const int start = int(Graphemes::edge(text, scalarEdge, false));
        if (start < scalarEdge && start > before.position) {
            item.position = start;
            moved = true;
        }
    }
    // Without its cache a layout drops its items at endLayout() and cuts
    // the text again, where Qt cuts it, whenever it is drawn or asked for
    // glyphs: a layout whose cuts moved (or whose items of no script were
    // told so) keeps them, and its glyphs with them, until its text or
    // formats change and it is laid out again.
    if (moved)
        layout.setCacheEnabled(true);
}

} // namespace tessaly
