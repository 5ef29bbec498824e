#pragma once

// What the item view tests share: a settings store of their own, the render
// settings over it, an item view context whose copies go to a recording
// pasteboard and whose flashes last only a few milliseconds.

#include "RecordingPasteboard.h"
#include "TempSettings.h"

#include "items/widgets/ItemViewContext.h"
#include "rendered/RenderSettings.h"
#include "storage/NoteItem.h"

#include <memory>

namespace tessaly::test {

class ItemViewFixture : public TempSettingsTest {
protected:
    void SetUp() override
    {
        TempSettingsTest::SetUp();
        renderSettings = std::make_unique<RenderSettings>(*settings);
        context = std::make_unique<ItemViewContext>(*settings, *renderSettings);
        context->setPasteboard(&pasteboard);
        context->setTimings({40, 40, 10});
    }

    static NoteItem item(ItemType type, const QString &content, qint64 line = 0, qint64 indent = 0)
    {
        NoteItem item;
        item.type = type;
        item.content = content;
        item.lineNumber = line;
        item.indentLevel = indent;
        return item;
    }

    RecordingPasteboard pasteboard;
    std::unique_ptr<RenderSettings> renderSettings;
    std::unique_ptr<ItemViewContext> context;
};

} // namespace tessaly::test
