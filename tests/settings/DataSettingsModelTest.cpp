/*
 * Exercises the Data settings model: the copy format picker, the time-to-live days as typed text,
 * as a stored value and through the stepper, and the two stored folders. SetUp builds the model on
 * the fixture's settings store and job runner. The table tests write a value straight into the
 * store and then ask the same model about it, so the model has to answer from what is stored at
 * that moment.
 */
#include "DataFolderFixture.h"

#include "settings/DataSettingsModel.h"

#include <QFile>

using namespace tessaly;

namespace {

class DataSettingsModelTest : public test::DataFolderFixture {
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        model = std::make_unique<DataSettingsModel>(*settings, runner);
        // A fixed locale keeps texts such as "1,000" independent of the machine that runs the
        // test.
        model->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    std::unique_ptr<DataSettingsModel> model;
};

TEST_F(DataSettingsModelTest, CopyFormatShowsTheStoredValueAndWritesOnlyWhenChosen)
{
    EXPECT_EQ(model->copyFormatIndex(), std::optional<int>(1)); // Markdown by default
    // Markdown is what an absent key reads as; asking for the index must not store it.
    EXPECT_FALSE(settings->contains(DataSettingsModel::copyFormatKey));

    // Stored names match by exact case, so "RichText" has no index although "richText" has 2. A
    // number has none either, even one that looks like an index.
    const struct {
        QVariant stored;
        std::optional<int> index;
    } rows[] = {
        {QStringLiteral("plain"), 0},
        {QStringLiteral("markdown"), 1},
        {QStringLiteral("richText"), 2},
        {QStringLiteral("RichText"), std::nullopt},
        {QStringLiteral("html"), std::nullopt},
        {3.0, std::nullopt},
    };
    for (const auto &row : rows) {
        // The variant's type picks the setter, so that 3.0 is stored as a number and not as text.
        if (row.stored.typeId() == QMetaType::Double)
            settings->setNumber(DataSettingsModel::copyFormatKey, row.stored.toDouble());
        else
            settings->setString(DataSettingsModel::copyFormatKey, row.stored.toString());
        EXPECT_EQ(model->copyFormatIndex(), row.index) << row.stored.toString().toStdString();
        // Reading leaves an unknown value as it is.
        EXPECT_EQ(settings->value(DataSettingsModel::copyFormatKey), row.stored);
    }
    model->chooseCopyFormat(2);
    EXPECT_EQ(settings->stringValue(DataSettingsModel::copyFormatKey), QStringLiteral("richText"));
    // Indexes outside 0 to 2 are ignored, and the format chosen before stays.
    model->chooseCopyFormat(-1);
    model->chooseCopyFormat(3);
    EXPECT_EQ(settings->stringValue(DataSettingsModel::copyFormatKey), QStringLiteral("richText"));
}

TEST_F(DataSettingsModelTest, OnlyReturnClampsTheDays)
{
    EXPECT_FALSE(model->ttlEnabled());
    EXPECT_EQ(model->ttlText(), QStringLiteral("30"));
    // Return clamps to 1 through 365, so "500" stores 365, while leaving the field stores 500 as
    // typed. Text that is no whole number, such as "abc", "4.5" or "1e12", writes nothing even on
    // Return.
    const struct {
        const char *text;
        bool byReturn;
        std::optional<double> stored; // none: nothing written
    } rows[] = {
        {"0", true, 1},      {"500", true, 365},  {"45", true, 45},   {"500", false, 500}, {"0", false, 0},
        {"-5", true, 1},     {"-5", false, -5},   {"+7", true, 7},    {" 12 ", true, 12},  {"1,000", false, 1000},
        {"", true, {}},      {"", false, {}},     {"abc", true, {}},  {"4.5", true, {}},
        // Beyond an int: Return still clamps; leaving the field stores nothing.
        {"123456789012345678901234567890", true, 365}, {"2147483648", true, 365}, {"2,147,483,648", true, 365},
        {"-99999999999", true, 1},  {"2147483647", true, 365}, {"99999999999", false, {}},
        {"1e12", true, {}},         {"9999999999.5", true, {}},
    };
    for (const auto &row : rows) {
        // The key is removed first, so that a commit that writes nothing shows as an absent value
        // and not as the row before.
        settings->remove(DataSettingsModel::ttlDaysKey);
        EXPECT_EQ(model->commitTTLText(QString::fromUtf8(row.text), row.byReturn), row.stored.has_value()) << row.text;
        EXPECT_EQ(settings->numberValue(DataSettingsModel::ttlDaysKey), row.stored) << row.text;
    }

    // The field follows the user's locale.
    model->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // In German the dot groups thousands, so "1.000" is one thousand and not one. The field was
    // left without Return, so 1000 is not clamped to 365.
    EXPECT_TRUE(model->commitTTLText(QStringLiteral("1.000"), false));
    EXPECT_EQ(settings->numberValue(DataSettingsModel::ttlDaysKey), std::optional<double>(1000));
    EXPECT_EQ(model->ttlText(), QStringLiteral("1.000"));
}

TEST_F(DataSettingsModelTest, StoredDaysOfAnotherTypeReadAsThirtyAndStepperStaysInRange)
{
    // A stored value counts if it is a whole number that fits an int. The range is not applied on
    // reading: -3 stays -3, while 12.5 and 1e12 read as 30.
    const struct {
        QVariant stored;
        int days;
    } rows[] = {
        {QStringLiteral("45"), 30}, {1e12, 30}, {12.5, 30}, {true, 30}, {45.0, 45}, {-3.0, -3},
    };
    for (const auto &row : rows) {
        if (row.stored.typeId() == QMetaType::QString)
            settings->setString(DataSettingsModel::ttlDaysKey, row.stored.toString());
        else if (row.stored.typeId() == QMetaType::Bool)
            settings->setBool(DataSettingsModel::ttlDaysKey, row.stored.toBool());
        else
            settings->setNumber(DataSettingsModel::ttlDaysKey, row.stored.toDouble());
        EXPECT_EQ(model->ttlDays(), row.days) << row.stored.toString().toStdString();
    }

    // The step is added to the days as read, and the sum is then clamped: 500 - 1 = 499 gives 365,
    // and -3 + 1 = -2 gives 1. 1e12 reads as 30, so one step up stores 31.
    const struct {
        double stored;
        int delta;
        double after;
    } steps[] = {{365, 1, 365}, {1, -1, 1}, {30, 1, 31}, {30, -1, 29}, {500, -1, 365}, {-3, 1, 1}, {1e12, 1, 31}};
    for (const auto &step : steps) {
        settings->setNumber(DataSettingsModel::ttlDaysKey, step.stored);
        model->stepTTL(step.delta);
        EXPECT_EQ(settings->numberValue(DataSettingsModel::ttlDaysKey), std::optional<double>(step.after))
            << step.stored << " " << step.delta;
    }

    // Switching the time to live off keeps the day count.
    model->setTTLEnabled(true);
    model->setTTLEnabled(false);
    EXPECT_EQ(settings->boolValue(DataSettingsModel::ttlEnabledKey), std::optional<bool>(false));
    // 31 is what the last stepper row left in the store.
    EXPECT_EQ(settings->numberValue(DataSettingsModel::ttlDaysKey), std::optional<double>(31));
}

TEST_F(DataSettingsModelTest, LoadShowsBothStoredFolders)
{
    const QString vault = path(QStringLiteral("Vault"));
    const QString media = path(QStringLiteral("Media"));
    QDir().mkpath(vault);
    QDir().mkpath(media);
    // The bookmark is made from the canonical path, so the comparison below also holds when the
    // temporary folder is reached through a symbolic link.
    settings->setData(QStringLiteral("vaultBookmarkData"), FolderBookmark::bookmarkData(QDir(vault).canonicalPath()));
    settings->setData(QStringLiteral("externalMediaBookmarkData"),
                      FolderBookmark::bookmarkData(QDir(media).canonicalPath()));
    model->load();
    EXPECT_TRUE(model->vault().isActive());
    EXPECT_EQ(model->vault().path(), QDir(vault).canonicalPath());
    EXPECT_TRUE(model->media().isExternalActive());
    EXPECT_EQ(model->media().externalPath(), QDir(media).canonicalPath());

    // Bookmark data that is no UTF-8 path resolves to nothing.
    DataSettingsModel other(*settings, runner);
    // The length is passed because the bytes end in a zero, at which a plain C string would stop.
    settings->setData(QStringLiteral("vaultBookmarkData"), QByteArray("\xff\xfe\x00", 3));
    settings->setString(QStringLiteral("externalMediaBookmarkData"), QStringLiteral("not data"));
    // This model has loaded nothing before, so an active folder here could come just from the two
    // bad values.
    other.load();
    EXPECT_FALSE(other.vault().isActive());
    EXPECT_FALSE(other.media().isExternalActive());
}

} // namespace
