#include "WindowTypist.h"

#include "editor/EditorViewModel.h"

#include <algorithm>

namespace tessaly::dev {

WindowTypist::WindowTypist(QList<EditorViewModel *> editors, std::function<void(qint64 lines)> typed)
    : m_editors(std::move(editors)), m_typed(std::move(typed))
{
    EditorViewModel &first = *m_editors.first();
    m_caret = first.text().size();
    // Every editor of the note hears of an insertion; the first stands for all.
    QObject::connect(&first, &EditorViewModel::linesAppended, &m_turn,
                     [this](qsizetype position, const QString &text, bool caretFollows) {
                         if (position < m_caret || (position == m_caret && caretFollows))
                             m_caret += text.size();
                         // Heard before the editors take the lines.
                         tellCaretLine(QString(m_editors.first()->text()).insert(position, text));
                     });
    // A zero timer fires once a turn of the event loop, after what came in.
    m_turn.setInterval(0);
    QObject::connect(&m_turn, &QTimer::timeout, [this] { typeNext(); });
}

void WindowTypist::queue(const QString &line, bool byKeys)
{
    m_lines.push_back({line, byKeys});
    m_turn.start();
}

void WindowTypist::typeNext()
{
    if (m_lines.empty()) {
        m_turn.stop();
        return;
    }
    Line &line = m_lines.front();
    EditorViewModel &editor = *m_editors[m_lineCount % m_editors.size()];
    qsizetype size = line.text.size() - line.typed;
    if (line.byKeys) {
        const bool pair = line.text.at(line.typed).isHighSurrogate() && line.typed + 1 < line.text.size();
        size = pair ? 2 : 1;
    }
    const QString text = editor.text();
    m_caret = std::clamp(m_caret, qsizetype(0), text.size());
    editor.setText(text.left(m_caret) + line.text.mid(line.typed, size) + text.mid(m_caret));
    m_caret += size;
    tellCaretLine(editor.text());
    line.typed += size;
    if (line.typed < line.text.size())
        return;
    m_lines.pop_front();
    m_typed(++m_lineCount);
}

void WindowTypist::tellCaretLine(const QString &text)
{
    // As a view tells its caret's line after every key and every append:
    // an append leaves an empty last line the caret is on last.
    const qsizetype caret = std::clamp(m_caret, qsizetype(0), text.size());
    m_editors[m_lineCount % m_editors.size()]->setCursorLine(
        int(QStringView(text).left(caret).count(QLatin1Char('\n'))));
}

} // namespace tessaly::dev
