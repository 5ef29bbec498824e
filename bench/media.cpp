// The media library, each figure beside a floor from the same run:
// - 10,000 unresolved references against 60,000 plain stat calls (target:
//   within 1.5x);
// - loadItems over 5,000 files and 200,000 item rows (20,000 media) against
//   the bare listing plus the query (within 2x, under 250 ms);
// - sections() plus one moveSelection over 5,000 files, after a change of
//   the search and again unchanged (under 16 ms);
// - a 4000 x 3000 JPEG thumbnail against its full decode;
// - an imageCache hit (under 5 us);
// - resident memory after 1,000 thumbnails;
// - a video's frame through the helper process, for a 640 x 360 and a
//   3840 x 2160 Motion-JPEG video: the time, and the least address space
//   the helper needs for it (what the helper's memory limit is set from);
//   and a picture bomb named ".mp4" refused by the picture reader.
// Run by hand: build/bench/bench_media

#include "BenchSupport.h"

#include "media/ImageCache.h"
#include "media/ImageDecoder.h"
#include "media/MediaBrowserViewModel.h"
#include "media/MediaLibrary.h"
#include "media/MediaReferences.h"
#include "media/ThumbnailCache.h"
#include "media/VideoFrameProbe.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"
#include "tests/media/MediaFixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// Takes the second field of statm, the resident pages, times the page size, in units of 1e6 bytes.
// It gives 0 when the file can't be opened, and also when the field is missing, since value(1)
// then yields an empty array that converts to 0.
double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The floor allows six stat calls for each reference: 60,000 against 10,000. Nothing here creates
// the external or vault folder, so the stat calls look for names that don't exist.
void references(const QTemporaryDir &root)
{
    setActiveExternalMediaURL(QUrl::fromLocalFile(root.filePath(QStringLiteral("external"))));
    setActiveVaultURL(QUrl::fromLocalFile(root.filePath(QStringLiteral("vault"))));
    std::vector<double> runs;
    std::vector<double> floors;
    // Work and floor alternate within each run, so a busy spell on the machine weighs on both, and
    // the medians drop single outliers.
    for (int run = 0; run < 5; ++run) {
        runs.push_back(millis([&] {
            for (int i = 0; i < 10000; ++i)
                resolveMediaPath(QStringLiteral("media/missing-%1.png").arg(i));
        }));
        floors.push_back(millis([&] {
            for (int i = 0; i < 60000; ++i)
                QFileInfo::exists(root.filePath(QStringLiteral("vault/media/missing-%1.png").arg(i)));
        }));
    }
    std::printf("10,000 unresolved references: %.1f ms; 60,000 stat calls: %.1f ms (%.2fx)\n", median(runs),
                median(floors), median(runs) / median(floors));
    // The active folders are state shared by the whole process; they are cleared so that the next
    // benchmark starts without them.
    setActiveExternalMediaURL({});
    setActiveVaultURL({});
}

void scan(const QTemporaryDir &root)
{
    const QString vault = root.filePath(QStringLiteral("scan"));
    QDir().mkpath(vault + QStringLiteral("/media"));
    for (int i = 0; i < 5000; ++i) {
        QFile file(vault + QStringLiteral("/media/file-%1.png").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("x");
    }
    // Settings and clock are declared before the database that is given them, so they are
    // destroyed after it.
    Settings settings(root.filePath(QStringLiteral("settings.json")));
    ManualClock clock;
    AppDatabase database(root.filePath(QStringLiteral("db.sqlite")), clock, &settings);
    // 1,000 notes of 200 items make the 200,000 rows. Every tenth item is media, which gives 20
    // per note and 20,000 in all.
    for (int n = 0; n < 1000; ++n) {
        Note note(QStringLiteral("Note %1").arg(n), clock);
        // The note is saved before its items, which are stored under its id.
        database.saveNote(note);
        QList<NoteItem> items;
        for (int i = 0; i < 200; ++i) {
            NoteItem item;
            const bool media = i % 10 == 0;
            item.type = media ? ItemType::media : ItemType::task;
            // The names run through 6,000 numbers while only 5,000 files exist, so some rows point
            // to no file. Note 0 uses file-0 to file-19, note 250 starts at the absent file-5000,
            // and note 300 wraps round to file-0 again, so the existing files are referenced by
            // several notes.
            item.content = media ? QStringLiteral("media/file-%1.png").arg((n * 20 + i / 10) % 6000)
                                 : QStringLiteral("task %1").arg(i);
            item.sortOrder = item.lineNumber = i;
            items.append(item);
        }
        database.replaceItems(*note.id, items);
    }
    // loadItems is handed only the database, so the folder to list has to be set as the active
    // vault first.
    setActiveVaultURL(QUrl::fromLocalFile(vault));
    MediaBrowserViewModel model;
    std::vector<double> runs;
    std::vector<double> floors;
    for (int run = 0; run < 5; ++run) {
        runs.push_back(millis([&] { model.loadItems(&database); }));
        // The floor lists the same folder and runs the media query without joining the two.
        // Testing both results puts a line in the output if either came back empty, when the ratio
        // would mean nothing.
        floors.push_back(millis([&] {
            const QFileInfoList entries = QDir(vault + QStringLiteral("/media")).entryInfoList(QDir::Files);
            const auto rows = database.fetchMediaReferences();
            if (entries.isEmpty() || rows.isEmpty())
                std::printf("nothing listed\n");
        }));
    }
    std::printf("loadItems, 5,000 files and 20,000 media rows of 200,000: %.1f ms; listing plus query: %.1f ms "
                "(%.2fx)\n",
                median(runs), median(floors), median(runs) / median(floors));

    std::vector<double> changed;
    std::vector<double> unchanged;
    model.setSortMode(MediaBrowserViewModel::SortMode::note);
    for (int run = 0; run < 9; ++run) {
        model.setSearching(true);
        // The query alternates between "png" and "file", so each run really changes it. Both words
        // occur in every file name, such as file-12.png. The setters stay outside the timed part,
        // which covers only the two calls that follow.
        model.setSearchQuery(run % 2 ? QStringLiteral("file") : QStringLiteral("png"));
        changed.push_back(millis([&] {
            model.sections();
            model.moveSelection(1);
        }));
        // The same two calls again with the search untouched; only the selection has moved since.
        unchanged.push_back(millis([&] {
            model.sections();
            model.moveSelection(1);
        }));
    }
    std::printf("sections() and one moveSelection over 5,000 files: %.2f ms after a search change, %.3f ms "
                "unchanged\n",
                median(changed), median(unchanged));
    setActiveVaultURL({});
}

void thumbnails(const QTemporaryDir &root)
{
    QImage photo(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        // Format_RGB32 holds each pixel as one 32-bit QRgb, so a scan line can be filled as an
        // array of them.
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    const QString path = root.filePath(QStringLiteral("photo.jpg"));
    photo.save(path, "JPEG", 90);
    std::vector<double> thumbs;
    std::vector<double> full;
    for (int run = 0; run < 5; ++run) {
        thumbs.push_back(millis([&] { ThumbnailCache::imageThumbnail(path); }));
        // A new reader for each run decodes the file from the start, at full size and in this
        // process.
        full.push_back(millis([&] { QImageReader(path).read(); }));
    }
    std::printf("4000 x 3000 JPEG: thumbnail %.1f ms; full decode %.1f ms\n", median(thumbs), median(full));

    QDir().mkpath(root.filePath(QStringLiteral("cache/media")));
    photo.scaled(800, 600).save(root.filePath(QStringLiteral("cache/media/p.jpg")), "JPEG");
    const QUrl vault = QUrl::fromLocalFile(root.filePath(QStringLiteral("cache")));
    // This untimed first call loads the picture, so that the loop below measures hits alone.
    cachedImage(QStringLiteral("media/p.jpg"), vault);
    constexpr int hits = 100000;
    const double hitMs = millis([&] {
        for (int i = 0; i < hits; ++i)
            cachedImage(QStringLiteral("media/p.jpg"), vault);
    });
    // Milliseconds become microseconds per call: 100 ms over 100,000 hits would print 1.00 us.
    std::printf("imageCache hit: %.2f us\n", hitMs * 1000 / hits);

    // 1,000 different 4:3 pictures through the cache.
    const QString folder = root.filePath(QStringLiteral("many"));
    QDir().mkpath(folder);
    // The copies share their bytes but each has its own path.
    for (int i = 0; i < 1000; ++i)
        QFile::copy(path, folder + QStringLiteral("/p%1.jpg").arg(i));
    // Read after the copying. The full-size photo, 48 MB of pixels, is still held at both readings
    // and so cancels out of the difference, while the cache is still alive at the second one and
    // what it keeps is counted.
    const double before = residentMB();
    ThumbnailCache cache;
    const double madeMs = millis([&] {
        // result() waits for each thumbnail before the next is asked for, so the total is for
        // requests made one after another.
        for (int i = 0; i < 1000; ++i)
            cache.thumbnail(folder + QStringLiteral("/p%1.jpg").arg(i), false).result();
    });
    std::printf("1,000 thumbnails: %.0f ms; resident memory grew by %.0f MB\n", madeMs, residentMB() - before);
}

void videoFrames(const QTemporaryDir &root)
{
    const QString helper = QStringLiteral(TESSALY_VIDEO_FRAME_HELPER);
    const struct {
        const char *name;
        QSize size;
    } videos[] = {{"small.avi", {640, 360}}, {"uhd.avi", {3840, 2160}}};
    for (const auto &video : videos) {
        const QString path = root.filePath(QString::fromLatin1(video.name));
        test::writeBytes(path, test::mjpegAvi(test::filledImage(video.size, Qt::blue)));
        // The memory limit is the default one; only the time is set here, to 60 seconds.
        const VideoFrameProbe probe(helper, {std::chrono::seconds(60), VideoFrameProbe::Limits().memoryBytes});
        std::vector<double> runs;
        bool framed = true;
        for (int run = 0; run < 5; ++run)
            runs.push_back(millis([&] { framed = framed && !probe.probe(path).frame.isNull(); }));
        // The least address space, to 16 MB, under which a frame still comes.
        qint64 low = 64;
        qint64 high = 4096;
        // Bisection, assuming that a frame which comes under one limit also comes under a larger
        // one. A frame at the middle lowers high to it, a null frame raises low. From 64 and 4096
        // the first try is 2080 MB, and the gap of 4032 halves to 16 or less after eight probes.
        // The figure printed is high, the end that moves when a frame came.
        while (high - low > 16) {
            const qint64 middle = (low + high) / 2;
            const VideoFrameProbe limited(helper, {std::chrono::seconds(60), middle * 1024 * 1024});
            (limited.probe(path).frame.isNull() ? low : high) = middle;
        }
        std::printf("%d x %d video frame through the helper: %.0f ms%s; least address space %lld MB (limit %lld MB)\n",
                    video.size.width(), video.size.height(), median(runs), framed ? "" : " (NO FRAME)",
                    static_cast<long long>(high),
                    static_cast<long long>(VideoFrameProbe::Limits().memoryBytes / (1024 * 1024)));
    }
    const QString bomb = root.filePath(QStringLiteral("bomb.mp4"));
    // The header declares 50,000 x 50,000 pixels, which at four bytes each would need 10 GB once
    // decoded. The name and the true passed below both ask for a video, although the bytes are a
    // JPEG.
    test::writeBytes(bomb, test::jpegDeclaring({50000, 50000}));
    ThumbnailCache cache(VideoFrameProbe(helper, {}), ThumbnailCache::defaultBudgetBytes);
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run)
        runs.push_back(millis([&] { cache.thumbnail(bomb, true).result(); }));
    std::printf("50,000 x 50,000 JPEG of %lld bytes named .mp4, asked as a video: refused in %.1f ms\n",
                static_cast<long long>(QFileInfo(bomb).size()), median(runs));
}

} // namespace

// The helper path and the data folder are set before the first benchmark runs. All four share one
// temporary folder but use different names inside it, and it is removed with its contents when
// main returns.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ImageDecoder::setDefaultHelperPath(QStringLiteral(TESSALY_PICTURE_DECODER));
    QTemporaryDir root;
    // Points the user's data location into the temporary folder, so that whatever looks it up
    // through this variable stays out of the real one.
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("data")).toUtf8());
    references(root);
    scan(root);
    thumbnails(root);
    videoFrames(root);
    return 0;
}
