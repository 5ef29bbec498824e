/*
 * Runs desktop registration against a temporary data and config folder and compares the files it
 * leaves with exact expected text. The fixture points the XDG variables at that folder, so the
 * real desktop tools work there and the user's own files stay out of it. Registering and
 * unregistering return an empty optional on success and an error text otherwise, which is why the
 * tests compare with std::nullopt. The text builders, such as the Exec quoting and the merging of
 * defaults, are also tested directly, without the surrounding registration.
 */
#include "shell/DesktopRegistration.h"

#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tessaly;
using tessaly::test::readAll;
using tessaly::test::ScopedEnvironment;
using tessaly::test::writeFile;

namespace {

// desktop-file-validate's verdict: empty when the entry is clean.
QString validate(const QString &path)
{
    QProcess process;
    process.start("desktop-file-validate", {path});
    // A tool that is missing or hangs gives a non-empty text, so a test expecting "" fails with
    // the reason and does not pass unchecked.
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return "desktop-file-validate could not run (install desktop-file-utils): " + process.errorString();
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // With exit code 0 the output still counts: a mere warning or hint is returned and fails a
    // comparison with "". Only silence and success together give the empty string.
    return process.exitCode() == 0 ? output.trimmed() : "exit " + QString::number(process.exitCode()) + ": " + output;
}

class DesktopRegistrationTest : public ::testing::Test {
protected:
    QString data(const QString &path) const { return dir.filePath("data/" + path); }
    QString config(const QString &path) const { return dir.filePath("config/" + path); }

    // Must stay declared before the two environment members. Members are initialised in
    // declaration order, and both call dir.filePath() in their initialisers. They are also
    // destroyed first, while the folder still exists.
    QTemporaryDir dir;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", dir.filePath("data").toUtf8()};
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", dir.filePath("config").toUtf8()};
};

TEST_F(DesktopRegistrationTest, TellsTheDesktopAboutTheProgram)
{
    const DesktopRegistration registration;
    ASSERT_EQ(registration.registerDesktop("/usr/bin/tessaly"), std::nullopt);

    EXPECT_EQ(registration.desktopEntryPath(), data("applications/tessaly.desktop"));
    EXPECT_EQ(readAll(data("applications/tessaly.desktop")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tessaly\n"
              "Comment=Take notes in plain text with line prefixes\n"
              "Exec=/usr/bin/tessaly %U\n"
              "Icon=tessaly\n"
              "Terminal=false\n"
              "StartupNotify=true\n"
              "StartupWMClass=tessaly\n"
              "Categories=Office;\n"
              "MimeType=x-scheme-handler/tessaly;application/x-tessaly;text/markdown;\n"
              "Actions=quick-capture;\n"
              "\n"
              "[Desktop Action quick-capture]\n"
              "Name=Quick Capture\n"
              "Exec=/usr/bin/tessaly --quick-capture\n");
    EXPECT_EQ(validate(data("applications/tessaly.desktop")), "");
    // Beside it, the bus starts the program for a call of its interface.
    EXPECT_EQ(registration.busServicePath(), data("dbus-1/services/com.orvend.Tessaly.service"));
    EXPECT_EQ(readAll(registration.busServicePath()),
              "[D-BUS Service]\n"
              "Name=com.orvend.Tessaly\n"
              "Exec=/usr/bin/tessaly\n");

    // The desktop's own tools took both: the MIME database knows the note
    // type, and the handler cache names the entry for the scheme.
    const QByteArray type = readAll(data("mime/application/x-tessaly.xml"));
    // This file is not written by the program but generated from its MIME package when the
    // database is updated, so finding the type here shows that the update ran and accepted the
    // package.
    EXPECT_TRUE(type.contains("Tessaly note")) << type.toStdString();
    EXPECT_TRUE(type.contains("*.tessaly")) << type.toStdString();
    EXPECT_TRUE(readAll(data("mime/subclasses")).contains("application/x-tessaly text/plain"));
    // Each type's line lists the program's entry (note files also list the
    // preview's).
    const QList<QByteArray> handlers = readAll(data("applications/mimeinfo.cache")).split('\n');
    for (const QByteArray type : {"x-scheme-handler/tessaly", "application/x-tessaly", "text/markdown"}) {
        // The '=' is part of the search, so a longer type name that merely begins with this one
        // cannot match.
        const auto line = std::find_if(handlers.begin(), handlers.end(),
                                       [&](const QByteArray &l) { return l.startsWith(type + '='); });
        // Has to be an ASSERT: the next line dereferences the iterator, which must not be the end.
        ASSERT_NE(line, handlers.end()) << type.constData();
        // Splitting at ';' compares whole entry names. A line holding just
        // "tessaly-preview.desktop;" would therefore not pass for "tessaly.desktop".
        EXPECT_TRUE(line->split('=').last().split(';').contains("tessaly.desktop")) << line->constData();
    }

    // Of the three types in the entry, Markdown is missing here: the program offers to open such
    // files but does not make itself their default.
    EXPECT_EQ(readAll(config("mimeapps.list")), "[Default Applications]\n"
                                                "x-scheme-handler/tessaly=tessaly.desktop\n"
                                                "application/x-tessaly=tessaly.desktop\n");

    const QByteArray icon = readAll(data("icons/hicolor/scalable/apps/tessaly.svg"));
    QXmlStreamReader svg(icon);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    // A reader finds faults only as it goes, so the whole icon is read before hasError() is asked.
    // atEnd() also turns true on an error, which ends the loop for a malformed file.
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
}

TEST_F(DesktopRegistrationTest, ProgramPathsAreQuotedForTheExecLine)
{
    // Two layers of escaping meet in the quoted cases. Inside quotes, a double quote, '$',
    // backtick and backslash each get a backslash; then the entry's string rule doubles every
    // backslash. So '$' becomes \\$ and one backslash becomes four. A space or an apostrophe only
    // forces the quotes, '%' is doubled because a single one starts a field code, and non-ASCII
    // letters pass unchanged.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/tessaly", "/usr/bin/tessaly"},
        {"/opt/My Apps/tessaly", R"("/opt/My Apps/tessaly")"},
        {"/opt/100%/tessaly", "/opt/100%%/tessaly"},
        {"/opt/it's/tessaly", R"("/opt/it's/tessaly")"},
        {"/opt/a\"b$c`d\\e/tessaly", R"("/opt/a\\"b\\$c\\`d\\\\e/tessaly")"},
        {"/opt/Ünïcode/tessaly", "/opt/Ünïcode/tessaly"},
    };
    for (const auto &[path, argument] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(DesktopRegistration::execArgument(path), argument);
        const QString file = dir.filePath("entry.desktop");
        writeFile(file, DesktopRegistration::desktopEntry(path).toUtf8());
        // The expected strings above could share a mistake with the code, so the validator also
        // judges a full entry built from each path.
        EXPECT_EQ(validate(file), "");
    }
}

TEST_F(DesktopRegistrationTest, DefaultsMergeIntoTheUsersListAndLeaveAgain)
{
    // The last column is not always the first. A default group that ends up empty is dropped with
    // its heading, another program's earlier choice for the two types is not brought back, and a
    // line feed added to an unfinished last line stays. In the Markdown case the new lines go at
    // the end of the existing group, before the blank line, and removing them restores the text
    // exactly.
    const struct {
        const char *name;
        QString before;
        QString registered;
        QString unregistered; // from registered
    } cases[] = {
        {"no list", "",
         "[Default Applications]\nx-scheme-handler/tessaly=tessaly.desktop\napplication/x-tessaly=tessaly.desktop\n",
         ""},
        {"other groups only", "[Added Associations]\ntext/plain=gedit.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "x-scheme-handler/tessaly=tessaly.desktop\napplication/x-tessaly=tessaly.desktop\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n"},
        {"the user's Markdown default stays",
         "# mine\n[Default Applications]\ntext/markdown=typora.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n",
         "# mine\n[Default Applications]\ntext/markdown=typora.desktop\nx-scheme-handler/tessaly=tessaly.desktop\n"
         "application/x-tessaly=tessaly.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n",
         "# mine\n[Default Applications]\ntext/markdown=typora.desktop\n\n[Added Associations]\nimage/png=eog.desktop;\n"},
        {"an emptied group in the middle goes",
         "[Default Applications]\n\n[Removed Associations]\ntext/plain=vim.desktop;\n",
         "[Default Applications]\nx-scheme-handler/tessaly=tessaly.desktop\napplication/x-tessaly=tessaly.desktop\n\n"
         "[Removed Associations]\ntext/plain=vim.desktop;\n",
         "[Removed Associations]\ntext/plain=vim.desktop;\n"},
        {"registering takes the types back",
         "[Default Applications]\napplication/x-tessaly=other.desktop\nx-scheme-handler/tessaly = a.desktop\n"
         "x-scheme-handler/tessaly=b.desktop\n",
         "[Default Applications]\napplication/x-tessaly=tessaly.desktop\nx-scheme-handler/tessaly=tessaly.desktop\n",
         ""},
        {"no final line feed", "[Added Associations]\na/b=c.desktop",
         "[Added Associations]\na/b=c.desktop\n\n[Default Applications]\n"
         "x-scheme-handler/tessaly=tessaly.desktop\napplication/x-tessaly=tessaly.desktop\n",
         "[Added Associations]\na/b=c.desktop\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString registered = DesktopRegistration::withDefaults(c.before);
        EXPECT_EQ(registered, c.registered);
        // Merging into a list that is already registered must change nothing, or each registration
        // would add lines again.
        EXPECT_EQ(DesktopRegistration::withDefaults(registered), registered);
        EXPECT_EQ(DesktopRegistration::withoutDefaults(registered), c.unregistered);
    }

    // A choice the user made after registering is theirs.
    const QString changed = "[Default Applications]\nx-scheme-handler/tessaly=tessaly.desktop;\n"
                            "application/x-tessaly=other.desktop;tessaly.desktop;\n";
    // The scheme's line goes although it ends in ';', since it names this program alone. The note
    // type's line stays whole because another program comes first in it, even though this
    // program's entry follows.
    EXPECT_EQ(DesktopRegistration::withoutDefaults(changed),
              "[Default Applications]\napplication/x-tessaly=other.desktop;tessaly.desktop;\n");
}

TEST_F(DesktopRegistrationTest, UnregisterRemovesExactlyWhatRegisterWrote)
{
    // Another program's entry, MIME package and default are in place before registration, so the
    // test can tell removing our own files from clearing the shared folders.
    ASSERT_TRUE(QDir().mkpath(data("applications")));
    ASSERT_TRUE(QDir().mkpath(data("mime/packages")));
    ASSERT_TRUE(QDir().mkpath(config("")));
    const QByteArray otherEntry = "[Desktop Entry]\nType=Application\nName=Other\nExec=other %F\n"
                                  "MimeType=text/markdown;\n";
    const QByteArray otherType = "<?xml version=\"1.0\"?>\n<mime-info "
                                 "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                 "<mime-type type=\"text/x-other\"><glob pattern=\"*.other\"/></mime-type>\n"
                                 "</mime-info>\n";
    const QByteArray mimeApps = "[Default Applications]\ntext/markdown=other.desktop\n";
    writeFile(data("applications/other.desktop"), otherEntry);
    writeFile(data("mime/packages/other.xml"), otherType);
    writeFile(config("mimeapps.list"), mimeApps);

    const DesktopRegistration registration;
    ASSERT_EQ(registration.registerDesktop("/usr/bin/tessaly"), std::nullopt);
    // Registering twice is deliberate: a second run must succeed over the files of the first and
    // leave nothing extra that one unregistration would miss.
    ASSERT_EQ(registration.registerDesktop("/usr/bin/tessaly"), std::nullopt);
    ASSERT_EQ(registration.unregisterDesktop(), std::nullopt);

    // The last path is generated by the MIME tool. It disappears only if the database is updated
    // again after the package was removed.
    for (const QString &path : {registration.desktopEntryPath(), registration.busServicePath(),
                                registration.mimePackagePath(), registration.iconPath(),
                                data("mime/application/x-tessaly.xml")})
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    // The bare word covers the program's entry and the preview's, as well as both of its own
    // types. The other program's entry does not contain it.
    EXPECT_FALSE(readAll(data("applications/mimeinfo.cache")).contains("tessaly"));
    EXPECT_EQ(readAll(data("applications/other.desktop")), otherEntry);
    EXPECT_EQ(readAll(data("mime/packages/other.xml")), otherType);
    // The other type is still generated, so the database was rebuilt from the remaining package
    // and not just deleted.
    EXPECT_TRUE(QFile::exists(data("mime/text/x-other.xml")));
    // The list must come back byte for byte, including the Markdown default that belongs to the
    // other program.
    EXPECT_EQ(readAll(config("mimeapps.list")), mimeApps);

    // Nothing registered: nothing to do, nothing fails.
    ASSERT_EQ(registration.unregisterDesktop(), std::nullopt);
}

TEST_F(DesktopRegistrationTest, TheToolsBesideTheProgramAreRegisteredWithIt)
{
    const DesktopRegistration registration;
    // The space in the path shows the difference between the keys below: TryExec takes the plain
    // path, while Exec is a command line and needs the program quoted. The tools' paths are made
    // from the folder of the program's own path.
    ASSERT_EQ(registration.registerDesktop("/opt/My Apps/bin/tessaly"), std::nullopt);

    EXPECT_EQ(readAll(data("thumbnailers/tessaly.thumbnailer")),
              "[Thumbnailer Entry]\n"
              "TryExec=/opt/My Apps/bin/tessaly-thumbnailer\n"
              "Exec=\"/opt/My Apps/bin/tessaly-thumbnailer\" -s %s %i %o\n"
              "MimeType=application/x-tessaly;\n");
    EXPECT_EQ(readAll(data("applications/tessaly-preview.desktop")),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tessaly Preview\n"
              "Comment=Show a note read-only\n"
              "TryExec=/opt/My Apps/bin/tessaly-preview\n"
              "Exec=\"/opt/My Apps/bin/tessaly-preview\" %f\n"
              "Icon=tessaly\n"
              "Terminal=false\n"
              "NoDisplay=true\n"
              "MimeType=application/x-tessaly;\n");
    EXPECT_EQ(validate(data("applications/tessaly-preview.desktop")), "");
    // Offered for notes, while the program stays their default.
    EXPECT_TRUE(readAll(data("applications/mimeinfo.cache")).contains("tessaly-preview.desktop;"));
    // The line feed right after the entry name proves that the preview was not added to the
    // default as a second choice.
    EXPECT_TRUE(readAll(config("mimeapps.list")).contains("application/x-tessaly=tessaly.desktop\n"));

    // Paths are entry strings: a backslash is escaped in TryExec as well.
    EXPECT_TRUE(DesktopRegistration::thumbnailerEntry("/opt/a\\b/tessaly-thumbnailer")
                    .contains("TryExec=/opt/a\\\\b/tessaly-thumbnailer\n"));

    ASSERT_EQ(registration.unregisterDesktop(), std::nullopt);
    EXPECT_FALSE(QFile::exists(data("thumbnailers/tessaly.thumbnailer")));
    EXPECT_FALSE(QFile::exists(data("applications/tessaly-preview.desktop")));

    // A system-wide install writes the same entries and the type, nothing
    // else, into the share folder it is given.
    const DesktopRegistration install(dir.filePath("share"), QString());
    // The argument is the folder of the tools, not a program. Its trailing slash must not be
    // doubled: the entries below expect "/usr/local/bin/tessaly-thumbnailer".
    ASSERT_EQ(install.installToolEntries("/usr/local/bin/"), std::nullopt);
    EXPECT_EQ(readAll(dir.filePath("share/thumbnailers/tessaly.thumbnailer")),
              DesktopRegistration::thumbnailerEntry("/usr/local/bin/tessaly-thumbnailer").toUtf8());
    EXPECT_EQ(readAll(dir.filePath("share/applications/tessaly-preview.desktop")),
              DesktopRegistration::previewEntry("/usr/local/bin/tessaly-preview").toUtf8());
    EXPECT_EQ(readAll(dir.filePath("share/mime/packages/tessaly.xml")), DesktopRegistration::mimePackage());
    // Comparing the complete listing, which QDir sorts by name, shows that no icon or D-Bus folder
    // was created along the way.
    EXPECT_EQ(QDir(dir.filePath("share")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList({"applications", "mime", "thumbnailers"}));
    // A relative folder is refused, since the entries would then depend on the directory of
    // whoever reads them.
    EXPECT_EQ(install.installToolEntries("bin"), "The program's path bin is not absolute");
}

TEST_F(DesktopRegistrationTest, FailuresAreReportedNotHidden)
{
    const DesktopRegistration registration;
    // The path is checked before anything is written, so a refused registration leaves no entry
    // behind.
    EXPECT_EQ(registration.registerDesktop("tessaly"), "The program's path tessaly is not absolute");
    EXPECT_FALSE(QFile::exists(registration.desktopEntryPath()));

    // A list that is not UTF-8 is not rewritten.
    ASSERT_TRUE(QDir().mkpath(config("")));
    // In UTF-8 the byte E9 opens a three-byte sequence, but a '.' follows, so the text cannot be
    // decoded. Rewriting it would replace the user's character for good.
    const QByteArray latin1 = "[Default Applications]\ntext/plain=caf\xe9.desktop\n";
    writeFile(config("mimeapps.list"), latin1);
    EXPECT_EQ(registration.registerDesktop("/usr/bin/tessaly"),
              config("mimeapps.list") + " is not UTF-8 text; it was left as it is");
    EXPECT_EQ(readAll(config("mimeapps.list")), latin1);
    // Without this the next registration could fail on the list again and never show the error of
    // the missing tool.
    QFile::remove(config("mimeapps.list"));

    QTemporaryDir emptyPath;
    // An empty folder as PATH makes every desktop tool impossible to find. The text must name both
    // the tool that could not run and the package to install.
    ScopedEnvironment path("PATH", emptyPath.path().toUtf8());
    const std::optional<QString> error = registration.registerDesktop("/usr/bin/tessaly");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith("Could not run update-mime-database")) << error->toStdString();
    EXPECT_TRUE(error->endsWith("it comes with the package shared-mime-info")) << error->toStdString();
}

} // namespace
