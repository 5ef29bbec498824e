#include "editor/widgets/EditorFindBar.h"

#include "editor/TextSearch.h"
#include "editor/widgets/MarkupTextEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaly {
namespace {

QToolButton *button(const QString &text, QWidget *parent)
{
    auto *result = new QToolButton(parent);
    result->setText(text);
    result->setAccessibleName(text);
    result->setAutoRaise(true);
    return result;
}

} // namespace

EditorFindBar::EditorFindBar(MarkupTextEditor &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_findField(new QLineEdit(this))
    , m_replaceField(new QLineEdit(this))
    , m_status(new QLabel(this))
{
    setAccessibleName(tr("Find"));
    setAutoFillBackground(true);
    m_findField->setPlaceholderText(tr("Find"));
    m_findField->setAccessibleName(tr("Find"));
    m_findField->setClearButtonEnabled(true);
    m_replaceField->setPlaceholderText(tr("Replace"));
    m_replaceField->setAccessibleName(tr("Replace"));

    auto *next = button(tr("Next"), this);
    auto *previous = button(tr("Previous"), this);
    auto *replaceOne = button(tr("Replace"), this);
    auto *replaceEvery = button(tr("Replace All"), this);
    auto *close = button(tr("Done"), this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(m_findField, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_replaceField, 1);
    layout->addWidget(replaceOne);
    layout->addWidget(replaceEvery);
    layout->addWidget(m_status);
    layout->addWidget(close);

    connect(m_findField, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(m_replaceField, &QLineEdit::returnPressed, this, &EditorFindBar::replace);
    connect(m_findField, &QLineEdit::textChanged, this, [this] { showStatus(QString()); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(); });
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(replaceOne, &QToolButton::clicked, this, &EditorFindBar::replace);
    connect(replaceEvery, &QToolButton::clicked, this, &EditorFindBar::replaceAll);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_editor.setFocus();
    });
}

void EditorFindBar::open()
{
    show();
    raise();
    m_findField->setFocus();
    m_findField->selectAll();
}

bool EditorFindBar::findNext(bool backwards)
{
    const auto found = TextSearch::find(m_editor.exactText(), m_findField->text(), m_editor.selection(), backwards);
    if (!found) {
        showStatus(m_findField->text().isEmpty() ? QString() : tr("Not found"));
        return false;
    }
    showStatus(QString());
    m_editor.setSelection(*found);
    m_editor.ensureCursorVisible();
    return true;
}

void EditorFindBar::replace()
{
    const QString query = m_findField->text();
    const TextRange selection = m_editor.selection();
    const QString text = m_editor.exactText();
    if (!query.isEmpty() && selection.length == query.size()
        && QStringView(text).mid(selection.start, selection.length).compare(query, Qt::CaseInsensitive) == 0) {
        const QString replacement = m_replaceField->text();
        m_editor.applyEdit({selection, replacement, {selection.start + replacement.size(), 0}});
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
    const int count = int(TextSearch::matches(text, query).size());
    m_editor.applyEdit(*edit);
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
        hide();
        m_editor.setFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorFindBar::showStatus(const QString &status)
{
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

} // namespace tessaly
