#include "extensions/preview/PreviewWindow.h"

#include "documents/PreviewDocumentView.h"
#include "extensions/common/NoteFile.h"
#include "platform/DesktopAppearance.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class FixedAppearance : public DesktopAppearance {
public:
    bool isDark() const override { return dark; }
    void set(bool value)
    {
        // The value is stored before the signal goes out, so a listener that asks isDark() gets
        // the new one.
        dark = value;
        Q_EMIT darkChanged();
    }
    bool dark = false;
};

TEST(PreviewWindow, ShowsTheNoteTitledFollowingTheDesktopAndItsSize)
{
    FixedAppearance appearance;
    // Set without a signal: the window must read the appearance when it is built.
    appearance.dark = true;
    PreviewWindow window(NoteFile::title("/notes/a.b.tessaly"), NoteFile::items("# Plans\n+ milk\n"), appearance);
    EXPECT_EQ(window.windowTitle(), "a.b");
    EXPECT_EQ(window.document().title(), "a.b");
    EXPECT_EQ(window.size(), QSize(600, 400));
    EXPECT_EQ(window.document().rows().size(), 2);
    EXPECT_TRUE(window.document().isDark());

    appearance.set(false);
    EXPECT_FALSE(window.document().isDark());
    appearance.set(true);
    EXPECT_TRUE(window.document().isDark());

    // Resizing the window resizes the document with it.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    window.resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(window.document().size(), QSize(900, 700));
}

} // namespace
