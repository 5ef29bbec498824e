/*
 * Assembles the pane with its editor and rendered models around one stored note, offscreen, and
 * waits for it to stop changing. The constructor saves the note, wires the services, shows the
 * pane, and only then loads the note into the editor and starts observing, so that the pane is in
 * place for the first sync and rebuild. The waiting method is used there and can be called again
 * after later edits. It drives the event loop by hand, so it must run on the thread that owns
 * these objects.
 */
#include "RenderedPaneSession.h"

#include "DevCommand.h"

#include "code/CodeHighlightService.h"
#include "editor/EditorViewModel.h"
#include "items/StockPriceService.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/MediaItemView.h"
#include "pane/RenderedPaneView.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "vault/WindowContext.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

namespace tessaly::dev {

// Throws when the scratch folder can't be made or the first sync doesn't finish within a minute,
// so a constructed session has been through at least one sync pass.
RenderedPaneSession::RenderedPaneSession(const QString &title, const QString &text, Database database,
                                         const Theme &theme, QSize size, const Clock *clock)
{
    Settings &settings = Settings::shared();
    if (database == Database::application) {
        m_database = AppDatabase::openOrExit(AppPaths::databaseFile());
    } else {
        if (!m_scratch.isValid())
            throw UsageError(QStringLiteral("cannot create a temporary folder"));
        m_database = std::make_unique<AppDatabase>(m_scratch.filePath(QStringLiteral("db.sqlite")), Clock::system(),
                                                   &settings);
    }
    Note note(title, m_database->clock());
    note.rawText = text;
    m_database->saveNote(note);

    m_context = std::make_unique<WindowContext>(*m_database, settings);
    m_context->setRenderSettings(&RenderSettings::shared());
    m_context->setStockService(&StockPriceService::shared());
    m_rendered = std::make_unique<RenderedViewModel>(*m_context);
    m_rendered->setStockQuoteSource([] { return StockPriceService::shared().cache(); });
    m_editor = std::make_unique<EditorViewModel>(*m_context);
    m_editor->setPrefixMapping(WindowContext::storedPrefixMapping(settings));

    m_pane = std::make_unique<RenderedPaneView>(*m_rendered, *m_editor, *m_context);
    // Set before the note is loaded, so that no item view is made with another clock.
    if (clock)
        m_pane->itemContext().setClock(clock);
    m_pane->setTheme(theme);
    QPalette palette = QApplication::palette();
    m_pane->setPalette(palette);
    m_pane->setAttribute(Qt::WA_DontShowOnScreen);
    m_pane->resize(size);
    m_pane->show();

    // As the window does: the editor loads the note (and derives its items
    // with the user's settings), the rendered model watches it.
    m_editor->loadNote(note);
    m_rendered->startObserving(*note.id);
    if (!settleSync(60'000))
        throw CommandFailure(QStringLiteral("the note was not synced within a minute"));
}

// The pane goes first, while the models and the context it was given by reference still exist.
RenderedPaneSession::~RenderedPaneSession()
{
    m_pane.reset();
}

// Waits in stages under one shared deadline: the sync pass, a rebuild, the highlighter, then
// picture decoding. Only the first stage decides the result; running out of time in a later one
// still returns true.
bool RenderedPaneSession::settleSync(int timeoutMs)
{
    bool synced = false;
    // Passes are noticed only from here on, so one that finished before the call doesn't count.
    // The lambda refers to a local variable, which is why the connection is cut before returning.
    const QMetaObject::Connection connection =
        QObject::connect(m_editor.get(), &EditorViewModel::syncPassFinished, [&synced] { synced = true; });
    const QDeadlineTimer deadline(timeoutMs);
    while (!synced && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QObject::disconnect(connection);
    if (!synced)
        return false;
    // A sync that changed the items is observed and rebuilt on later turns.
    const qint64 generation = m_rendered->rebuildGeneration();
    QElapsedTimer waited;
    waited.start();
    // A sync that changed nothing causes no rebuild, so an unchanged generation isn't a failure:
    // the wait just ends after 300 ms.
    while (m_rendered->rebuildGeneration() == generation && waited.elapsed() < 300 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Guessed languages and colours come back from the highlighter's thread;
    // the pane may ask again for the blocks they changed.
    CodeHighlightService &highlighter = CodeHighlightService::shared();
    // Handling the answers can queue new requests, so the wait repeats until none is pending. It
    // runs at least once, even with the deadline already past.
    do {
        highlighter.waitForAnswers();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    } while (highlighter.pendingCount() > 0 && !deadline.hasExpired());
    // Local pictures not kept yet decode on the thread pool (a web picture's
    // spinner is its loader's, which has a deadline of its own).
    const auto decoding = [this] {
        // The views are looked up afresh on each check, because a rebuild between two checks may
        // replace them.
        const QList<MediaItemView *> media = m_pane->findChildren<MediaItemView *>();
        return std::any_of(media.begin(), media.end(), [](const MediaItemView *view) {
            return view->shows() == MediaItemView::Shows::progress && !view->loader();
        });
    };
    while (decoding() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return true;
}

} // namespace tessaly::dev
