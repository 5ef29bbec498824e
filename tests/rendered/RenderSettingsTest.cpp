/*
 * Checks how RenderSettings, constructed over a Settings store, turns stored keys into typed
 * properties with change signals. Later writes to the store reach the object without any call from
 * the test, which is why the tests write first and then read the getters or count signals. A
 * property takes its default when its key is absent or holds another type, and its signal follows
 * a change of the resulting value. A setter changes the value in memory, and the next write to the
 * store, even to an unrelated key, brings back the stored value or the default.
 */
#include "rendered/RenderSettings.h"

#include "platform/Settings.h"

#include <QSignalSpy>

#include "tests/support/TempSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly;

namespace {

using RenderSettingsTest = test::TempSettingsTest;

TEST_F(RenderSettingsTest, DefaultsWithoutAnyKey)
{
    RenderSettings render(*settings);
    EXPECT_EQ(render.renderedFontSize(), 15);
    EXPECT_EQ(render.renderedFontFamily(), QString());
    EXPECT_EQ(render.copyFormatRaw(), QStringLiteral("markdown"));
    EXPECT_TRUE(render.inlineFormattingDisabled());
    EXPECT_TRUE(render.smartTypography());
    EXPECT_FALSE(render.allowRemoteMedia());
}

// A value counts only when it has the key's type.
TEST_F(RenderSettingsTest, ValuesOfTheWrongTypeGiveTheDefault)
{
    // Nothing is converted between types: the text "18" leaves the size at 15, the text "false"
    // leaves typography on, and the number 1 does not allow remote media.
    settings->setString(QStringLiteral("renderedFontSize"), QStringLiteral("18"));
    settings->setString(QStringLiteral("smartTypography"), QStringLiteral("false"));
    settings->setNumber(QStringLiteral("allowRemoteMedia"), 1);
    settings->setBool(QStringLiteral("copyFormat"), true);
    RenderSettings render(*settings);
    EXPECT_EQ(render.renderedFontSize(), 15);
    EXPECT_TRUE(render.smartTypography());
    EXPECT_FALSE(render.allowRemoteMedia());
    EXPECT_EQ(render.copyFormatRaw(), QStringLiteral("markdown"));

    // The object made above stays in use, so it has to follow the store by itself for the getter
    // to give 18.
    settings->setNumber(QStringLiteral("renderedFontSize"), 18);
    settings->setString(QStringLiteral("copyFormat"), QStringLiteral("fancy")); // kept as stored
    EXPECT_EQ(render.renderedFontSize(), 18);
    EXPECT_EQ(render.copyFormatRaw(), QStringLiteral("fancy"));
}

TEST_F(RenderSettingsTest, ChangesNotifyOnlyTheirOwnProperty)
{
    RenderSettings render(*settings);
    QSignalSpy size(&render, &RenderSettings::renderedFontSizeChanged);
    QSignalSpy family(&render, &RenderSettings::renderedFontFamilyChanged);
    QSignalSpy format(&render, &RenderSettings::copyFormatRawChanged);
    QSignalSpy inlineFormatting(&render, &RenderSettings::inlineFormattingDisabledChanged);
    QSignalSpy typography(&render, &RenderSettings::smartTypographyChanged);
    QSignalSpy remote(&render, &RenderSettings::allowRemoteMediaChanged);
    // All six counts are compared at once, so a check for one expected signal also shows that the
    // other five stayed silent.
    const auto counts = [&] {
        return QList<qsizetype>{size.count(),       family.count(),     format.count(),
                                inlineFormatting.count(), typography.count(), remote.count()};
    };

    settings->setNumber(QStringLiteral("windowOpacity"), 0.5); // unrelated: reloads, notifies nobody
    EXPECT_EQ(counts(), (QList<qsizetype>{0, 0, 0, 0, 0, 0}));

    settings->setString(QStringLiteral("copyFormat"), QStringLiteral("richText"));
    EXPECT_EQ(counts(), (QList<qsizetype>{0, 0, 1, 0, 0, 0}));

    settings->setBool(QStringLiteral("inlineFormattingDisabled"), false);
    EXPECT_FALSE(render.inlineFormattingDisabled());
    // Removing the key brings back the default true, which is a change again: true to false to
    // true makes the count 2.
    settings->remove(QStringLiteral("inlineFormattingDisabled"));
    EXPECT_TRUE(render.inlineFormattingDisabled());
    EXPECT_EQ(counts(), (QList<qsizetype>{0, 0, 1, 2, 0, 0}));
}

TEST_F(RenderSettingsTest, InMemoryWritesLastUntilTheNextReload)
{
    RenderSettings render(*settings);
    QSignalSpy size(&render, &RenderSettings::renderedFontSizeChanged);
    // 15 is the value already held, so nothing is emitted.
    render.setRenderedFontSize(15);
    EXPECT_EQ(size.count(), 0);
    render.setRenderedFontSize(20);
    EXPECT_EQ(size.count(), 1);
    render.setRenderedFontSize(std::nan(""));
    render.setRenderedFontSize(std::nan("")); // never equal to itself
    EXPECT_EQ(size.count(), 3);

    // The size was never stored, so the reload replaces the NaN by the default 15 and emits the
    // fourth signal.
    settings->setBool(QStringLiteral("unrelated"), true);
    EXPECT_EQ(render.renderedFontSize(), 15);
    EXPECT_EQ(size.count(), 4);
}

} // namespace
