/*
 * Runs each media storage job in the same steps: check that the runner is free, set the progress
 * state and emit stateChanged, then give the runner a MediaFolderPass call and a closing callback.
 * The work lambdas capture only strings, by value, so they touch no member; the callbacks write
 * the result and clear m_copying. Choosing and changing a folder meet in chosen(), which refuses
 * unusable folders and passes the rest to startCopy(). The folder's bookmark lives under one
 * settings key, written before a copy to a chosen folder and removed after the copy back to
 * internal storage.
 */
#include "MediaStorageModel.h"

#include "FolderJobRunner.h"

#include "media/MediaLibrary.h"
#include "platform/FileIdentity.h"
#include "platform/FolderBookmark.h"
#include "platform/MediaStorageConfiguration.h"
#include "platform/Settings.h"

#include <QDir>
#include <QPointer>

namespace tessaly {
namespace {

QString number(qint64 n) { return QString::number(n); }

// Only builds the path, "/mnt/a" giving "/mnt/a/media"; startCopy() makes the folder.
QString mediaFolderOf(const QString &folder) { return QDir(folder).filePath(QStringLiteral("media")); }

// Appends the conflict sentence to a finished result line, or returns the line unchanged when
// there were no conflicts.
QString withConflicts(QString text, const MediaFolderPass::CopyCounts &counts)
{
    if (counts.conflicts > 0) {
        text += QLatin1Char(' ') + number(counts.conflicts)
                + QStringLiteral(" not copied: a different file of that name is already there.");
    }
    return text;
}

} // namespace

MediaStorageModel::MediaStorageModel(Settings &settings, FolderJobRunner &runner, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_runner(runner)
    , m_internalFolder([] { return internalMediaDirectory(); })
{
    // The runner can also be busy with another section's job, so its signal is passed on to
    // refresh jobsEnabled() here.
    connect(&m_runner, &FolderJobRunner::busyChanged, this, &MediaStorageModel::stateChanged);
}

bool MediaStorageModel::jobsEnabled() const { return !m_runner.isBusy(); }

bool MediaStorageModel::canStart() const { return !m_runner.isBusy(); }

bool MediaStorageModel::overlapsInternal(const QString &folder) const
{
    // The data folder itself, a folder inside the internal media folder, a
    // link to either, or a "media" that is a link to the internal one.
    const QString internal = m_internalFolder();
    // Both tests are needed: if /ext/media links to the internal folder, /ext itself may not
    // overlap it.
    return FileIdentity::overlap(folder, internal) || FileIdentity::overlap(mediaFolderOf(folder), internal);
}

void MediaStorageModel::load()
{
    if (const std::optional<MediaStorageConfiguration> configuration = MediaStorageConfiguration::load(m_settings)) {
        m_active = true;
        m_path = configuration->path();
        Q_EMIT stateChanged();
    }
}

void MediaStorageModel::chooseExternalFolder()
{
    if (m_active || !canStart() || !m_chooseFolder)
        return;
    // The chooser may answer after this model is gone; the guarded pointer then turns the answer
    // into nothing. An answer without a folder is a cancel and changes no state.
    QPointer<MediaStorageModel> self(this);
    m_chooseFolder([self](std::optional<ExportSettingsModel::ChosenFolder> folder) {
        if (self && folder)
            self->chosen(Job::chooseExternal, *folder);
    });
}

void MediaStorageModel::changeFolder()
{
    if (!m_active || !canStart() || !m_chooseFolder)
        return;
    QPointer<MediaStorageModel> self(this);
    m_chooseFolder([self](std::optional<ExportSettingsModel::ChosenFolder> folder) {
        if (self && folder)
            self->chosen(Job::changeFolder, *folder);
    });
}

void MediaStorageModel::chosen(Job job, const ExportSettingsModel::ChosenFolder &folder)
{
    // Another job may have started while the chooser was open.
    if (!canStart())
        return;
    const QString key = MediaStorageConfiguration::settingsKey;
    if (job == Job::chooseExternal) {
        // Stored before the folder is tried, so each refusal below has to remove the key again, or
        // the refused folder would stay stored.
        m_settings.setData(key, folder.bookmarkData);
        if (!FolderBookmark::startAccessing(folder.path)) {
            m_settings.remove(key);
            setResult(accessFailedText);
            return;
        }
        if (overlapsInternal(folder.path)) {
            m_settings.remove(key);
            setResult(internalFolderText);
            return;
        }
        startCopy(job, m_internalFolder(), mediaFolderOf(folder.path), folder.path);
        return;
    }
    // Changing keeps the folder in use, and its stored bookmark, until the
    // new folder is known to be usable.
    const QUrl old = activeExternalMediaURL();
    // Both refusals return before the key is written, which leaves the folder in use as it was.
    if (!FolderBookmark::startAccessing(folder.path)) {
        setResult(accessFailedText);
        return;
    }
    if (overlapsInternal(folder.path)) {
        setResult(internalFolderText);
        return;
    }
    // The old folder's URL was read above, ahead of this write, so the copy still has its source.
    m_settings.setData(key, folder.bookmarkData);
    m_result.reset();
    // Files come from the previous external folder, not from internal storage. With no previous
    // URL the source is empty and nothing is copied.
    startCopy(job, old.isEmpty() ? QString() : mediaFolderOf(old.toLocalFile()), mediaFolderOf(folder.path),
              folder.path);
}

void MediaStorageModel::startCopy(Job job, const QString &source, const QString &destination,
                                  const QString &chosenPath)
{
    m_progress = syncingMessage;
    m_copying = true;
    Q_EMIT stateChanged();
    m_runner.start<MediaFolderPass::CopyCounts>(
        this,
        [source, destination] {
            // A folder that cannot be made lets each copy fail and be counted.
            QDir().mkpath(destination);
            // An empty path means the working directory to QDir, so an empty source must not reach
            // copy(): media files lying there would be copied. Zero counts stand in for it.
            return source.isEmpty() ? MediaFolderPass::CopyCounts() : MediaFolderPass::copy(source, destination);
        },
        [this, job, chosenPath](MediaFolderPass::CopyCounts counts) {
            // Runs whatever the counts are: failed files show up in the result line but do not
            // undo the switch. The members are all set before the two signals, so a slot reading
            // the model sees the finished state.
            if (job == Job::changeFolder)
                setActiveExternalMediaURL(QUrl::fromLocalFile(chosenPath));
            m_active = true;
            m_path = chosenPath;
            m_result = copyResultText(job, counts);
            m_copying = false;
            Q_EMIT stateChanged();
            Q_EMIT mediaStorageChanged();
        });
}

void MediaStorageModel::useInternalStorage()
{
    if (!m_active || !canStart())
        return;
    // Drops a pending "Are you sure?", since confirmClear() tests only this flag and not whether
    // an external folder is still active.
    m_confirming = false;
    m_progress = syncingMessage;
    m_copying = true;
    m_result.reset();
    Q_EMIT stateChanged();
    const QUrl external = activeExternalMediaURL();
    const QString source = external.isEmpty() ? QString() : mediaFolderOf(external.toLocalFile());
    const QString internal = m_internalFolder();
    m_runner.start<MediaFolderPass::CopyCounts>(
        this,
        [source, internal] {
            // Guarded against an empty source for the same reason as in startCopy().
            return source.isEmpty() ? MediaFolderPass::CopyCounts() : MediaFolderPass::copy(source, internal);
        },
        [this](MediaFolderPass::CopyCounts counts) {
            // The setting goes only after the copy has ended, even when some files failed. Nothing
            // is removed from the external folder, so files that failed to copy are still there.
            m_settings.remove(MediaStorageConfiguration::settingsKey);
            m_active = false;
            m_path.clear();
            m_result = useInternalResultText(counts);
            m_copying = false;
            Q_EMIT stateChanged();
            Q_EMIT mediaStorageChanged();
        });
}

void MediaStorageModel::requestClear()
{
    if (!m_active || m_confirming || !canStart())
        return;
    // Only raises the question; no file is touched until confirmClear().
    m_confirming = true;
    Q_EMIT stateChanged();
}

void MediaStorageModel::confirmClear()
{
    // Waits for a running job: it may be copying the very files to clear.
    if (!m_confirming || !canStart())
        return;
    // Lowered before the job starts, so a second press stops at the guard above.
    m_confirming = false;
    m_progress = clearingMessage;
    m_copying = true;
    m_result.reset();
    Q_EMIT stateChanged();
    const QUrl external = activeExternalMediaURL();
    // Read at confirmation, not when the question was raised. If it is empty, clear() keeps
    // everything: 3 internal media files give kept 3 and deleted 0.
    const QString verified = external.isEmpty() ? QString() : mediaFolderOf(external.toLocalFile());
    const QString internal = m_internalFolder();
    m_runner.start<MediaFolderPass::ClearCounts>(
        this, [internal, verified] { return MediaFolderPass::clear(internal, verified); },
        [this](MediaFolderPass::ClearCounts counts) {
            // mediaStorageChanged is not emitted, as the folder setting stays the same.
            m_result = clearResultText(counts);
            m_copying = false;
            Q_EMIT stateChanged();
        });
}

// Used for refusals, where no job starts: only the result line changes.
void MediaStorageModel::setResult(std::optional<QString> result)
{
    m_result = std::move(result);
    Q_EMIT stateChanged();
}

QString MediaStorageModel::copyResultText(Job job, const MediaFolderPass::CopyCounts &counts)
{
    // Failures are tested first and leave out the files already present: copied 4, failed 1,
    // present 7 gives "Synced 4 files. 1 failed to copy."
    if (counts.failed > 0) {
        return withConflicts(QStringLiteral("Synced ") + number(counts.copied) + QStringLiteral(" files. ")
                                 + number(counts.failed) + QStringLiteral(" failed to copy."),
                             counts);
    }
    // Conflicts alone also come here, so they are not reported as "all already present": copied 0,
    // conflicts 2, present 5 gives "copied 0 media files. 5 already present." and then the
    // conflict sentence.
    if (counts.copied > 0 || counts.conflicts > 0) {
        return withConflicts(QStringLiteral("Synced \u2014 copied ") + number(counts.copied)
                                 + QStringLiteral(" media files. ") + number(counts.alreadyPresent)
                                 + QStringLiteral(" already present."),
                             counts);
    }
    if (job == Job::chooseExternal) {
        return QStringLiteral("Synced \u2014 all ") + number(counts.alreadyPresent)
               + QStringLiteral(" media files already in external folder.");
    }
    // From here on nothing was copied, failed or in conflict, so any media file met was already
    // present.
    if (counts.alreadyPresent > 0) {
        return QStringLiteral("Synced \u2014 all ") + number(counts.alreadyPresent)
               + QStringLiteral(" media files already in new folder.");
    }
    return QStringLiteral("Switched to new external folder.");
}

std::optional<QString> MediaStorageModel::useInternalResultText(const MediaFolderPass::CopyCounts &counts)
{
    if (counts.failed > 0) {
        return withConflicts(QStringLiteral("Synced ") + number(counts.copied)
                                 + QStringLiteral(" files to internal storage. ") + number(counts.failed)
                                 + QStringLiteral(" failed to copy."),
                             counts);
    }
    if (counts.copied > 0 || counts.conflicts > 0) {
        return withConflicts(QStringLiteral("Synced \u2014 copied ") + number(counts.copied)
                                 + QStringLiteral(" media files to internal storage. ") + number(counts.alreadyPresent)
                                 + QStringLiteral(" already present."),
                             counts);
    }
    // Reached only when every media file met was already present. If none was met there is no
    // result line at all.
    if (counts.mediaFileMet)
        return QStringLiteral("Synced \u2014 all media files already in internal storage.");
    return std::nullopt;
}

QString MediaStorageModel::clearResultText(const MediaFolderPass::ClearCounts &counts)
{
    if (counts.deleted == 0 && counts.failed == 0 && counts.kept == 0)
        return QStringLiteral("No media files in internal storage.");
    // Kept files do not alter the first sentence, they add one: deleted 3, failed 1, kept 2 gives
    // "Cleared 3 files. 1 failed to delete. 2 kept: ...". With only kept files it starts with
    // "Cleared 0 media files".
    QString text = counts.failed > 0 ? QStringLiteral("Cleared ") + number(counts.deleted) + QStringLiteral(" files. ")
                                           + number(counts.failed) + QStringLiteral(" failed to delete.")
                                     : QStringLiteral("Cleared ") + number(counts.deleted)
                                           + QStringLiteral(" media files from internal storage.");
    if (counts.kept > 0)
        text += QLatin1Char(' ') + number(counts.kept) + QStringLiteral(" kept: no identical copy in the external folder.");
    return text;
}

} // namespace tessaly

#include "moc_MediaStorageModel.cpp"
