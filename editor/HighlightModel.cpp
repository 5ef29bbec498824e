#include "HighlightModel.h"

#include "editor/LineSplice.h"
#include "editor/MovingCompletionResults.h"
#include "platform/Settings.h"
#include "storage/ItemSettings.h"
#include "storage/CalloutStore.h"

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// The parts of a key that do not describe the text.
HighlightKey withoutText(HighlightKey key)
{
    key.textHash = 0;
    key.textLength = -1;
    return key;
}

bool sameGrouping(const HighlightKey &a, const HighlightKey &b)
{
    return a.lockedTypes == b.lockedTypes && a.prefixMapping == b.prefixMapping && a.blocksDisabled == b.blocksDisabled;
}

} // namespace

HighlightModel::HighlightModel(const Settings &settings) : m_settings(settings) {}

HighlightStyler::Rules HighlightModel::rules(const PrefixMapping &prefixMapping) const
{
    return {loadDisabledPrefixes(m_settings), loadBlocksDisabled(m_settings), prefixMapping, CalloutStore()};
}

void HighlightModel::stylesShown()
{
    m_applied.shown(m_styles);
    m_edited.reset();
    m_linesMoved = false;
}

void HighlightModel::linesReplaced(int first, int oldCount, int newCount)
{
    m_applied.replaceLines(first, oldCount, newCount);
    // The results in the key move as the view's do (MovingCompletionResults),
    // so that results that only moved with the edits still match them.
    if (m_key.completionResults && oldCount != newCount) {
        MovingCompletionResults moved;
        moved.reset(*m_key.completionResults);
        moved.linesReplaced(first, oldCount, newCount);
        m_key.completionResults = moved.results();
    }

    // Counted as AppliedLineStyles counts them, so that the styles and the
    // walk stay line for line with the applied styles. The lines the edit
    // kept hold their old style and step until the next pass; only the
    // lines it added or removed are.
    const qsizetype size = m_styles.size();
    const LineSplice splice = LineSplice::of(size, first, oldCount, newCount);
    const int at = splice.at;
    const int removed = splice.removed;
    const int added = splice.added;
    if (splice.movesLines())
        m_linesMoved = true;
    splice.move(m_styles, LineStyle());
    if (m_hasWalk && qsizetype(m_stepReach.size()) == size)
        splice.move(m_stepReach, notAStep);
    else
        m_hasWalk = false;

    const int end = at + added;
    if (!m_edited) {
        m_edited = {at, end};
    } else {
        const auto [editedFirst, editedEnd] = *m_edited;
        const int movedEnd = editedEnd >= at + removed ? editedEnd + added - removed : end;
        m_edited = {std::min(editedFirst, at), std::max(end, movedEnd)};
    }
}

HighlightModel::Pass HighlightModel::highlight(const QString &text, const QMap<int, bool> &completionResults,
                                               const QList<HighlightItem> &items,
                                               const Appearance &appearance, const PrefixMapping &prefixMapping)
{
    if (text.isEmpty())
        return {};

    HighlightStyler::Rules lineRules = rules(prefixMapping);
    HighlightKey key{qHash(text),            text.size(),           completionResults,
                     appearance.themeId,     appearance.fontFamily, appearance.fontSize,
                     lineRules.lockedTypes,  prefixMapping.rawValue(), lineRules.blocksDisabled};
    // After a pass that read only some lines the key knows no hash of the
    // text; the walk then stands for it while no edit was reported since.
    // Edits that left the text as it was and kept its lines where they were
    // left the styles and the walk as they were too.
    const bool sameText = m_keyHasText
        ? key.textHash == m_key.textHash && key.textLength == m_key.textLength && (!m_edited || !m_linesMoved)
        : m_hasWalk && !m_edited;
    if (sameText && withoutText(key) == withoutText(m_key)) {
        m_edited.reset();
        m_linesMoved = false;
        return {false, m_applied.apply(m_styles)};
    }

    if (!key.sameAppearance(m_key))
        m_applied.invalidate();
    const bool groupingKept = sameText && sameGrouping(key, m_key);
    m_key = std::move(key);
    m_keyHasText = true;
    lineRules.callouts = CalloutStore::load(m_settings);
    if (items.isEmpty()) {
        walkWhole(text, completionResults, lineRules);
    } else {
        m_styles = m_styler.styles(text, completionResults, items, lineRules);
        // Items of the text the walk was made for leave it as it was.
        m_hasWalk = m_hasWalk && groupingKept && qsizetype(m_stepReach.size()) == m_styles.size();
        m_edited.reset();
        m_linesMoved = false;
    }
    return {true, m_applied.apply(m_styles)};
}

HighlightModel::Pass HighlightModel::highlightEdits(const Lines &lines, const QMap<int, bool> &completionResults,
                                                    const Appearance &appearance, const PrefixMapping &prefixMapping)
{
    HighlightStyler::Rules lineRules = rules(prefixMapping);
    const HighlightKey key{0,
                           -1,
                           completionResults,
                           appearance.themeId,
                           appearance.fontFamily,
                           appearance.fontSize,
                           lineRules.lockedTypes,
                           prefixMapping.rawValue(),
                           lineRules.blocksDisabled};
    const int count = lines.count;
    const bool buildsOn = m_hasWalk && key == withoutText(m_key) && m_styles.size() == count
        && qsizetype(m_stepReach.size()) == count && m_applied.lineCount() == count;
    if (buildsOn && !m_edited)
        return {};
    // Past half the text, reading it whole is the quicker way.
    if (!buildsOn || m_edited->second - m_edited->first > count / 2)
        return highlight(lines.text(), completionResults, {}, appearance, prefixMapping);

    const int editedFirst = std::min(m_edited->first, count - 1);
    const int editedEnd = std::min(m_edited->second, count);
    const int from = restartLine(editedFirst);
    lineRules.callouts = CalloutStore::load(m_settings);
    const MarkupParser &parser = m_styler.parser(prefixMapping);
    const std::function<ParsedLine(qsizetype)> parsed = [&](qsizetype n) {
        return parser.parseLine(lines.line(int(n)), int(n), lineRules.lockedTypes, lineRules.blocksDisabled);
    };
    int end = from;
    BlockParser().walkFrom(count, parsed, from, lineRules.lockedTypes, lineRules.blocksDisabled,
                           [&](const BlockParser::Step &step) {
                               // Read before the step overwrites the lines it covers.
                               const bool rejoins = step.next >= editedEnd && step.next < count
                                   && m_stepReach[size_t(step.next)] != notAStep;
                               takeStep(step, count, lines.line, completionResults, lineRules);
                               end = int(step.next);
                               return !rejoins;
                           });
    m_edited.reset();
    m_linesMoved = false;
    m_keyHasText = false;
    m_key.completionResults = completionResults;
    return {true, m_applied.apply(m_styles, from, end)};
}

int HighlightModel::restartLine(int first) const
{
    // The last line the walk stood on up to `first`, or an earlier one whose
    // step read `first` or past it: none before that reads an edited line.
    int restart = -1;
    for (int line = first; line >= 0; --line) {
        const int reach = m_stepReach[size_t(line)];
        if (reach != notAStep && (restart < 0 || reach == toTheEnd || line + reach >= first))
            restart = line;
        if (restart >= 0 && m_longestReach != toTheEnd && line + m_longestReach < first)
            break;
    }
    return std::max(restart, 0);
}

void HighlightModel::walkWhole(const QString &text, const QMap<int, bool> &completionResults,
                               const HighlightStyler::Rules &rules)
{
    MarkupParser::Reader reader(m_styler.parser(rules.prefixMapping), text, rules.lockedTypes, rules.blocksDisabled);
    const qsizetype count = reader.lineCount();
    m_styles = QList<LineStyle>(count);
    m_stepReach.assign(size_t(count), notAStep);
    m_longestReach = 0;
    // The walk asks for each line once, in order; its text is kept until
    // the line is styled.
    std::vector<QString> lineTexts(static_cast<size_t>(count));
    const std::function<ParsedLine(qsizetype)> parsed = [&](qsizetype n) {
        ParsedLine line;
        reader.next(line);
        Q_ASSERT(line.lineNumber == n);
        lineTexts[size_t(n)] = line.rawText;
        return line;
    };
    const std::function<QString(int)> lineText = [&](int n) { return std::exchange(lineTexts[size_t(n)], QString()); };
    BlockParser().walkFrom(count, parsed, 0, rules.lockedTypes, rules.blocksDisabled,
                           [&](const BlockParser::Step &step) {
                               takeStep(step, count, lineText, completionResults, rules);
                               return true;
                           });
    m_hasWalk = true;
    m_edited.reset();
    m_linesMoved = false;
}

void HighlightModel::takeStep(const BlockParser::Step &step, qsizetype lineCount,
                              const std::function<QString(int)> &lineText,
                              const QMap<int, bool> &completionResults, const HighlightStyler::Rules &rules)
{
    const int first = int(step.first);
    const int next = int(step.next);
    const int reach = step.reach >= lineCount ? toTheEnd : int(step.reach - step.first);
    m_stepReach[size_t(first)] = reach;
    std::fill(m_stepReach.begin() + first + 1, m_stepReach.begin() + next, notAStep);
    m_longestReach = std::max(m_longestReach, reach);

    // A step makes at most one item per line; most make one for one line.
    const ProcessedItem *single = nullptr;
    std::vector<const ProcessedItem *> itemOfLine;
    if (next - first == 1) {
        single = step.items.isEmpty() ? nullptr : &step.items.constLast();
    } else {
        itemOfLine.assign(size_t(next - first), nullptr);
        for (const ProcessedItem &item : step.items) {
            if (item.lineNumber >= first && item.lineNumber < next)
                itemOfLine[size_t(item.lineNumber - first)] = &item;
        }
    }
    for (int line = first; line < next; ++line) {
        const ProcessedItem *item = itemOfLine.empty() ? single : itemOfLine[size_t(line - first)];
        m_styles[line] = item ? HighlightStyler::lineStyle(lineText(line), line, item, completionResults, rules)
                              : LineStyle();
    }
}

} // namespace tessaly
