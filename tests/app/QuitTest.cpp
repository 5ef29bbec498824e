// Text typed into the running program survives every way of ending it, even
// when the program ends before the text's own save is due.

#include "ProgramTest.h"

#include "tests/support/X11Client.h"

#include "platform/FolderBookmark.h"
#include "platform/VaultConfiguration.h"
#include "vault/VaultManager.h"
#include "vault/WriteEchoTracker.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

TEST_F(ProgramTest, TypedTextSurvivesEveryWayOfQuitting)
{
    X11Client x11;
    ASSERT_TRUE(x11.isValid());
    const QString vaultPath = dir.filePath(QStringLiteral("Vault"));
    ASSERT_TRUE(QDir().mkpath(vaultPath));
    settings()->setData(VaultConfiguration::settingsKey, FolderBookmark::bookmarkData(vaultPath));
    const VaultManager vault(vaultPath, std::make_shared<WriteEchoTracker>());

    struct Case {
        const char *name;
        std::function<void(ProgramRun &, const X11Window &)> quit;
    };
    const auto bySignal = [](int number) { return [number](ProgramRun &run, const X11Window &) { run.signal(number); }; };
    const Case cases[] = {
        {"SIGTERM", bySignal(SIGTERM)},
        {"SIGINT", bySignal(SIGINT)},
        {"SIGHUP", bySignal(SIGHUP)},
        {"closing the window", [&](ProgramRun &, const X11Window &window) { x11.requestClose(window.id); }},
    };
    QStringList typed;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun &program = launch();
        const std::optional<X11Window> window = waitForNoteWindow(program);
        ASSERT_TRUE(window) << program.logLines().join(QLatin1Char('\n')).toStdString();

        // Into the editor (the left half), after what is there.
        x11.focus(window->id);
        x11.click(window->geometry.topLeft() + QPoint(window->geometry.width() / 4, window->geometry.height() / 2));
        const QString word = QStringLiteral(" word%1").arg(typed.size() + 1);
        ASSERT_TRUE(x11.type(word));
        typed << word.trimmed();
        // The program has taken the keys when it answers; the quit follows
        // at once, well before the text's own save is due.
        ASSERT_TRUE(x11.roundTrip(window->id, patience));
        c.quit(program, *window);
        ASSERT_TRUE(program.finishesCleanly(quitPatience)) << program.logLines().join(QLatin1Char('\n')).toStdString();

        // One note, in the database and in its vault file, holds every word
        // typed so far: the restart read the file back without losing one.
        const QList<Note> notes = storedNotes();
        ASSERT_EQ(notes.size(), 1);
        QFile file(vault.noteFilePath(notes.first().title));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString inFile = QString::fromUtf8(file.readAll());
        for (const QString &each : typed) {
            EXPECT_TRUE(notes.first().rawText.contains(each)) << notes.first().rawText.toStdString();
            EXPECT_TRUE(inFile.contains(each)) << inFile.toStdString();
        }
    }
}

} // namespace
