// shot browser: the note browser drawn over the notes of the data folder's
// database, as a window of the given size would show it.

#include "ShotView.h"

#include "browser/BrowserListModel.h"
#include "browser/NoteListViewModel.h"
#include "browser/widgets/NoteBrowserView.h"
#include "chrome/DrawnTextField.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "shell/PaneToggle.h"
#include "storage/AppDatabase.h"
#include "themes/Theme.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace tessaly::dev {
namespace {

QImage drawBrowser(Args &args)
{
    const QSize size = shotSize(args, {420, 640});
    const Theme &theme = shotTheme(args);
    const auto query = args.option(QStringLiteral("--search"));
    const bool trashExpanded = args.flag(QStringLiteral("--trash-expanded"));
    const bool toolbar = args.flag(QStringLiteral("--toolbar"));
    const bool newNote = args.flag(QStringLiteral("--new-note"));
    const bool rename = args.flag(QStringLiteral("--rename"));
    const auto typed = args.option(QStringLiteral("--typed"));

    auto database = AppDatabase::openOrExit(AppPaths::databaseFile());
    WindowContext context(*database, Settings::shared());
    NoteListViewModel notes(context);
    NoteBrowserView browser(notes, theme);
    // What the window tells the browser: whether the rendered pane is shown.
    browser.setShowRenderedPane(PaneToggle::visibility(Settings::shared()).rendered);
    notes.startObserving();
    // Both lists arrive on the event loop.
    bool live = false;
    bool trash = false;
    QObject::connect(&notes, &NoteListViewModel::notesChanged, [&] { live = true; });
    QObject::connect(&notes, &NoteListViewModel::trashedNotesChanged, [&] { trash = true; });
    const QDeadlineTimer deadline(5000);
    while (!(live && trash) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);

    if (query) {
        notes.setSearching(true);
        notes.setSearchQuery(*query);
    }
    browser.rows().setTrashExpanded(trashExpanded);
    if (toolbar)
        browser.showToolbarInitially();
    const QList<qint64> shown = browser.rows().displayedNoteIds();
    if (!shown.isEmpty())
        browser.setHighlightedNoteId(shown.first());
    // The new-note field open at the list's head.
    if (newNote)
        browser.beginNewNote();
    // The first note's title in the rename field, as a double click opens it.
    if (rename && !shown.isEmpty())
        browser.requestRename(shown.first());
    // A text typed into the field that has the keyboard: the new note's
    // title, the rename field or the search, its last three characters
    // selected (shift and the left arrow), so that the selection shows too.
    if (typed) {
        QApplication::processEvents();
        DrawnTextField *drawn = browser.list()->findChild<DrawnTextField *>(QStringLiteral("renameField"));
        if (!drawn)
            drawn = newNote ? browser.newNoteField() : browser.searchField();
        if (drawn) {
            drawn->setText(*typed);
            QTextCursor cursor = drawn->textCursor();
            cursor.setPosition(int(typed->size()));
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 3);
            drawn->setTextCursor(cursor);
        }
    }
    return renderWidget(browser, size);
}

const ShotRegistrar browserShot{
    {QStringLiteral("browser"),
     QStringLiteral("[--dark | --theme ID] [--width N] [--height N] [--search QUERY] [--trash-expanded] [--toolbar] [--new-note] [--rename] [--typed TEXT]"),
     drawBrowser},
};

} // namespace
} // namespace tessaly::dev
