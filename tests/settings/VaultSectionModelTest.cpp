/*
 * Follows the vault section from choosing a folder to a vault that is switched on, refused or
 * disconnected. choose() asks the folder chooser and starts a migration of the database's notes on
 * the runner; waitForIdle() lets its outcome reach the model. A clean outcome stores the folder's
 * bookmark at once, item errors first raise a question that answerQuestion() settles, and a failed
 * migration removes the bookmark. The settings key, the model's state and the vaultChanged signal
 * are checked together, since they have to agree.
 */
#include "DataFolderFixture.h"

#include "platform/VaultConfiguration.h"
#include "settings/VaultSectionModel.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"
#include "vault/VaultMigrator.h"

#include <QSignalSpy>

using namespace tessaly;

namespace {

// Whether this key is present in the settings is how the tests tell if a vault is stored.
const QString vaultKey = VaultConfiguration::settingsKey;

// Holds one database and one model on the base fixture's settings and runner. The model is
// declared last and so is destroyed first, before the database that its callback hands out.
class VaultSectionModelTest : public test::DataFolderFixture {
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the lines below use its settings and paths.
        DataFolderFixture::SetUp();
        database = std::make_unique<AppDatabase>(path(QStringLiteral("db.sqlite")));
        model = std::make_unique<VaultSectionModel>(*settings, runner);
        model->setFolderChooser(chooser());
        // The callback looks up the database member at each call, so a test can put another
        // database in place.
        model->setDatabase([this]() -> AppDatabase & { return *database; });
    }
    void addNote(const QString &title, const QString &text)
    {
        Note note(title);
        note.rawText = text;
        database->saveNote(note);
    }
    // The placeholder keeps a missing result apart from an empty text when a comparison fails.
    QString resultText() const { return model->result().value_or(QStringLiteral("<none>")); }
    // canonicalPath() gives an empty string for a folder that doesn't exist, so this is useful
    // only once the folder has been created.
    QString canonical(const QString &relative) const { return QDir(path(relative)).canonicalPath(); }

    std::unique_ptr<AppDatabase> database;
    std::unique_ptr<VaultSectionModel> model;
};

// The wording stays plural for a count of one, as in "1 media files". The errors sentence appears
// only when there are errors: (12, 3, 0) ends after the media files.
TEST(VaultResultText, CountsAreNeverSingularised)
{
    EXPECT_EQ(VaultSectionModel::migratedText(12, 3, 0), QStringLiteral("Migrated 12 notes, 3 media files."));
    EXPECT_EQ(VaultSectionModel::migratedText(5, 1, 2), QStringLiteral("Migrated 5 notes, 1 media files. 2 errors."));
    EXPECT_EQ(VaultSectionModel::migratedText(0, 0, 0), QStringLiteral("Migrated 0 notes, 0 media files."));
}

TEST_F(VaultSectionModelTest, ACleanMigrationSwitchesTheVaultOn)
{
    addNote(QStringLiteral("Plan"), QStringLiteral("+ task"));
    addNote(QStringLiteral("Ideas"), QStringLiteral("text"));
    QSignalSpy told(model.get(), &VaultSectionModel::vaultChanged);
    // The chooser's answer has to be set before choose() asks for it.
    answer(path(QStringLiteral("Vault")));
    model->choose();
    // Running: nothing is stored before the migration went through.
    EXPECT_TRUE(model->isMigrating());
    EXPECT_FALSE(model->chooseEnabled());
    EXPECT_FALSE(settings->contains(vaultKey));
    runner.waitForIdle();

    const QString vault = canonical(QStringLiteral("Vault"));
    EXPECT_EQ(resultText(), QStringLiteral("Migrated 2 notes, 0 media files."));
    EXPECT_FALSE(model->isMigrating());
    EXPECT_TRUE(model->isActive());
    EXPECT_EQ(model->path(), vault);
    // The bookmark is made from the canonical path, so the comparison also holds if the temporary
    // folder is reached through a symbolic link.
    EXPECT_EQ(settings->dataValue(vaultKey), FolderBookmark::bookmarkData(vault));
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(read(vault + QStringLiteral("/Plan.tessaly")), QByteArray("+ task"));

    // A second model on the same settings stands for the next start: load() must find the vault
    // from the bookmark alone.
    VaultSectionModel reopened(*settings, runner);
    reopened.load();
    EXPECT_TRUE(reopened.isActive());
    EXPECT_EQ(reopened.path(), vault);

    // Disconnect forgets the folder, keeps its files and tells the windows.
    model->disconnectVault();
    EXPECT_FALSE(settings->contains(vaultKey));
    EXPECT_FALSE(model->isActive());
    EXPECT_EQ(model->path(), QString());
    EXPECT_FALSE(model->result().has_value());
    // One signal came from switching on and one from disconnecting.
    EXPECT_EQ(told.count(), 2);
    EXPECT_TRUE(QFile::exists(vault + QStringLiteral("/Plan.tessaly")));
}

TEST_F(VaultSectionModelTest, CancelAndRefusedAccessLeaveNoVault)
{
    QSignalSpy told(model.get(), &VaultSectionModel::vaultChanged);
    // A bookmark of a folder that no longer resolves shows the inactive state.
    settings->setData(vaultKey, path(QStringLiteral("no/such/folder")).toUtf8());
    model->load();
    EXPECT_FALSE(model->isActive());

    answer(path(QStringLiteral("Gone")), true);
    model->choose();
    EXPECT_EQ(resultText(), QStringLiteral("Failed to access folder."));
    // The stale bookmark stored above is gone as well, so a failed choice doesn't leave the old
    // entry behind.
    EXPECT_FALSE(settings->contains(vaultKey));
    EXPECT_FALSE(model->isMigrating());
    // The refusal comes before any migration is handed to the runner.
    EXPECT_FALSE(runner.isBusy());

    answer(std::nullopt);
    model->choose();
    // Cancelling the chooser changes nothing, not even the message left by the attempt before.
    EXPECT_EQ(resultText(), QStringLiteral("Failed to access folder."));
    EXPECT_EQ(told.count(), 0);
}

TEST_F(VaultSectionModelTest, AFailedMigrationRemovesTheBookmarkAndTellsTheWindows)
{
    // A file where the vault's side folder belongs.
    write(path(QStringLiteral("Blocked/.tessaly")), "in the way");
    // An old bookmark is stored beforehand, so its absence afterwards proves a removal and not
    // merely that nothing was written.
    settings->setData(vaultKey, QByteArray("/somewhere/unresolvable"));
    QSignalSpy told(model.get(), &VaultSectionModel::vaultChanged);
    answer(path(QStringLiteral("Blocked")));
    model->choose();
    runner.waitForIdle();
    EXPECT_TRUE(resultText().startsWith(QStringLiteral("Migration failed: "))) << resultText().toStdString();
    // A reason must follow the prefix.
    EXPECT_GT(resultText().size(), QStringLiteral("Migration failed: ").size());
    EXPECT_FALSE(settings->contains(vaultKey));
    EXPECT_FALSE(model->isActive());
    // Unlike refused access, a migration that started and failed does tell the windows, even
    // though no vault was active.
    EXPECT_EQ(told.count(), 1);
    EXPECT_TRUE(model->chooseEnabled());
}

// Both answers run over the same conflict: the folder already has a different "Plan" file. The
// count of 2 notes in the first result includes "Plan", although its file isn't overwritten.
TEST_F(VaultSectionModelTest, FailedItemsAskBeforeTheVaultIsUsed)
{
    const struct {
        bool useVault;
        const char *result;
        bool active;
    } answers[] = {
        {true, "Migrated 2 notes, 0 media files. 1 errors.", true},
        {false, "Vault not connected: 1 errors.", false},
    };
    for (const auto &a : answers) {
        SCOPED_TRACE(a.result);
        // Each round gets its own database and folder, named with 1 or 0 from the flag, so the
        // notes and files of the first round don't count in the second.
        database = std::make_unique<AppDatabase>(path(QStringLiteral("db-%1.sqlite").arg(a.useVault)));
        const QString folder = path(QStringLiteral("Vault-%1").arg(a.useVault));
        // The folder already holds another machine's "Plan".
        write(folder + QStringLiteral("/Plan.tessaly"), "another machine's plan");
        addNote(QStringLiteral("Plan"), QStringLiteral("this machine's plan"));
        addNote(QStringLiteral("Other"), QStringLiteral("other"));
        model = std::make_unique<VaultSectionModel>(*settings, runner);
        model->setFolderChooser(chooser());
        model->setDatabase([this]() -> AppDatabase & { return *database; });
        // The spy is tied to one model object, so it has to be made after the model is replaced.
        QSignalSpy told(model.get(), &VaultSectionModel::vaultChanged);
        answer(folder);
        model->choose();
        runner.waitForIdle();

        ASSERT_TRUE(model->question().has_value());
        EXPECT_EQ(model->question()->title, VaultSectionModel::questionTitle);
        ASSERT_EQ(model->question()->details.size(), 1);
        EXPECT_TRUE(model->question()->details.first().startsWith(QStringLiteral("Failed to write note 'Plan'")));
        // Nothing is switched on while the user is asked.
        EXPECT_FALSE(settings->contains(vaultKey));
        EXPECT_FALSE(model->isActive());
        EXPECT_FALSE(model->isMigrating());
        EXPECT_FALSE(model->chooseEnabled());
        EXPECT_EQ(told.count(), 0);

        model->answerQuestion(a.useVault);
        EXPECT_FALSE(model->question().has_value());
        EXPECT_EQ(resultText(), QString::fromUtf8(a.result));
        EXPECT_EQ(model->isActive(), a.active);
        EXPECT_EQ(settings->contains(vaultKey), a.active);
        // Either answer is announced once, including the one that leaves the vault off.
        EXPECT_EQ(told.count(), 1);
        // The files already written stay either way.
        EXPECT_EQ(read(folder + QStringLiteral("/Plan.tessaly")), QByteArray("another machine's plan"));
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Other.tessaly")));
        // The next round expects an absent key and an inactive model, so the vault switched on in
        // this one has to be taken out of the settings.
        if (a.active)
            model->disconnectVault();
    }
}

TEST_F(VaultSectionModelTest, UseVaultKeepsANoteWhoseFileCouldNotBeWritten)
{
    addNote(QStringLiteral("Alpha"), QStringLiteral("alpha text"));
    addNote(QStringLiteral("Beta"), QStringLiteral("b"));
    addNote(QStringLiteral("Gamma"), QStringLiteral("c"));
    const QString folder = path(QStringLiteral("Vault"));
    // A directory stands where Alpha's file should go, so writing that file fails whatever the
    // permissions are.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Alpha.tessaly")));
    answer(folder);
    model->choose();
    runner.waitForIdle();
    ASSERT_TRUE(model->question().has_value());
    ASSERT_EQ(model->question()->details.size(), 1);
    const QString detail = model->question()->details.first();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("Failed to write note 'Alpha'"))) << detail.toStdString();
    // The message has to tell the user that the note now lives in the database alone.
    EXPECT_TRUE(detail.contains(QStringLiteral("database only"))) << detail.toStdString();
    model->answerQuestion(true);

    // What a window's set-up then does with the stored vault.
    const std::optional<VaultConfiguration> configuration = VaultConfiguration::load(*settings);
    ASSERT_TRUE(configuration.has_value());
    VaultManager vault(configuration->path(), std::make_shared<WriteEchoTracker>(database->clock()));
    vault.ensureDirectories();
    // Reconciling compares the vault with the database. Alpha has no file there, and that must not
    // pass for a deletion: all three notes stay and none goes to the trash.
    EXPECT_EQ(VaultMigrator::reconcile(vault, *database).deleted, 0);
    EXPECT_EQ(database->fetchAllNotes().size(), 3);
    EXPECT_TRUE(database->fetchTrashedNotes().isEmpty());
}

// The model is destroyed while the runner still has its migration. The work on disk goes on to its
// end, but the step that stores the bookmark belongs to the model and must not run any more.
TEST_F(VaultSectionModelTest, AClosedPanelDoesNotHearItsMigrationEnd)
{
    addNote(QStringLiteral("Plan"), QStringLiteral("text"));
    answer(path(QStringLiteral("Vault")));
    model->choose();
    // Without this check the test could pass on a migration that had never started.
    ASSERT_TRUE(runner.isBusy());
    model.reset();
    runner.waitForIdle();
    // The migration finished, but nobody switched the vault on.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Vault/Plan.tessaly"))));
    EXPECT_FALSE(settings->contains(vaultKey));
}

} // namespace
