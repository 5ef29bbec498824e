#pragma once

// A rendered pane over a rendered view model that observes notes in a
// scratch database, with the editor model beside it as in a window.

#include "RecordingPasteboard.h"
#include "RenderedNoteFixture.h"

#include "editor/EditorViewModel.h"
#include "export/ActionFeedback.h"
#include "items/widgets/ItemViewContext.h"
#include "pane/RenderedPaneView.h"
#include "rendered/RenderSettings.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tessaly::test {

class PaneFixture : public RenderedNoteFixture {
protected:
    void SetUp() override
    {
        RenderedNoteFixture::SetUp();
        renderSettings = std::make_unique<RenderSettings>(*settings);
        context->setRenderSettings(renderSettings.get());
        editor = std::make_unique<EditorViewModel>(*context);
    }

    void TearDown() override
    {
        pane.reset();
        model.reset();
        editor.reset();
    }

    void makePane(QSize size = QSize(600, 500))
    {
        pane = std::make_unique<RenderedPaneView>(*model, *editor, *context);
        pane->itemContext().setPasteboard(&pasteboard);
        pane->itemContext().setTimings({40, 40, 10});
        pane->setScrollTimings(5, 0);
        pane->setFeedback(&feedback);
        pane->resize(size);
        pane->show();
    }

    // Starts watching a note and waits for its first rebuild.
    bool show(qint64 noteId)
    {
        const qint64 generation = model->rebuildGeneration();
        model->startObserving(noteId);
        return waitForGeneration(generation + 1) && waitForRows();
    }

    // Stores new text for the open note and waits until the pane shows it.
    bool edit(qint64 noteId, const QString &text)
    {
        const qint64 generation = model->rebuildGeneration();
        store(noteId, text);
        return waitForGeneration(generation + 1) && waitForRows();
    }

    // The rows of a long note are made on a worker: waits for them.
    bool waitForRows()
    {
        return !pane || QTest::qWaitFor([&] { return !pane->isMakingRows(); }, 10000);
    }

    std::unique_ptr<RenderSettings> renderSettings;
    std::unique_ptr<EditorViewModel> editor;
    RecordingPasteboard pasteboard;
    ActionFeedback feedback{std::chrono::milliseconds(40)};
    std::unique_ptr<RenderedPaneView> pane;
};

} // namespace tessaly::test
