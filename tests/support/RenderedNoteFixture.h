#pragma once

// A rendered view model over a scratch database: notes are stored through
// the sync engine and the model observes them as a window's does.

#include "TessalyCore/PrefixMapping.h"
#include "platform/Settings.h"
#include "rendered/RenderedViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/Note.h"
#include "storage/NoteItem.h"
#include "storage/SyncEngine.h"
#include "vault/WindowContext.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly::test {

// An item of the given type and text on a line of its own, sorted by it.
inline NoteItem noteItem(ItemType type, const QString &content, qint64 line)
{
    NoteItem item;
    item.type = type;
    item.content = content;
    item.lineNumber = line;
    item.sortOrder = line;
    return item;
}

class RenderedNoteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.json")));
        db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), settings.get());
        context = std::make_unique<WindowContext>(*db, *settings);
        model = std::make_unique<RenderedViewModel>(*context);
        model->setLanguageDetection({});
    }

    qint64 createNote(const QString &text)
    {
        Note note(QStringLiteral("Note"));
        db->saveNote(note);
        store(*note.id, text);
        return *note.id;
    }

    // Derives the note's items from the text and stores both.
    void store(qint64 noteId, const QString &text)
    {
        Note note = *db->fetchNote(noteId);
        engine.store(*db, note, engine.sync(noteId, text, {}, false, true));
    }

    bool waitForGeneration(qint64 generation)
    {
        QSignalSpy spy(model.get(), &RenderedViewModel::rebuildGenerationChanged);
        while (model->rebuildGeneration() < generation) {
            if (!spy.wait(10000))
                return false;
        }
        return model->rebuildGeneration() == generation;
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<WindowContext> context;
    SyncEngine engine{PrefixMapping::defaults()};
    std::unique_ptr<RenderedViewModel> model;
};

} // namespace tessaly::test
