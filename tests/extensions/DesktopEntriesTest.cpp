// The tools reach the desktop: registered for the user by the program, and
// installed system-wide by CMake. Either way the entries run the tools and
// the MIME database knows note files as text.

#include "ToolRun.h"

#include "shell/DesktopRegistration.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::readAll;
using tessaly::test::ToolRun;
using tessaly::test::writeFile;

namespace {

// desktop-file-validate's verdict: empty when the entry is clean.
QString validate(const QString &path)
{
    const ToolRun run = ToolRun::of("desktop-file-validate", {path});
    // Output printed with a zero exit is returned too, so a mere warning also fails a comparison
    // with the empty string.
    return run.status == 0 ? QString::fromUtf8(run.out + run.err).trimmed()
                           : QString("exit %1: %2").arg(run.status).arg(QString::fromUtf8(run.out + run.err));
}

// One key of an entry file as the desktop reads it: the string value with
// its escapes undone.
QString entryValue(const QString &path, const QString &group, const QString &key)
{
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(readAll(path)).split('\n')) {
        // Each group header sets the flag anew, so a key of the same name in another group is not
        // taken. The key must start the line and be followed at once by "=": asking for Exec
        // passes over a TryExec line.
        if (line.startsWith('['))
            inGroup = line == "[" + group + "]";
        else if (inGroup && line.startsWith(key + "=")) {
            const QString raw = line.mid(key.size() + 1);
            QString value;
            for (qsizetype i = 0; i < raw.size(); ++i) {
                // A backslash that ends the value has nothing to escape and is kept as it stands.
                if (raw[i] != '\\' || i + 1 == raw.size()) {
                    value += raw[i];
                    continue;
                }
                // The escaped character is consumed here, so in "\\\\s" the first backslash
                // escapes the second and the s stays a letter. An escape other than s, n or t
                // yields the character itself.
                const QChar next = raw[++i];
                value += next == 's' ? QChar(' ') : next == 'n' ? QChar('\n') : next == 't' ? QChar('\t') : next;
            }
            return value;
        }
    }
    // A missing group or key gives a null string, which runExec turns into no words and a default
    // ToolRun.
    return {};
}

// Runs an Exec line as a file manager does: its field codes replaced, then
// split into the program and its arguments.
ToolRun runExec(const QString &exec, const QMap<QString, QString> &fields, const QStringList &extra = {})
{
    // Splitting comes before the codes are filled in, and a word is replaced only when the whole
    // of it is a code. A note path with spaces put in for %i or %f therefore stays one argument.
    QStringList words = QProcess::splitCommand(exec);
    for (QString &word : words) {
        if (fields.contains(word))
            word = fields.value(word);
    }
    // takeFirst() must not be called on an empty list.
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    // The extra arguments go last, after those the entry itself gives.
    return ToolRun::of(program, words + extra);
}

// What the built MIME database says of note files.
void expectNoteType(const QString &mimeFolder)
{
    // A globs2 line begins with a weight; matching from the colon after it leaves that number
    // open.
    EXPECT_TRUE(readAll(mimeFolder + "/globs2").contains(":application/x-tessaly:*.tessaly"))
        << readAll(mimeFolder + "/globs2").toStdString();
    EXPECT_TRUE(readAll(mimeFolder + "/subclasses").contains("application/x-tessaly text/plain\n"));
    EXPECT_TRUE(readAll(mimeFolder + "/application/x-tessaly.xml").contains("Tessaly note"));
}

// The entries run the tools they name on a note.
void expectEntriesRun(const QString &thumbnailerEntry, const QString &previewEntry, const QString &folder)
{
    const QString note = folder + "/Week.tessaly";
    writeFile(note, "# Week\n+ plan\n");

    const QString tryExec = entryValue(thumbnailerEntry, "Thumbnailer Entry", "TryExec");
    // QFileInfo checks a path and does not search PATH, so TryExec has to hold the tool's full
    // path rather than its bare name.
    EXPECT_TRUE(QFileInfo(tryExec).isExecutable()) << tryExec.toStdString();
    const QString thumbnail = folder + "/thumbnail.png";
    const ToolRun thumbnailer = runExec(entryValue(thumbnailerEntry, "Thumbnailer Entry", "Exec"),
                                        {{"%s", "128"}, {"%i", note}, {"%o", thumbnail}});
    // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_EQ(thumbnailer.status, 0) << thumbnailer.err.toStdString();
    // An image that is missing or cannot be decoded loads as a null QImage of size 0 x 0, so the
    // size check also proves that a readable picture was written.
    EXPECT_EQ(QImage(thumbnail).size(), QSize(128, 128));

    // The window itself would wait for the user: the same program draws it
    // into an image instead.
    EXPECT_EQ(validate(previewEntry), "");
    const QString image = folder + "/preview.png";
    const ToolRun preview = runExec(entryValue(previewEntry, "Desktop Entry", "Exec"), {{"%f", note}},
                                    {"--png", image});
    ASSERT_EQ(preview.status, 0) << preview.err.toStdString();
    EXPECT_EQ(QImage(image).size(), QSize(600, 400));
    EXPECT_EQ(entryValue(previewEntry, "Desktop Entry", "NoDisplay"), "true");
    EXPECT_EQ(entryValue(previewEntry, "Desktop Entry", "MimeType"), "application/x-tessaly;");
}

TEST(DesktopEntries, RegisteringTheProgramRegistersTheToolsBesideIt)
{
    QTemporaryDir dir;
    // The rest of the environment is kept, PATH included; only the two XDG folders are redirected,
    // so that registering writes into the temporary folder and not into the home of whoever runs
    // the tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    const QString program = QFileInfo(TESSALY_BINARY).canonicalFilePath();
    const QString tools = QFileInfo(program).absolutePath();

    const ToolRun registering = ToolRun::of(program, {"--register-desktop"}, environment);
    ASSERT_EQ(registering.status, 0) << registering.err.toStdString();
    // Built on the same two folders the child process was given, this object names the files that
    // process should have written. The literal paths below pin the layout, which the later checks
    // then rely on.
    const DesktopRegistration registration(dir.filePath("data"), dir.filePath("config"));
    EXPECT_EQ(registration.thumbnailerEntryPath(), dir.filePath("data/thumbnailers/tessaly.thumbnailer"));
    EXPECT_EQ(registration.previewEntryPath(), dir.filePath("data/applications/tessaly-preview.desktop"));
    EXPECT_EQ(readAll(registration.thumbnailerEntryPath()),
              DesktopRegistration::thumbnailerEntry(tools + "/tessaly-thumbnailer").toUtf8());
    EXPECT_EQ(readAll(registration.previewEntryPath()),
              DesktopRegistration::previewEntry(tools + "/tessaly-preview").toUtf8());
    // No update-mime-database is run by this test: the database must already have been built by
    // the registration itself.
    expectNoteType(dir.filePath("data/mime"));
    expectEntriesRun(registration.thumbnailerEntryPath(), registration.previewEntryPath(), dir.path());
    // The program stays the default opener of notes; the preview is offered.
    EXPECT_TRUE(readAll(dir.filePath("config/mimeapps.list")).contains("application/x-tessaly=tessaly.desktop\n"));
    EXPECT_TRUE(readAll(dir.filePath("data/applications/mimeinfo.cache")).contains("tessaly-preview.desktop;"));

    // The same environment is needed again, or the program would look for its entries in the
    // user's real folders.
    const ToolRun unregistering = ToolRun::of(program, {"--unregister-desktop"}, environment);
    ASSERT_EQ(unregistering.status, 0) << unregistering.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(registration.thumbnailerEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(registration.previewEntryPath()));
    // The name must be gone altogether, which covers the program's own entry as well as the
    // preview's.
    EXPECT_FALSE(readAll(dir.filePath("data/applications/mimeinfo.cache")).contains("tessaly"));
}

TEST(DesktopEntries, InstallingPutsToolsAndEntriesUnderThePrefix)
{
    QTemporaryDir dir;
    // The space in the prefix is deliberate: the entries' Exec lines must quote the program's
    // path, or runExec would split it at "usr" and start nothing.
    const QString prefix = dir.filePath("usr local");
    const ToolRun install =
        ToolRun::of(CMAKE_COMMAND, {"--install", TESSALY_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.status, 0) << install.out.toStdString() << install.err.toStdString();

    for (const char *tool : {"tessaly-thumbnailer", "tessaly-metadata", "tessaly-preview"})
        EXPECT_TRUE(QFileInfo(prefix + "/bin/" + tool).isExecutable()) << tool;
    const QString thumbnailerEntry = prefix + "/share/thumbnailers/tessaly.thumbnailer";
    const QString previewEntry = prefix + "/share/applications/tessaly-preview.desktop";
    // The installed entries are held to the same functions that write the registered ones, so the
    // two ways can differ only in the tools' folder.
    EXPECT_EQ(readAll(thumbnailerEntry),
              DesktopRegistration::thumbnailerEntry(prefix + "/bin/tessaly-thumbnailer").toUtf8());
    EXPECT_EQ(readAll(previewEntry), DesktopRegistration::previewEntry(prefix + "/bin/tessaly-preview").toUtf8());
    EXPECT_EQ(readAll(prefix + "/share/mime/packages/tessaly.xml"), DesktopRegistration::mimePackage());

    // What a package's installation runs next.
    const ToolRun mime = ToolRun::of("update-mime-database", {prefix + "/share/mime"});
    ASSERT_EQ(mime.status, 0) << mime.err.toStdString();
    expectNoteType(prefix + "/share/mime");
    // The note and the images go beside the prefix, not into the installed tree.
    expectEntriesRun(thumbnailerEntry, previewEntry, dir.path());
}

TEST(DesktopEntries, AStagedInstallNamesTheFinalPaths)
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR in front of the prefix: a file meant for /opt/tessaly/bin lands in
    // stage/opt/tessaly/bin, and the real /opt is not touched.
    environment.insert("DESTDIR", dir.filePath("stage"));
    const ToolRun install = ToolRun::of(CMAKE_COMMAND, {"--install", TESSALY_BUILD_DIR, "--prefix", "/opt/tessaly"},
                                        environment);
    ASSERT_EQ(install.status, 0) << install.out.toStdString() << install.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("stage/opt/tessaly/bin/tessaly-metadata")).isExecutable());
    // The stage folder must not show up in the text of an entry. The entries are compared but not
    // run, since the paths they name are not where the staged tools lie.
    EXPECT_EQ(readAll(dir.filePath("stage/opt/tessaly/share/thumbnailers/tessaly.thumbnailer")),
              DesktopRegistration::thumbnailerEntry("/opt/tessaly/bin/tessaly-thumbnailer").toUtf8());
    EXPECT_EQ(readAll(dir.filePath("stage/opt/tessaly/share/applications/tessaly-preview.desktop")),
              DesktopRegistration::previewEntry("/opt/tessaly/bin/tessaly-preview").toUtf8());
}

} // namespace
