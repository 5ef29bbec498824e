/*
 * Makes the program known to a freedesktop desktop for the current user, and takes that back.
 * Static functions produce the text of each file, path functions place it below a data or config
 * folder, and registerDesktop and unregisterDesktop run the steps in order: entry files first,
 * then mimeapps.list, then the system's caches, which are built from those files. mimeapps.list
 * belongs to the user, so it is edited line by line instead of being written afresh. Functions
 * that can fail return an error text, and an empty optional means success; the first error ends
 * the sequence.
 */
#include "DesktopRegistration.h"

#include "platform/AtomicFile.h"
#include "platform/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

const QString entryName = QStringLiteral("tessaly.desktop");
const QString defaultsGroup = QStringLiteral("[Default Applications]");
// The types written to mimeapps.list. Both also stand in the MimeType line of desktopEntry, so
// change the two places together.
const std::array<QString, 2> defaultTypes{QStringLiteral("x-scheme-handler/tessaly"),
                                          QStringLiteral("application/x-tessaly")};

// mimeapps.list as lines without their line feeds; whether the text ended
// with one is kept apart so that joining gives the same bytes back.
struct Lines {
    QStringList lines;
    bool finalLineFeed = false;

    // "a\nb\n" becomes the lines a and b with the flag set, and a lone line feed becomes one empty
    // line with the flag set. Empty text gives no lines at all, which lets withDefaults tell a new
    // file from one that needs a separating blank line.
    static Lines split(const QString &text)
    {
        Lines result;
        if (text.isEmpty())
            return result;
        result.finalLineFeed = text.endsWith(QLatin1Char('\n'));
        result.lines = (result.finalLineFeed ? text.chopped(1) : text).split(QLatin1Char('\n'));
        return result;
    }
    QString join() const
    {
        // With every line removed the result is empty even if the flag is still set, so no stray
        // line feed remains.
        if (lines.isEmpty())
            return {};
        return lines.join(QLatin1Char('\n')) + (finalLineFeed ? QStringLiteral("\n") : QString());
    }
};

bool isGroupHeader(const QString &line) { return line.trimmed().startsWith(QLatin1Char('[')); }
bool isBlank(const QString &line) { return line.trimmed().isEmpty(); }

qsizetype indexOfDefaultsGroup(const QStringList &lines, qsizetype from = 0)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == defaultsGroup)
            return i;
    }
    return -1;
}

// The key of a "key=value" line; empty for comments, headers and blank lines.
QString keyOf(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // A line without "=" or with nothing before it also counts as having no key. The empty result
    // matches none of our types, so such lines are left alone.
    if (trimmed.startsWith(QLatin1Char('#')) || isGroupHeader(trimmed) || equals <= 0)
        return {};
    return trimmed.left(equals).trimmed();
}

// The value is a list separated by semicolons. "tessaly.desktop;" holds one entry and passes;
// "tessaly.desktop;other.desktop" holds two and does not, so a line that also names another
// program survives unregistering.
bool namesOnlyUs(const QString &line)
{
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    const QStringList entries = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return entries.size() == 1 && entries.first().trimmed() == entryName;
}

bool isOurType(const QString &key) { return std::find(defaultTypes.begin(), defaultTypes.end(), key) != defaultTypes.end(); }

// Index one past the last line of the group whose header is at index start.
qsizetype groupEnd(const QStringList &lines, qsizetype start)
{
    // Starts after the header, which would otherwise end the search at once. With headers at 2 and
    // 5 the result for 2 is 5; for the last group it is the number of lines.
    qsizetype end = start + 1;
    while (end < lines.size() && !isGroupHeader(lines.at(end)))
        ++end;
    return end;
}

std::optional<QString> writeFile(const QString &path, const QByteArray &bytes)
{
    // mkpath also succeeds when the folder already exists, so repeated registration passes here.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Could not create the folder %1").arg(QFileInfo(path).absolutePath());
    if (const std::optional<QString> reason = AtomicFile::write(path, bytes))
        return QStringLiteral("Could not write %1: %2").arg(path, *reason);
    return std::nullopt;
}

std::optional<QString> removeFile(const QString &path)
{
    QFile file(path);
    // A missing file counts as success, which lets unregistering be repeated. exists() follows
    // links and is false for a dangling one, so links are tested separately and still get removed.
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return std::nullopt;
    if (!file.remove())
        return QStringLiteral("Could not remove %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

// Runs a tool on one folder and blocks the caller until it ends, for at most two minutes after it
// has started. The package name only serves the message shown when the tool cannot be started.
std::optional<QString> run(const QString &program, const QString &folder, const QString &package)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {folder});
    if (!process.waitForStarted())
        return QStringLiteral("Could not run %1 (%2); it comes with the package %3")
            .arg(program, process.errorString(), package);
    if (!process.waitForFinished(120000)) {
        process.kill();
        // Waits for the killed process to end, because destroying a QProcess that is still running
        // is something Qt warns about.
        process.waitForFinished();
        return QStringLiteral("%1 did not finish").arg(program);
    }
    // The exit code means little after a crash, so the way the process ended is tested as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return QStringLiteral("%1 %2 failed with status %3%4")
            .arg(program, folder)
            .arg(process.exitCode())
            .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output);
    }
    return std::nullopt;
}

// A program path (or folder of programs) that entries may name.
std::optional<QString> checkedProgramPath(const QString &path)
{
    // Entries are started from a working directory we do not control, so a relative path could not
    // be resolved reliably.
    if (!QDir::isAbsolutePath(path))
        return QStringLiteral("The program's path %1 is not absolute").arg(path);
    // Entry files are read line by line: a line feed in the path would end the Exec line and let
    // the rest pass as another key.
    if (std::any_of(path.begin(), path.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return QStringLiteral("The program's path holds control characters");
    return std::nullopt;
}

// A path as a string value of an entry file: only its backslashes are
// escaped; TryExec is no command line, so nothing is quoted.
QString tryExecValue(const QString &path)
{
    QString value = path;
    return value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

} // namespace

DesktopRegistration::DesktopRegistration()
    : DesktopRegistration(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
{
}

// Both roots are taken without a trailing slash, since the path functions append one. Passing
// other folders keeps the entry files and mimeapps.list out of the user's own.
DesktopRegistration::DesktopRegistration(QString dataHome, QString configHome)
    : m_dataHome(std::move(dataHome)), m_configHome(std::move(configHome))
{
}

QString DesktopRegistration::desktopEntryPath() const { return m_dataHome + QStringLiteral("/applications/") + entryName; }

QString DesktopRegistration::busServicePath() const
{
    // The file name repeats the bus name that busService writes in its Name line; the two must
    // stay equal.
    return m_dataHome + QStringLiteral("/dbus-1/services/com.orvend.Tessaly.service");
}

QString DesktopRegistration::mimePackagePath() const { return m_dataHome + QStringLiteral("/mime/packages/tessaly.xml"); }

QString DesktopRegistration::iconPath() const
{
    // The base name is what the entries refer to with Icon=tessaly.
    return m_dataHome + QStringLiteral("/icons/hicolor/scalable/apps/tessaly.svg");
}

QString DesktopRegistration::mimeAppsPath() const { return m_configHome + QStringLiteral("/mimeapps.list"); }

QString DesktopRegistration::thumbnailerEntryPath() const
{
    return m_dataHome + QStringLiteral("/thumbnailers/tessaly.thumbnailer");
}

QString DesktopRegistration::previewEntryPath() const
{
    return m_dataHome + QStringLiteral("/applications/tessaly-preview.desktop");
}

// Writes a path as one argument of an Exec line, in three layers whose order matters: percent
// signs are doubled, then the argument is quoted if needed, then all backslashes are doubled for
// the file format. The path /opt/my $app/t becomes "/opt/my \$app/t" in quotes and ends as
// "/opt/my \\$app/t". A backslash in the path ends up as four.
QString DesktopRegistration::execArgument(const QString &binaryPath)
{
    // The percent sign is not in this set: doubling it is enough, so a path with no other special
    // character stays unquoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    QString argument;
    for (const QChar c : binaryPath) {
        needsQuotes = needsQuotes || reserved.contains(c);
        if (c == QLatin1Char('%'))
            argument += QLatin1String("%%");
        else
            argument += c;
    }
    if (needsQuotes) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    // The value as a whole is a string of the entry file, whose own escape
    // doubles every backslash again.
    argument.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return argument;
}

QString DesktopRegistration::desktopEntry(const QString &binaryPath)
{
    // arg() fills both places marked %1 and leaves %U for the launcher, because only a percent
    // sign with a digit is a marker to it.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessaly\n"
                          "Comment=Take notes in plain text with line prefixes\n"
                          "Exec=%1 %U\n"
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
                          "Exec=%1 --quick-capture\n")
        .arg(execArgument(binaryPath));
}

QString DesktopRegistration::busService(const QString &binaryPath)
{
    return QStringLiteral("[D-BUS Service]\n"
                          "Name=com.orvend.Tessaly\n"
                          "Exec=%1\n")
        .arg(execArgument(binaryPath));
}

QString DesktopRegistration::thumbnailerEntry(const QString &thumbnailerPath)
{
    // Both values go into a single arg() call on purpose. Chained calls would search the first
    // path again and replace a "%2" that is part of a folder name.
    return QStringLiteral("[Thumbnailer Entry]\n"
                          "TryExec=%1\n"
                          "Exec=%2 -s %s %i %o\n"
                          "MimeType=application/x-tessaly;\n")
        .arg(tryExecValue(thumbnailerPath), execArgument(thumbnailerPath));
}

QString DesktopRegistration::previewEntry(const QString &previewPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tessaly Preview\n"
                          "Comment=Show a note read-only\n"
                          "TryExec=%1\n"
                          "Exec=%2 %f\n"
                          "Icon=tessaly\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=application/x-tessaly;\n")
        .arg(tryExecValue(previewPath), execArgument(previewPath));
}

QByteArray DesktopRegistration::mimePackage()
{
    // Declares the type that the other entries list under MimeType; being a subclass of
    // text/plain, notes can still be opened by ordinary text editors.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-tessaly\">\n"
                             "    <comment>Tessaly note</comment>\n"
                             "    <sub-class-of type=\"text/plain\"/>\n"
                             "    <glob pattern=\"*.tessaly\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

QByteArray DesktopRegistration::icon()
{
    QFile file(QStringLiteral(":/desktop/tessaly.svg"));
    // Failure to open gives empty bytes, which registerDesktop reports before it writes anything.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets our two lines in the first defaults group and leaves everything else as it is. Running it
// on its own result changes nothing, which updateMimeApps relies on to skip the write.
QString DesktopRegistration::withDefaults(const QString &mimeApps)
{
    Lines text = Lines::split(mimeApps);
    QStringList &lines = text.lines;
    const qsizetype header = indexOfDefaultsGroup(lines);
    if (header < 0) {
        // The blank line sets the new group apart; in an empty file there is nothing to part from.
        if (!lines.isEmpty())
            lines.push_back(QString());
        lines.push_back(defaultsGroup);
        for (const QString &type : defaultTypes)
            lines.push_back(type + QLatin1Char('=') + entryName);
        text.finalLineFeed = true;
        return text.join();
    }
    for (const QString &type : defaultTypes) {
        const QString line = type + QLatin1Char('=') + entryName;
        bool placed = false;
        // The end is computed anew on each pass because removing a line moves it. The index
        // advances only when a line stays, so the line that slides into a removed one's place is
        // looked at too.
        for (qsizetype i = header + 1; i < groupEnd(lines, header);) {
            if (keyOf(lines.at(i)) != type) {
                ++i;
            } else if (!placed) {
                // Replaces the whole line, including other programs it named before.
                lines[i++] = line;
                placed = true;
            } else {
                // A repeated key would leave it open which one counts.
                lines.removeAt(i);
            }
        }
        if (!placed) {
            qsizetype last = groupEnd(lines, header);
            // Steps back over blank lines so the new key joins the group's other lines. With the
            // header at 0, a key at 1, a blank at 2 and the next header at 3, the line goes in at
            // 2, above the blank. The bound keeps it below the header.
            while (last - 1 > header && isBlank(lines.at(last - 1)))
                --last;
            lines.insert(last, line);
        }
    }
    return text.join();
}

// Takes back what withDefaults wrote, but in every defaults group and only where a line names us
// alone.
QString DesktopRegistration::withoutDefaults(const QString &mimeApps)
{
    Lines text = Lines::split(mimeApps);
    QStringList &lines = text.lines;
    for (qsizetype header = indexOfDefaultsGroup(lines); header >= 0;
         header = indexOfDefaultsGroup(lines, header + 1)) {
        bool removed = false;
        for (qsizetype i = header + 1; i < groupEnd(lines, header);) {
            if (isOurType(keyOf(lines.at(i))) && namesOnlyUs(lines.at(i))) {
                lines.removeAt(i);
                removed = true;
            } else {
                ++i;
            }
        }
        const qsizetype end = groupEnd(lines, header);
        const bool empty = std::all_of(lines.begin() + header + 1, lines.begin() + end, isBlank);
        // Only a group that this call emptied is dropped. One that was already empty, or still
        // holds a comment or another key, stays.
        if (!removed || !empty)
            continue;
        // A group left empty goes, with the blank line that set it apart
        // when it was the last one.
        qsizetype start = header;
        if (end == lines.size() && start > 0 && isBlank(lines.at(start - 1)))
            --start;
        lines.remove(start, end - start);
        // The loop searches on from header + 1, which is then start, where the line after the
        // removed group now stands.
        header = start - 1;
    }
    return text.join();
}

// Reads mimeapps.list, applies the given pure text function and stores the result. A missing file
// is treated as empty text.
std::optional<QString> DesktopRegistration::updateMimeApps(QString (*change)(const QString &)) const
{
    const QString path = mimeAppsPath();
    QString before;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("Could not read %1: %2").arg(path, file.errorString());
        std::optional<QString> text = Utf8::decode(file.readAll());
        // Decoding failure stops here, since writing back a text with replaced characters would
        // damage the user's other settings.
        if (!text)
            return QStringLiteral("%1 is not UTF-8 text; it was left as it is").arg(path);
        before = *std::move(text);
    }
    const QString after = change(before);
    if (after == before)
        return std::nullopt;
    // When nothing but white space is left, the file is removed instead of being kept blank.
    if (after.trimmed().isEmpty())
        return removeFile(path);
    return writeFile(path, after.toUtf8());
}

std::optional<QString> DesktopRegistration::refreshCaches() const
{
    const QString mime = m_dataHome + QStringLiteral("/mime");
    const QString applications = m_dataHome + QStringLiteral("/applications");
    // A folder that does not exist has nothing to index, so its tool is not needed and need not be
    // installed.
    if (QFileInfo(mime).isDir()) {
        if (auto error = run(QStringLiteral("update-mime-database"), mime, QStringLiteral("shared-mime-info")))
            return error;
    }
    if (QFileInfo(applications).isDir()) {
        if (auto error = run(QStringLiteral("update-desktop-database"), applications,
                             QStringLiteral("desktop-file-utils")))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> DesktopRegistration::writeToolEntries(const QString &toolFolder) const
{
    // Drops a trailing slash and "." or ".." parts, so the joined paths hold none of them.
    const QString folder = QDir::cleanPath(toolFolder);
    for (const auto &[path, bytes] :
         {std::pair{thumbnailerEntryPath(), thumbnailerEntry(folder + QLatin1Char('/') + thumbnailerName).toUtf8()},
          std::pair{previewEntryPath(), previewEntry(folder + QLatin1Char('/') + previewName).toUtf8()},
          std::pair{mimePackagePath(), mimePackage()}}) {
        if (auto error = writeFile(path, bytes))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> DesktopRegistration::installToolEntries(const QString &toolFolder) const
{
    // writeToolEntries does not check its folder, so this entry point must. Unlike
    // registerDesktop, it leaves mimeapps.list and the caches as they are.
    if (auto error = checkedProgramPath(toolFolder))
        return error;
    return writeToolEntries(toolFolder);
}

std::optional<QString> DesktopRegistration::registerDesktop(const QString &binaryPath) const
{
    // This check and the icon's come before the first write, so either failure leaves the disk
    // untouched. A later failure keeps the files already written.
    if (auto error = checkedProgramPath(binaryPath))
        return error;
    const QByteArray iconBytes = icon();
    if (iconBytes.isEmpty())
        return QStringLiteral("The program's icon is missing from its resources");
    for (const auto &[path, bytes] : {std::pair{desktopEntryPath(), desktopEntry(binaryPath).toUtf8()},
                                      std::pair{busServicePath(), busService(binaryPath).toUtf8()},
                                      std::pair{iconPath(), iconBytes}}) {
        if (auto error = writeFile(path, bytes))
            return error;
    }
    // The tools are built and installed beside the program.
    if (auto error = writeToolEntries(QFileInfo(binaryPath).absolutePath()))
        return error;
    // Comes after the desktop entry is in place, so the defaults do not name an entry that does
    // not exist yet.
    if (auto error = updateMimeApps(&withDefaults))
        return error;
    return refreshCaches();
}

std::optional<QString> DesktopRegistration::unregisterDesktop() const
{
    // Covers the three files of registerDesktop and the three of writeToolEntries; a file added to
    // either must be listed here as well.
    for (const QString &path :
         {desktopEntryPath(), busServicePath(), mimePackagePath(), iconPath(), thumbnailerEntryPath(),
          previewEntryPath()}) {
        if (auto error = removeFile(path))
            return error;
    }
    if (auto error = updateMimeApps(&withoutDefaults))
        return error;
    // Runs last so that the rebuilt caches no longer contain the removed entries.
    return refreshCaches();
}

} // namespace tessaly
