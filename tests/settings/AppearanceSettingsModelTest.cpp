/*
 * Checks the appearance model against a settings store: defaults that read without writing,
 * sliders that store their steps, texts and slider positions for odd stored values, and the font
 * job that fills the family pickers. Tests build their model with open(), which makes a catalog
 * over a fixed list of family names and then the model over the store and that catalog. The font
 * list arrives later through the event loop, so the last test waits for the changed signal before
 * it looks at the pickers again.
 */
#include "settings/AppearanceSettingsModel.h"

#include "TempSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace tessaly;

namespace {

using Kind = AppearanceSettingsModel::Option::Kind;

class AppearanceSettingsModelTest : public test::TempSettingsTest {
protected:
    // The names are captured by value, because the catalog's callback outlives this call and the
    // caller's list.
    AppearanceSettingsModel &open(const QStringList &installed)
    {
        catalog = std::make_unique<FontCatalog>([installed] { return installed; });
        model = std::make_unique<AppearanceSettingsModel>(*settings, *catalog);
        return *model;
    }

    // Flattens picker rows to strings that can be compared in one go: an option gives its value, a
    // separator gives "---" and a group title gives "# " and its text, as in "# Serif".
    static QStringList values(const QList<AppearanceSettingsModel::Option> &options)
    {
        QStringList out;
        for (const auto &o : options)
            out.push_back(o.kind == Kind::option ? o.value : o.kind == Kind::separator ? QStringLiteral("---")
                                                                                     : QStringLiteral("# ") + o.title);
        return out;
    }

    // Declared before the model that is built from it, so that on teardown the model goes first.
    std::unique_ptr<FontCatalog> catalog;
    std::unique_ptr<AppearanceSettingsModel> model;
};

TEST_F(AppearanceSettingsModelTest, DefaultsShowWithoutWriting)
{
    open({});
    EXPECT_EQ(model->editorFontFamily(), QString());
    EXPECT_EQ(AppearanceSettingsModel::sizeText(model->editorFontSize()), QStringLiteral("16 pt"));
    EXPECT_EQ(model->editorPaperStyleTitle(), QStringLiteral("None"));
    EXPECT_EQ(AppearanceSettingsModel::sizeText(model->renderedFontSize()), QStringLiteral("15 pt"));
    EXPECT_TRUE(model->useContentSpecificFonts());
    EXPECT_EQ(AppearanceSettingsModel::opacityText(model->windowOpacity()), QStringLiteral("100%"));
    EXPECT_TRUE(model->showLockButton());
    EXPECT_EQ(values(model->editorFamilyOptions()), QStringList{QString()});
    EXPECT_EQ(values(model->renderedFamilyOptions()), QStringList{QString()});
    // The getters above show defaults for absent keys. Had one of them stored its default, the
    // file would exist by now.
    EXPECT_FALSE(QFile::exists(settings->filePath()));
}

TEST_F(AppearanceSettingsModelTest, SlidersStoreWholeStepsAndTextsTruncate)
{
    open({});
    for (int size = AppearanceSettingsModel::minimumSize; size <= AppearanceSettingsModel::maximumSize; ++size) {
        model->setEditorFontSize(size);
        EXPECT_EQ(settings->numberValue(QStringLiteral("editorFontSize")), std::optional<double>(size));
        EXPECT_EQ(AppearanceSettingsModel::sizeText(model->editorFontSize()), QStringLiteral("%1 pt").arg(size));
    }
    // The percent is stored as a fraction, 50 as 0.5, and has to come back as the same percent in
    // the text and the slider position.
    model->setWindowOpacityPercent(50);
    EXPECT_EQ(settings->numberValue(QStringLiteral("windowOpacity")), std::optional<double>(0.5));
    EXPECT_EQ(AppearanceSettingsModel::opacityText(model->windowOpacity()), QStringLiteral("50%"));
    model->setWindowOpacityPercent(55);
    EXPECT_EQ(AppearanceSettingsModel::opacityText(model->windowOpacity()), QStringLiteral("55%"));
    EXPECT_EQ(AppearanceSettingsModel::opacityPosition(model->windowOpacity()), 55);

    struct Case {
        double stored;
        QString sizeText;
        int sizePosition;
    };
    // Text and position differ on fractions: 16.9 is cut to "16 pt" but rounded to position 17.
    // Values out of range go to the nearer end, 3 to 10 and 1e300 to 24, while infinity counts as
    // no size and gives 16.
    const Case cases[] = {
        {16.9, QStringLiteral("16 pt"), 17},
        {3, QStringLiteral("10 pt"), 10},
        {1e300, QStringLiteral("24 pt"), 24},
        {std::numeric_limits<double>::infinity(), QStringLiteral("16 pt"), 16},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppearanceSettingsModel::sizeText(c.stored), c.sizeText) << c.stored;
        EXPECT_EQ(AppearanceSettingsModel::sizePosition(c.stored), c.sizePosition) << c.stored;
    }
    EXPECT_EQ(AppearanceSettingsModel::opacityText(0.2), QStringLiteral("50%"));
    EXPECT_EQ(AppearanceSettingsModel::opacityPosition(0.2), 50);
    EXPECT_EQ(AppearanceSettingsModel::opacityText(std::nan("")), QStringLiteral("100%"));

    // Text under a number or boolean key counts as no value, so the getters give their defaults,
    // 15 and true.
    settings->setString(QStringLiteral("renderedFontSize"), QStringLiteral("big"));
    settings->setString(QStringLiteral("showLockButton"), QStringLiteral("no"));
    EXPECT_EQ(model->renderedFontSize(), 15);
    EXPECT_TRUE(model->showLockButton());
}

TEST_F(AppearanceSettingsModelTest, LoadingJobFillsPickersAndResetsUninstalledFamilies)
{
    // Menlo is missing from the installed families below and Lora is among them, so the job has to
    // drop one and keep the other.
    settings->setString(QStringLiteral("editorFontFamily"), QStringLiteral("Menlo"));
    settings->setString(QStringLiteral("renderedFontFamily"), QStringLiteral("Lora"));
    open({QStringLiteral("Hack"), QStringLiteral("Lora"), QStringLiteral("Fira Code"), QStringLiteral("Inter")});
    // Until the job has run the stored family is an option of its own.
    EXPECT_EQ(values(model->editorFamilyOptions()), (QStringList{QString(), QStringLiteral("Menlo")}));
    EXPECT_EQ(values(model->renderedFamilyOptions()), (QStringList{QString(), QStringLiteral("Lora")}));

    QSignalSpy spy(model.get(), &AppearanceSettingsModel::changed);
    model->scheduleFontLoad();
    // Scheduling returns before the fonts are there. The job finishes in the event loop, which
    // wait() runs.
    EXPECT_FALSE(model->fontsLoaded());
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_TRUE(model->fontsLoaded());
    // The missing family is overwritten with an empty string; the key is not removed.
    EXPECT_EQ(settings->stringValue(QStringLiteral("editorFontFamily")), std::optional<QString>(QString()));
    EXPECT_EQ(settings->stringValue(QStringLiteral("renderedFontFamily")), std::optional<QString>(QStringLiteral("Lora")));
    // An empty system list gives no separator; empty groups no title.
    EXPECT_EQ(values(model->editorFamilyOptions()),
              (QStringList{QString(), QStringLiteral("---"), QStringLiteral("Fira Code"), QStringLiteral("Hack")}));
    // Hack is installed and offered for the editor, yet it is not among the rendered choices.
    EXPECT_EQ(values(model->renderedFamilyOptions()),
              (QStringList{QString(), QStringLiteral("# Monospaced"), QStringLiteral("Fira Code"),
                           QStringLiteral("# Sans-Serif"), QStringLiteral("Inter"), QStringLiteral("# Serif"),
                           QStringLiteral("Lora")}));
}

} // namespace
