#pragma once

#include <QList>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

namespace tessaly {
class EditorViewModel;
}

namespace tessaly::dev {

// One person typing into the note that the windows' editors show, at one
// caret, which starts at the note's end. Lines go into the editors in turn,
// one line each, and are typed in the order given: a line as one edit, or
// key by key, one key a turn of the event loop with no pause between keys
// (nor between the lines so typed). Lines that another writer inserts
// (EditorViewModel::linesAppended: a capture, a link, the bus) move the
// caret as they move a view's: the line being typed is never split.
// `typed` hears the count of lines typed so far after each line.
class WindowTypist {
public:
    WindowTypist(QList<EditorViewModel *> editors, std::function<void(qint64 lines)> typed);

    // `line` ends with its line feed.
    void typeLine(const QString &line) { queue(line, false); }
    void typeKeys(const QString &line) { queue(line, true); }

private:
    struct Line {
        QString text;
        bool byKeys = false;
        qsizetype typed = 0; // characters typed so far
    };
    void queue(const QString &line, bool byKeys);
    void typeNext();
    // Tells the editor typed into the line the caret is on in `text`.
    void tellCaretLine(const QString &text);

    QList<EditorViewModel *> m_editors;
    std::function<void(qint64)> m_typed;
    std::deque<Line> m_lines;
    qint64 m_lineCount = 0;
    qsizetype m_caret = 0;
    QTimer m_turn;
};

} // namespace tessaly::dev
