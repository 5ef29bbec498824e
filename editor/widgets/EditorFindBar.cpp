/*
 * Runs find and replace over the text of a markup editor from a small grid of fields and buttons.
 * The buttons, and Return in either field, lead to findNext, replace or replaceAll, which read the
 * editor's exact text afresh, leave the matching to TextSearch and give the outcome back as a
 * selection or a user edit. No list of matches is kept between calls: the editor's selection is
 * the search position, so a step starts from wherever the user has moved it. The status line
 * appears only when it has words to show, and heightChanged tells the owner when that changes the
 * bar's height.
 */
#include "editor/widgets/EditorFindBar.h"

#include "chrome/DrawnTextField.h"
#include "editor/TextSearch.h"
#include "editor/widgets/MarkupTextEditor.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

namespace tessaly {
namespace {

// A button showing `text`, named `name` for tooltips and accessibility.
QToolButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *result = new QToolButton(parent);
    result->setText(text);
    result->setToolTip(name);
    // The arrow buttons show a bare glyph, so the name is what a screen reader has to go by.
    result->setAccessibleName(name);
    result->setAutoRaise(true);
    return result;
}

} // namespace

// The editor is kept as a reference and must outlive the bar; the widgets made here are children
// and go with the bar.
EditorFindBar::EditorFindBar(MarkupTextEditor &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_findField(new DrawnTextField(this))
    , m_replaceField(new DrawnTextField(this))
    , m_status(new QLabel(this))
{
    setAccessibleName(tr("Find"));
    setAutoFillBackground(true);
    m_findField->setFrame(true);
    m_replaceField->setFrame(true);
    m_findField->setPlaceholderText(tr("Find"));
    m_findField->setAccessibleName(tr("Find"));
    m_findField->setMinimumWidth(90);
    m_replaceField->setMinimumWidth(90);
    m_replaceField->setPlaceholderText(tr("Replace"));
    m_replaceField->setAccessibleName(tr("Replace"));

    auto *next = button(QStringLiteral("›"), tr("Next"), this);
    auto *previous = button(QStringLiteral("‹"), tr("Previous"), this);
    auto *replaceOne = button(tr("Replace"), tr("Replace"), this);
    auto *replaceEvery = button(tr("All"), tr("Replace All"), this);
    auto *close = button(tr("Done"), tr("Done"), this);

    // Two rows, so that the fields keep a usable width in a narrow editor.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(m_findField, 0, 0);
    layout->addWidget(previous, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(close, 0, 3);
    // Spans two columns because this row has one button fewer than the first: Replace then stands
    // under Next, and All under Done.
    layout->addWidget(m_replaceField, 1, 0, 1, 2);
    layout->addWidget(replaceOne, 1, 2);
    layout->addWidget(replaceEvery, 1, 3);
    layout->addWidget(m_status, 2, 0, 1, 4);
    // The fields' column alone takes up spare width.
    layout->setColumnStretch(0, 1);
    m_status->hide();

    connect(m_findField, &DrawnTextField::returnPressed, this, [this] { findNext(); });
    connect(m_replaceField, &DrawnTextField::returnPressed, this, &EditorFindBar::replace);
    // A message such as "Not found" belongs to the old query, so typing clears it.
    connect(m_findField, &DrawnTextField::textEdited, this, [this] { showStatus(QString()); });
    // clicked carries a checked flag; the lambda keeps it from arriving as findNext's backwards
    // argument.
    connect(next, &QToolButton::clicked, this, [this] { findNext(); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(replaceOne, &QToolButton::clicked, this, &EditorFindBar::replace);
    connect(replaceEvery, &QToolButton::clicked, this, &EditorFindBar::replaceAll);
    connect(close, &QToolButton::clicked, this, &EditorFindBar::dismiss);
}

void EditorFindBar::dismiss()
{
    hide();
    Q_EMIT heightChanged();
    m_editor.setFocus();
}

void EditorFindBar::open()
{
    show();
    Q_EMIT heightChanged();
    raise();
    m_findField->setFocus();
    // With the old query selected, typing replaces it and Return repeats it.
    m_findField->selectAll();
}

bool EditorFindBar::findNext(bool backwards)
{
    const auto found = TextSearch::find(m_editor.exactText(), m_findField->text(), m_editor.selection(), backwards);
    if (!found) {
        // An empty field is not a failed search, so it clears the status instead of reporting one.
        showStatus(m_findField->text().isEmpty() ? QString() : tr("Not found"));
        return false;
    }
    showStatus(QString());
    // The match becomes both the start of the next search and the text that replace() will act on.
    m_editor.setSelection(*found);
    m_editor.ensureCursorVisible();
    return true;
}

void EditorFindBar::replace()
{
    const QString query = m_findField->text();
    const TextRange selection = m_editor.selection();
    const QString text = m_editor.exactText();
    // Pressing Replace with no match selected only moves to one; the next press replaces it. In
    // "one two" with the query "Two", the selection {4, 3} passes both tests, since case is
    // ignored.
    if (!query.isEmpty() && selection.length == query.size()
        && QStringView(text).mid(selection.start, selection.length).compare(query, Qt::CaseInsensitive) == 0) {
        const QString replacement = m_replaceField->text();
        // The last member is the selection after the edit: an empty one behind the new text.
        // Putting "three" at 4 leaves the cursor at 4 + 5 = 9, so findNext does not start inside
        // the replacement. A refused edit ends the step without moving on.
        if (!m_editor.applyUserEdit({selection, replacement, {selection.start + replacement.size(), 0}}))
            return;
    }
    findNext();
}

int EditorFindBar::replaceAll()
{
    const QString text = m_editor.exactText();
    const QString query = m_findField->text();
    const auto edit = TextSearch::replaceAll(text, query, m_replaceField->text());
    if (!edit) {
        showStatus(query.isEmpty() ? QString() : tr("Not found"));
        return 0;
    }
    // Counted on the copy taken before the edit, since the matches are gone from the editor's text
    // afterwards.
    const int count = int(TextSearch::matches(text, query).size());
    if (!m_editor.applyUserEdit(*edit))
        return 0;
    showStatus(tr("%n replaced", nullptr, count));
    return count;
}

void EditorFindBar::keyPressEvent(QKeyEvent *event)
{
    // The fields leave Return to their parent, which must not pass it on to
    // the text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    // The base class ignores other keys, so they travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

void EditorFindBar::showStatus(const QString &status)
{
    m_status->setText(status);
    // isVisibleTo asks for the label's own state even while the bar is hidden, when isVisible
    // would be false. Changing one message for another keeps the line shown and signals nothing.
    if (m_status->isVisibleTo(this) != !status.isEmpty()) {
        m_status->setVisible(!status.isEmpty());
        Q_EMIT heightChanged();
    }
}

} // namespace tessaly

#include "moc_EditorFindBar.cpp"
