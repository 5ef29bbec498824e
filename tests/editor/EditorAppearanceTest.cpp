/*
 * Stores values in a Settings object and checks the EditorAppearance that fromSettings reads from
 * it. A missing key, a value of another type or an unusable one gives that field its default,
 * except that an opacity below 0 becomes 0.
 */
#include "editor/EditorAppearance.h"

#include "platform/Settings.h"

#include <QJsonValue>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

TEST(EditorAppearance, ReadsTheSettingsAndTakesTheDefaultForWhatIsMissingOrWrong)
{
    struct Case {
        const char *what;
        QVariantMap stored;
        EditorAppearance expected;
    };
    const EditorAppearance defaults;
    // Starts from the defaults and applies the change, so an expected value names only the fields
    // that differ.
    const auto with = [&](auto change) {
        EditorAppearance appearance;
        change(appearance);
        return appearance;
    };
    const Case cases[] = {
        {"nothing stored", {}, defaults},
        {"every key",
         {{"editorFontFamily", "Serif"}, {"editorFontSize", 14.5}, {"editorPaperStyle", "dashedGrid"},
          {"windowOpacity", 0.9}},
         with([](EditorAppearance &a) {
             a.fontFamily = QStringLiteral("Serif");
             a.fontSize = 14.5;
             a.paperStyle = PaperStyle::dashedGrid;
             a.backgroundOpacity = 0.9;
         })},
        {"values of other types",
         {{"editorFontFamily", 3.0}, {"editorFontSize", "18"}, {"editorPaperStyle", true}, {"windowOpacity", "0.5"}},
         defaults},
        {"a paper style of another spelling", {{"editorPaperStyle", "Graph"}}, defaults},
        {"a font size of 0", {{"editorFontSize", 0.0}}, defaults},
        {"a negative font size", {{"editorFontSize", -12.0}}, defaults},
        {"a font size too large to lay out", {{"editorFontSize", 1e9}}, defaults},
        {"the smallest font size", {{"editorFontSize", 1.0}}, with([](EditorAppearance &a) { a.fontSize = 1; })},
        {"an opacity above 1", {{"windowOpacity", 1.5}}, defaults},
        {"an opacity below 0", {{"windowOpacity", -0.2}},
         with([](EditorAppearance &a) { a.backgroundOpacity = 0; })},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file name of its own, so nothing stored by one case reaches the next.
        Settings settings(dir.filePath(QStringLiteral("settings-%1.json").arg(++n)));
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it) {
            const QVariant &value = it.value();
            // The variant's type picks the setter, which lets a case store a value of the wrong
            // type on purpose. An int would fall through to setString, so the table writes its
            // numbers as doubles, 0.0 and not 0.
            if (value.typeId() == QMetaType::Bool)
                settings.setBool(it.key(), value.toBool());
            else if (value.typeId() == QMetaType::Double)
                settings.setNumber(it.key(), value.toDouble());
            else
                settings.setString(it.key(), value.toString());
        }
        EXPECT_EQ(EditorAppearance::fromSettings(settings), c.expected);
    }
}

TEST(EditorAppearance, EveryPaperStyleIsReadByItsStoredName)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    const QStringList names{"none", "lined", "graph", "dotted", "dashed", "dashedGrid"};
    ASSERT_EQ(PaperStyle::allCases().size(), names.size());
    // Names and styles are paired by position, so the list above must keep the order of
    // allCases(). The same key is overwritten on each pass.
    for (qsizetype i = 0; i < names.size(); ++i) {
        settings.setString(QStringLiteral("editorPaperStyle"), names[i]);
        EXPECT_EQ(EditorAppearance::fromSettings(settings).paperStyle, PaperStyle::allCases()[i]) << names[i].toStdString();
    }
}

} // namespace
