/*
 * Stacks the parts a pane needs in order of dependency: settings, database, render settings,
 * window context, then the two view models. A test calls makePane() itself when it wants the
 * widget, createNote() for a note, show() to observe it and edit() to change it. Storing and
 * showing are tied together by the view model's rebuild generation: show() and edit() read it
 * before they act and then wait for the next one.
 */
#pragma once

// A rendered pane over a scratch database: notes are stored through the sync
// engine and the pane shows what the window's rendered view model observes.

#include "RecordingPasteboard.h"

#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "items/widgets/ItemViewContext.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"
#include "rendered/RenderedViewModel.h"
#include "rendered/views/RenderedPaneView.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly::test {

class PaneFixture : public ::testing::Test {
protected:
    // If the temporary directory is invalid, the assertion ends the set-up and GoogleTest skips
    // the test body. TearDown() still runs, and resetting the empty pointers does nothing.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), settings.get());
        renderSettings = std::make_unique<RenderSettings>(*settings);
        context = std::make_unique<WindowContext>(*db, *settings);
        context->setRenderSettings(renderSettings.get());
        rendered = std::make_unique<RenderedViewModel>(*context);
        rendered->setLanguageDetection({});
        editor = std::make_unique<EditorViewModel>(*context);
    }

    // Goes from the top down: the pane was built on both view models, and those on the context, so
    // the users go before what they use. The remaining members are destroyed afterwards in reverse
    // order of declaration.
    void TearDown() override
    {
        pane.reset();
        rendered.reset();
        editor.reset();
    }

    // Must come after SetUp(). The pane receives pointers to the fixture's pasteboard and
    // feedback, which therefore have to outlive it.
    void makePane(QSize size = QSize(600, 500))
    {
        pane = std::make_unique<RenderedPaneView>(*rendered, *editor, *context);
        pane->itemContext().setPasteboard(&pasteboard);
        pane->itemContext().setTimings({40, 40, 10});
        pane->setScrollTimings(5, 0);
        pane->setFeedback(&feedback);
        pane->resize(size);
        pane->show();
    }

    qint64 createNote(const QString &text)
    {
        // The id is read right after saveNote(), which has to fill it in on this same object.
        Note note(QStringLiteral("Note"));
        db->saveNote(note);
        store(*note.id, text);
        return *note.id;
    }

    void store(qint64 noteId, const QString &text)
    {
        // The note must already exist, since the fetched optional is dereferenced at once.
        Note note = *db->fetchNote(noteId);
        engine.store(*db, note, engine.sync(noteId, text, {}, false, true));
    }

    // Starts watching a note and waits for its first rebuild.
    bool show(qint64 noteId)
    {
        const qint64 generation = rendered->rebuildGeneration();
        rendered->startObserving(noteId);
        return waitForGeneration(generation + 1);
    }

    // Stores new text for the open note and waits until the pane shows it.
    bool edit(qint64 noteId, const QString &text)
    {
        const qint64 generation = rendered->rebuildGeneration();
        store(noteId, text);
        return waitForGeneration(generation + 1);
    }

    // Succeeds on exactly the given generation. Starting from 3, show() waits for 4; if a second
    // rebuild has already made it 5, the answer is false, so superfluous rebuilds can show up as
    // failures.
    bool waitForGeneration(qint64 generation)
    {
        QSignalSpy spy(rendered.get(), &RenderedViewModel::rebuildGenerationChanged);
        // The counter is checked before waiting, because the rebuild may have happened before the
        // spy was connected. The 5 seconds apply to each wait, not to the whole loop.
        while (rendered->rebuildGeneration() < generation) {
            if (!spy.wait(5000))
                return false;
        }
        return rendered->rebuildGeneration() == generation;
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<RenderSettings> renderSettings;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<RenderedViewModel> rendered;
    std::unique_ptr<EditorViewModel> editor;
    SyncEngine engine{PrefixMapping::defaults()};
    RecordingPasteboard pasteboard;
    ActionFeedback feedback{std::chrono::milliseconds(40)};
    std::unique_ptr<RenderedPaneView> pane;
};

} // namespace tessaly::test
