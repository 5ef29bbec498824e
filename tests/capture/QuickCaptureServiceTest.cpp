#include "capture/QuickCaptureService.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "vault/VaultManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

struct QuickCaptureServiceTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};

    qint64 storedNote(const QString &title)
    {
        Note note(title);
        db.saveNote(note);
        return *note.id;
    }
};

TEST(CapturedContentTest, AppendsOnALineOfItsOwnWithoutATrailingLineFeed)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", "+ b"},
        {"a", "a\n+ b"},
        {"a\n", "a\n+ b"},
        {"a\n\n", "a\n\n+ b"},
    };
    const CapturedContent content{QStringLiteral("+ b")};
    for (const auto &c : cases) {
        EXPECT_EQ(content.appendedTo(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << "text: " << c.text;
    }
}

TEST_F(QuickCaptureServiceTest, StartsFromTheStoredTargetAndItsTitle)
{
    const qint64 id = storedNote(QStringLiteral("Inbox"));
    db.trashNote(id, 30);
    settings.setNumber(QuickCaptureService::targetSettingsKey, double(id));

    const QuickCaptureService service(settings, &db);
    EXPECT_EQ(service.targetNoteId(), id);
    EXPECT_EQ(service.currentNoteTitle(), QStringLiteral("Inbox"));
    EXPECT_FALSE(service.pendingInsertion());
    EXPECT_FALSE(service.isEditorAvailable());
    EXPECT_EQ(service.prefixMapping(), PrefixMapping::defaults());
}

TEST_F(QuickCaptureServiceTest, AStoredIdThatIsNotPositiveOrHasNoNoteGivesNoTargetOrNoTitle)
{
    for (double stored : {0.0, -4.0}) {
        settings.setNumber(QuickCaptureService::targetSettingsKey, stored);
        const QuickCaptureService service(settings, &db);
        EXPECT_FALSE(service.targetNoteId()) << stored;
    }
    settings.setNumber(QuickCaptureService::targetSettingsKey, 99);
    const QuickCaptureService missing(settings, &db);
    EXPECT_EQ(missing.targetNoteId(), 99);
    EXPECT_TRUE(missing.currentNoteTitle().isEmpty());
}

TEST_F(QuickCaptureServiceTest, TheTargetIsStoredAndRemovedWithIt)
{
    QuickCaptureService service(settings);
    service.setTargetNoteId(7);
    EXPECT_EQ(settings.numberValue(QuickCaptureService::targetSettingsKey), 7.0);
    service.setTargetNoteId(std::nullopt);
    EXPECT_FALSE(settings.contains(QuickCaptureService::targetSettingsKey));
}

TEST_F(QuickCaptureServiceTest, EverySetterSignalsOnlyARealChange)
{
    QuickCaptureService service(settings);
    PrefixMapping other;
    ASSERT_TRUE(other.setPrefix(QStringLiteral("|"), ItemType::task));
    const auto vault = std::make_shared<VaultManager>(dir.path(), std::make_shared<WriteEchoTracker>());

    const struct {
        const char *name;
        std::function<void()> set;
        QSignalSpy spy;
    } fields[] = {
        {"pendingInsertion",
         [&] { service.setPendingInsertion(CapturedContent{QStringLiteral("+ a")}); },
         QSignalSpy(&service, &QuickCaptureService::pendingInsertionChanged)},
        {"isEditorAvailable", [&] { service.setEditorAvailable(true); },
         QSignalSpy(&service, &QuickCaptureService::editorAvailableChanged)},
        {"currentNoteTitle", [&] { service.setCurrentNoteTitle(QStringLiteral("Plan")); },
         QSignalSpy(&service, &QuickCaptureService::currentNoteTitleChanged)},
        {"prefixMapping", [&] { service.setPrefixMapping(other); },
         QSignalSpy(&service, &QuickCaptureService::prefixMappingChanged)},
        {"vaultManager", [&] { service.setVaultManager(vault); },
         QSignalSpy(&service, &QuickCaptureService::vaultManagerChanged)},
        {"targetNoteId", [&] { service.setTargetNoteId(3); },
         QSignalSpy(&service, &QuickCaptureService::targetNoteIdChanged)},
    };
    for (const auto &field : fields) {
        field.set();
        field.set();
        EXPECT_EQ(field.spy.count(), 1) << field.name;
    }
    // An equal mapping built anew is the same mapping.
    service.setPrefixMapping(*PrefixMapping::fromRawValue(other.rawValue()));
    EXPECT_EQ(fields[3].spy.count(), 1);
}

} // namespace
