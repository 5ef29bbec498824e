#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

class DrawnTextField;
class MarkupTextEditor;

// The small find bar the editor shows for Ctrl+F: a search field, a
// replacement field, Next, Previous, Replace and Replace All. It searches the
// editor's exact text ignoring case and edits through the editor's own edit
// path, so each replacement is one undo step. Escape hides it and gives the
// focus back to the text.
//
// Main thread only.
class EditorFindBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorFindBar(MarkupTextEditor &editor, QWidget *parent = nullptr);

    DrawnTextField *findField() const { return m_findField; }
    DrawnTextField *replaceField() const { return m_replaceField; }

    // Shows the bar with the search field focused and its text selected.
    void open();
    // Hides the bar and gives the focus back to the text.
    void dismiss();
    // Selects the next (or previous) match; false when there is none.
    bool findNext(bool backwards = false);
    // Replaces the selection when it is a match, then finds the next one.
    void replace();
    // Replaces every match as one undo step; how many were replaced.
    int replaceAll();

Q_SIGNALS:
    // Shown, hidden, or grown or shrunk by its status line: the editor
    // makes room for it.
    void heightChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showStatus(const QString &status);

    MarkupTextEditor &m_editor;
    DrawnTextField *m_findField;
    DrawnTextField *m_replaceField;
    QLabel *m_status;
};

} // namespace tessaly
