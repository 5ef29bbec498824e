#include "editor/widgets/MarkupTextEditorCoordinator.h"

#include "editor/EditorAppearance.h"
#include "editor/EditorKeyCommands.h"
#include "editor/EditorViewModel.h"
#include "editor/widgets/MarkupTextEditor.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "themes/ThemeManager.h"
#include "vault/VaultManager.h"
#include "vault/WindowContext.h"

#include <QTextDocument>
#include <QTimer>

namespace tessaly {

MarkupTextEditorCoordinator::MarkupTextEditorCoordinator(EditorViewModel &model, MarkupTextEditor &editor,
                                                         const WindowContext &context, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_textView(&editor)
    , m_context(context)
    , m_highlight(context.settings())
{
    editor.setKeyCommands(
        [this] { return EditorKeyCommands::fromSettings(m_prefixMapping, m_context.settings()); });
    editor.setMediaVault([this] { return m_context.vault() ? m_context.vault()->vaultURL() : QUrl(); });
    connect(&editor, &QTextEdit::textChanged, this, &MarkupTextEditorCoordinator::textDidChange);
    connect(&editor, &QTextEdit::cursorPositionChanged, this, &MarkupTextEditorCoordinator::selectionDidChange);
    connect(&editor, &MarkupTextEditor::titleEdited, this, &MarkupTextEditorCoordinator::titleDidChange);
    connect(&editor, &MarkupTextEditor::linesReplaced, this, [this](int first, int oldCount, int newCount) {
        if (!m_isLoadingNote)
            m_highlight.linesReplaced(first, oldCount, newCount);
        m_completionResults.linesReplaced(first, oldCount, newCount);
    });
    connect(&editor, &MarkupTextEditor::appearanceChanged, this, &MarkupTextEditorCoordinator::scheduleUpdate);
    connect(&context.settings(), &Settings::changed, this, [this](const QString &key) {
        if (EditorAppearance::isAppearanceKey(key))
            applyAppearance();
    });
    // A text the view did not type is shown at once: keys that reach the
    // view before the next turn of the event loop must edit the note the
    // model now holds, not the text the view still shows. While a note is
    // being loaded its id, title and text change one after the other; the
    // view takes them together when the load ends.
    connect(&model, &EditorViewModel::textChanged, this, &MarkupTextEditorCoordinator::showModelText);
    // Lines another writer appends or prepends are inserted where they go,
    // each caret kept on its line; a diff of the whole text could not tell
    // whether a caret at the end belongs before or after them. The model
    // still holds the text before them.
    connect(&model, &EditorViewModel::linesAppended, this,
            [this](qsizetype position, const QString &text, bool caretFollows) {
                MarkupTextEditor *textView = showsModelNote();
                if (!textView || textView->exactText() != m_model.text())
                    return;
                m_isProgrammaticUpdate = true;
                textView->insertAt(position, text, caretFollows);
                m_isProgrammaticUpdate = false;
                // The caret kept its line, which may have moved on.
                m_model.setCursorLine(textView->cursorLine());
            });
    // Every change of the view's text reaches the other windows' views of
    // the note through the model, as a step of the note's one history; the
    // changes they make come back here and are applied at once, as the same
    // steps. A view that cannot follow them takes the text whole.
    model.setViewReportsEdits(true);
    connect(&editor, &QObject::destroyed, this, [this] { m_model.setViewReportsEdits(false); });
    connect(&editor, &MarkupTextEditor::edited, this, [this](const NoteEdit &edit) {
        if (m_textView)
            m_model.viewEdited(edit, m_textView->exactText());
    });
    connect(&model, &EditorViewModel::editOfOtherEditor, this, [this](const NoteEdit &edit, const QString &text) {
        MarkupTextEditor *textView = showsModelNote();
        if (!textView)
            return;
        // A view that came to the note after the step has none to undo.
        const QTextDocument *document = textView->document();
        const bool behind = (edit.step == NoteEdit::Step::undo && !document->isUndoAvailable())
            || (edit.step == NoteEdit::Step::redo && !document->isRedoAvailable());
        m_isProgrammaticUpdate = true;
        textView->applyEditOfOtherView(edit);
        if (textView->exactText() != text) {
            if (!behind)
                qCWarning(log::contentView, "The editor could not follow another window's step; it takes its text");
            textView->takeTextAnew(text);
        }
        m_isProgrammaticUpdate = false;
    });
    // An undo or redo past the start of this view's history is the note's
    // all the same: another view that has the step takes it.
    connect(&editor, &MarkupTextEditor::historyEnded, this,
            [this](NoteEdit::Step step) { m_model.stepElsewhere(step); });
    connect(&model, &EditorViewModel::historyStepAsked, this, [this](NoteEdit::Step step) {
        if (MarkupTextEditor *textView = showsModelNote())
            step == NoteEdit::Step::undo ? textView->undo() : textView->redo();
    });
    connect(&model, &EditorViewModel::textOfOtherEditorTaken, this, [this](const QString &text) {
        if (MarkupTextEditor *textView = showsModelNote()) {
            m_isProgrammaticUpdate = true;
            textView->takeTextAnew(text);
            m_isProgrammaticUpdate = false;
        }
    });
    connect(&model, &EditorViewModel::noteIdChanged, this, &MarkupTextEditorCoordinator::showModelText);
    connect(&model, &EditorViewModel::isLoadingNoteChanged, this, [this](bool loading) {
        if (!loading)
            showModelText();
    });
    connect(&model, &EditorViewModel::noteTitleChanged, this, &MarkupTextEditorCoordinator::scheduleUpdate);
    connect(&model, &EditorViewModel::prefixMappingChanged, this, &MarkupTextEditorCoordinator::scheduleUpdate);
    connect(&model, &EditorViewModel::completionResultsChanged, this, [this] {
        m_completionResults.reset(m_model.completionResults());
        scheduleUpdate();
    });
    // A sync of another text may bring the results the last one brought,
    // which have moved since.
    connect(&model, &EditorViewModel::lastProcessedItemsChanged, this, [this] {
        m_completionResults.reset(m_model.completionResults());
        scheduleUpdate();
    });
    applyAppearance();
    update();
}

MarkupTextEditor *MarkupTextEditorCoordinator::showsModelNote() const
{
    if (m_isUpdatingFromUser || m_model.isLoadingNote() || m_shownNoteId != m_model.noteId())
        return nullptr;
    return m_textView;
}

void MarkupTextEditorCoordinator::applyAppearance()
{
    MarkupTextEditor *textView = m_textView;
    if (!textView)
        return;
    const EditorAppearance appearance = EditorAppearance::fromSettings(m_context.settings());
    textView->setEditorFont(appearance.fontFamily, appearance.fontSize);
    textView->setPaperStyle(appearance.paperStyle);
    textView->setBackgroundOpacity(appearance.backgroundOpacity);
}

void MarkupTextEditorCoordinator::followTheme(const ThemeManager &themes)
{
    if (m_textView)
        m_textView->setTheme(themes.currentTheme());
    connect(&themes, &ThemeManager::currentThemeChanged, this, [this, &themes] {
        if (m_textView)
            m_textView->setTheme(themes.currentTheme());
    });
}

MarkupTextEditorCoordinator::~MarkupTextEditorCoordinator()
{
    m_model.setViewReportsEdits(false);
    if (m_textView) {
        m_textView->setKeyCommands(nullptr);
        m_textView->setMediaVault(nullptr);
    }
}

void MarkupTextEditorCoordinator::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        if (m_updateScheduled)
            update();
    });
}

void MarkupTextEditorCoordinator::showModelText()
{
    if (m_isUpdatingFromUser || m_model.isLoadingNote())
        scheduleUpdate();
    else
        update();
}

void MarkupTextEditorCoordinator::update()
{
    m_updateScheduled = false;
    MarkupTextEditor *textView = m_textView;
    if (!textView)
        return;

    if (!m_isUpdatingTitleFromUser)
        textView->setTitle(m_model.noteTitle());

    if (!m_isUpdatingFromUser) {
        const bool anotherNote = m_shownNoteId != m_model.noteId();
        if (anotherNote || textView->exactText() != m_model.text()) {
            m_isProgrammaticUpdate = true;
            if (anotherNote)
                loadModelNote();
            else
                textView->replaceText(m_model.text());
            m_isProgrammaticUpdate = false;
            m_shownNoteId = m_model.noteId();
        }
    }

    m_prefixMapping = m_model.prefixMapping();
    textView->setMediaPrefix(m_prefixMapping.prefix(ItemType::media));
    // Items of another text (the model's text moved on since its last sync,
    // or the editor was not given the model's text) would colour the lines
    // by other lines' items: the pass parses the shown text instead.
    const bool itemsFitText = m_model.lastProcessedText() == textView->exactText();
    applyHighlighting(itemsFitText ? m_model.lastHighlightItems() : QList<HighlightItem>());
}

void MarkupTextEditorCoordinator::applyHighlighting(const QList<HighlightItem> &items)
{
    MarkupTextEditor *textView = m_textView;
    if (!textView)
        return;
    const HighlightModel::Appearance appearance{textView->theme().id(), textView->editorFontFamily(),
                                                textView->editorFontSize()};
    // Without items, only the lines the edits since the last pass can affect
    // are parsed, each read from the view on its own.
    const HighlightModel::Pass pass = items.isEmpty()
        ? m_highlight.highlightEdits({textView->document()->blockCount(),
                                      [textView](int line) { return textView->exactLine(line); },
                                      [textView] { return textView->exactText(); }},
                                     shownCompletionResults(), appearance, m_prefixMapping)
        : m_highlight.highlight(textView->exactText(), shownCompletionResults(), items, appearance,
                                m_prefixMapping);
    textView->applyLineStyles(m_highlight.styles(), pass.changedLines);
}

void MarkupTextEditorCoordinator::loadModelNote()
{
    MarkupTextEditor *textView = m_textView;
    const QString &text = m_model.text();
    // A pass over no text leaves the styles of the last one; the load
    // reports its lines as any edit does.
    if (text.isEmpty()) {
        textView->loadText(text);
        return;
    }
    // The load's own report of its lines comes after the pass, which styles
    // the new text already, so it is not passed on; the replacement is
    // reported before the pass instead. Unreported, a pass after one over
    // the lines of a few edits alone took the new text for the text it had
    // styled, and the note opened with the last note's styles.
    m_highlight.linesReplaced(0, textView->document()->blockCount(), int(text.count(u'\n')) + 1);
    const bool itemsFitText = m_model.lastProcessedText() == text;
    m_highlight.highlight(text, itemsFitText ? m_model.completionResults() : QMap<int, bool>(),
                          itemsFitText ? m_model.lastHighlightItems() : QList<HighlightItem>(),
                          {textView->theme().id(), textView->editorFontFamily(), textView->editorFontSize()},
                          m_model.prefixMapping());
    m_isLoadingNote = true;
    textView->loadText(text, m_highlight.styles());
    m_isLoadingNote = false;
    m_highlight.stylesShown();
}

const QMap<int, bool> &MarkupTextEditorCoordinator::shownCompletionResults() const
{
    if (m_textView && m_model.lastProcessedText() == m_textView->exactText())
        return m_model.completionResults();
    return m_completionResults.results();
}

void MarkupTextEditorCoordinator::textDidChange()
{
    if (m_isProgrammaticUpdate || !m_textView)
        return;
    m_isUpdatingFromUser = true;
    m_model.setText(m_textView->exactText());
    m_isUpdatingFromUser = false;
    applyHighlighting({});
}

void MarkupTextEditorCoordinator::titleDidChange(const QString &title)
{
    m_isUpdatingTitleFromUser = true;
    m_model.setNoteTitle(title);
    m_isUpdatingTitleFromUser = false;
}

void MarkupTextEditorCoordinator::selectionDidChange()
{
    if (m_isProgrammaticUpdate || !m_textView)
        return;
    m_model.setCursorLine(m_textView->cursorLine());
}

} // namespace tessaly

#include "moc_MarkupTextEditorCoordinator.cpp"
