#pragma once

// Waiting for the note editor's layout to measure every line: until then
// the lines far from those drawn are placed by estimated heights.

#include "editor/widgets/LazyDocumentLayout.h"

#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

namespace tessaly::test {

inline bool waitForMeasuredLines(const QTextEdit &editor, int timeoutMs = 30000)
{
    const auto *layout = qobject_cast<const LazyDocumentLayout *>(editor.document()->documentLayout());
    return layout && QTest::qWaitFor([layout] { return layout->estimatedCount() == 0; }, timeoutMs);
}

} // namespace tessaly::test
