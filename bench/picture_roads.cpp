// How long the window's thread stands still while a picture goes down the
// roads that decode it for the window: a picture dropped on the capture
// panel (decoded, encoded to PNG and stored), a local picture copied from
// the pane (decoded up to 6000 x 6000 and encoded to TIFF for the
// clipboard) and the pictures of a printed note (decoded before the page is
// laid out). Each road runs twice: as it runs now, its work on the
// decoder's threads and its answer queued back, and with the same work done
// on the window's thread, as the roads did before.
//
//     bench_picture_roads [SIDE] [--batches-only]
//
// The pictures: the 282-byte progressive JPEG whose header declares
// 32000 x 32000 pixels, and a baseline JPEG of SIDE x SIDE pixels (6000
// unless given) that decodes. Prints, per road and picture, the longest
// the event loop went without turning (StallProbe, a 1 ms timer) and the
// wall time until the road's answer came.
//
// Then the window while many pictures decode at once, as a note's lines ask
// for them (cachedImageLater): six copies each of the 66 KB progressive JPEG
// of 11000 x 11000 pixels that repeats its scan 2,000 times, of a 510 KB
// gzip-compressed drawing that inflates to 512 MiB, of a 45 MB drawing of
// 760,000 rectangles declaring 400 x 300, and twelve 48-megapixel camera
// photos, each batch once through ImageDecoder and once decoded in this
// process on Qt's global thread pool as the roads did before. Meanwhile a
// window of 1920 x 1080 is painted every 16 ms with the raster engine,
// which splits large fills over that same pool. Prints per batch the longest
// stall, the peak of this process's and its children's resident memory
// together, the time until every answer came and how many gave a picture.
// Last, ten switches between notes that each show one scan JPEG (each
// switch cancelling the last note's decode), how many decodes still run
// after them, and how long a quit waits with six decoding.

#include "BenchSupport.h"

#include "capture/PanelDrop.h"
#include "capture/QuickCaptureService.h"
#include "media/ImageCache.h"
#include "media/ImageDecoder.h"
#include "media/LimitedProcess.h"
#include "media/MediaLibrary.h"
#include "media/PictureReader.h"
#include "platform/Settings.h"
#include "shell/widgets/PrintPictures.h"
#include "storage/AppDatabase.h"

#include "../tests/support/PictureBytes.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <unistd.h>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

struct Measured {
    double stallMs = 0;
    double wallMs = 0;
};

// Starts the road and turns the event loop until it says it is done.
Measured measure(const std::function<void(std::function<void()> done)> &road)
{
    bool finished = false;
    StallProbe probe;
    QElapsedTimer wall;
    wall.start();
    road([&finished] { finished = true; });
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // A road done on the window's thread ended before the probe's timer
    // could turn: its turn now measures the stall.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return {probe.longest(), double(wall.nsecsElapsed()) / 1e6};
}

void report(const char *road, const char *picture, const char *how, Measured m)
{
    std::printf("%-8s %-22s %-16s %10.1f %10.1f\n", road, picture, how, m.stallMs, m.wallMs);
    std::fflush(stdout);
}

// The copy's work: the file decoded within the copy's bound, then TIFF.
QByteArray copiedTiff(const QString &path)
{
    const QImage image = ImageDecoder::decodeFile(path, QSize(6000, 6000)).image;
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "tiff").write(image);
    return tiff;
}

// The resident memory of this process and of every child it started, in
// MiB.
double treeRssMiB()
{
    qint64 kib = statusKib("VmRSS:");
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 22 && fields.at(1) == self.toLatin1())
            kib += fields.at(21).toLongLong() * (::sysconf(_SC_PAGESIZE) / 1024);
    }
    return double(kib) / 1024;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
}

// 760,000 rectangles in a drawing declaring 400 x 300: 45 MB.
QByteArray bigDrawing()
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\">\n";
    svg.reserve(46 * 1000 * 1000);
    for (int i = 0; i < 760000; ++i)
        svg += "<rect x=\"" + QByteArray::number(i % 400) + "\" y=\"" + QByteArray::number(i % 300)
            + "\" width=\"3\" height=\"2\" fill=\"#" + QByteArray::number(0x100000 + i % 0xEFFFFF, 16) + "\"/>\n";
    return svg + "</svg>\n";
}

// A camera photo of 8000 x 6000 pixels: noise under a gradient, at the
// quality cameras write, about 28 MB.
QByteArray cameraPhoto()
{
    QImage photo(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = int(random.bounded(64));
            line[x] = qRgb((x / 32 + noise) & 0xFF, (y / 24 + noise) & 0xFF, (x + y) / 56 & 0xFF);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 92);
    return jpeg;
}

struct Batch {
    double stallMs = 0;
    double peakMiB = 0;
    double wallMs = 0;
    int pictures = 0;
};

// Paints a window's worth of pixels every 16 ms on this thread while the
// files decode, as the window would, and measures the event loop.
Batch decodeWhilePainting(const QStringList &files, bool apart)
{
    QImage window(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QTimer paint;
    int shade = 0;
    QObject::connect(&paint, &QTimer::timeout, [&] {
        QPainter painter(&window);
        painter.fillRect(window.rect(), QColor(shade, 128, 255 - shade, 200));
        shade = (shade + 1) % 256;
    });
    paint.start(16);
    Batch batch;
    int answered = 0;
    QList<QFuture<ImageDecoder::Result>> apartFutures;
    QList<QFuture<QImage>> hereFutures;
    StallProbe probe;
    QElapsedTimer wall;
    wall.start();
    for (const QString &file : files) {
        if (apart) {
            apartFutures.push_back(cachedImageLater(file));
            apartFutures.back().then(qApp, [&](const ImageDecoder::Result &r) {
                ++answered;
                batch.pictures += r.image.isNull() ? 0 : 1;
            });
        } else {
            hereFutures.push_back(QtConcurrent::run([file] {
                QFile in(file);
                in.open(QIODevice::ReadOnly);
                return PictureReader::read(in, displayImageBound).image;
            }));
            hereFutures.back().then(qApp, [&](const QImage &image) {
                ++answered;
                batch.pictures += image.isNull() ? 0 : 1;
            });
        }
    }
    while (answered < files.size()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        batch.peakMiB = std::max(batch.peakMiB, treeRssMiB());
    }
    batch.wallMs = double(wall.nsecsElapsed()) / 1e6;
    batch.stallMs = probe.longest();
    imageCache().clear();
    return batch;
}

void measureBatches(const QString &folder)
{
    // The drawings are not decoded in this process: six would take 9 GB.
    const QList<std::tuple<const char *, QByteArray, int, bool>> kinds{
        {"scan JPEG 66 KB", test::scanRepeatedJpeg({11000, 11000}, 2000), 6, true},
        {"svgz 510 KB", test::compressedDrawing(512LL * 1024 * 1024), 6, false},
        {"drawing 45 MB", bigDrawing(), 6, false},
        {"camera photo 48 MP", cameraPhoto(), 12, true},
    };
    std::printf("\n%-20s %6s %-22s %10s %10s %10s %8s\n", "pictures", "count", "decoded", "stall ms", "peak MiB",
                "wall ms", "shown");
    for (const auto &[name, bytes, count, inProcessToo] : kinds) {
        for (const bool apart : {true, false}) {
            if (!apart && !inProcessToo)
                continue;
            QStringList files;
            for (int i = 0; i < count; ++i) {
                files.push_back(QStringLiteral("%1/%2-%3-%4").arg(folder).arg(apart).arg(i).arg(
                    QString::fromLatin1(name).contains(QLatin1String("svgz")) ? QStringLiteral("p.svgz")
                    : QString::fromLatin1(name).contains(QLatin1String("drawing")) ? QStringLiteral("p.svg")
                                                                                   : QStringLiteral("p.jpg")));
                writeFile(files.back(), bytes);
            }
            const Batch batch = decodeWhilePainting(files, apart);
            std::printf("%-20s %6d %-22s %10.1f %10.1f %10.1f %8d\n", name, count,
                        apart ? "apart (ImageDecoder)" : "global pool, in process", batch.stallMs, batch.peakMiB,
                        batch.wallMs, batch.pictures);
            std::fflush(stdout);
            for (const QString &file : files)
                QFile::remove(file);
            // What the in-process decodes leave running is waited for before
            // the next batch.
            QThreadPool::globalInstance()->waitForDone();
        }
        std::printf("  (%lld bytes each)\n", qint64(bytes.size()));
    }
}

void measureSwitchesAndQuit(const QString &folder)
{
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        files.push_back(QStringLiteral("%1/note-%2.jpg").arg(folder).arg(i));
        writeFile(files.back(), test::scanRepeatedJpeg({11000, 11000}, 2000));
    }
    QFuture<ImageDecoder::Result> shown;
    for (const QString &file : files) {
        shown.cancel(); // the last note's view goes
        shown = cachedImageLater(file);
        spinFor(300);
    }
    spinFor(500);
    std::printf("\nten switches: %d decodes still run (the shown note's: 1)\n", LimitedProcess::running());
    shown.cancel();
    QList<QFuture<ImageDecoder::Result>> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(ImageDecoder::decodeFileLater(files.at(i), displayImageBound));
    spinFor(500);
    QElapsedTimer quit;
    quit.start();
    ImageDecoder::shutDown();
    ImageDecoder::pool()->waitForDone();
    std::printf("quit with %d decoding: waited %.1f ms\n", 6, double(quit.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ImageDecoder::setDefaultHelperPath(QStringLiteral(TESSALY_PICTURE_DECODER));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--batches-only"))) {
        QTemporaryDir dir;
        measureBatches(dir.path());
        measureSwitchesAndQuit(dir.path());
        return 0;
    }
    const int side = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 6000;

    QTemporaryDir dir;
    QImage large(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(x * 255 / side, y * 255 / side, (x ^ y) & 0xFF);
    }
    QByteArray largeJpeg;
    {
        QBuffer buffer(&largeJpeg);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "JPEG", 90);
    }
    large = QImage();
    const QList<std::pair<QByteArray, QByteArray>> pictures{
        {"282-byte 32000x32000", test::progressiveJpegDeclaring({32000, 32000})},
        {QByteArray::number(side) + "x" + QByteArray::number(side) + " JPEG", largeJpeg},
    };

    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    AppDatabase db(dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings);
    QuickCaptureService service(settings, &db);
    QDir().mkpath(dir.filePath(QStringLiteral("external/media")));
    setActiveExternalMediaURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("external"))));
    Note note(QStringLiteral("Inbox"));
    db.saveNote(note);
    service.setTargetNoteId(*note.id);

    std::printf("%-8s %-22s %-16s %10s %10s\n", "road", "picture", "runs", "stall ms", "wall ms");
    for (const auto &[name, bytes] : pictures) {
        const QString file = dir.filePath(QStringLiteral("picture.jpg"));
        {
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
        const QString page = QStringLiteral("<p>a</p>\n<img src=\"%1\" alt=\"media/picture.jpg\" />")
                                 .arg(QUrl::fromLocalFile(file).toString());

        report("capture", name.constData(), "decoder threads", measure([&](std::function<void()> done) {
                   QMimeData data;
                   data.setData(QStringLiteral("image/jpeg"), bytes);
                   data.setData(QStringLiteral("application/x-qt-image"), bytes);
                   performPanelDrop(data, service);
                   QObject::connect(&service, &QuickCaptureService::waitingPlacesChanged, &app,
                                    [done](int waiting) {
                                        if (waiting == 0)
                                            done();
                                    });
               }));
        QObject::disconnect(&service, &QuickCaptureService::waitingPlacesChanged, &app, nullptr);
        report("capture", name.constData(), "window's thread", measure([&](std::function<void()> done) {
                   try {
                       saveImageData(bytes);
                   } catch (...) {
                   }
                   done();
               }));

        report("copy", name.constData(), "decoder threads", measure([&](std::function<void()> done) {
                   QtConcurrent::run(ImageDecoder::pool(), [file] { return copiedTiff(file); })
                       .then(&app, [done](const QByteArray &) { done(); });
               }));
        report("copy", name.constData(), "window's thread", measure([&](std::function<void()> done) {
                   copiedTiff(file);
                   done();
               }));

        const QSize bound = PrintPictures::boundFor(624);
        report("print", name.constData(), "decoder threads", measure([&](std::function<void()> done) {
                   PrintPictures::decodeLater(page, bound).then(&app, [done](const PrintPictures &) { done(); });
               }));
        report("print", name.constData(), "window's thread", measure([&](std::function<void()> done) {
                   PrintPictures::decode(page, bound);
                   done();
               }));
    }
    setActiveExternalMediaURL({});
    measureBatches(dir.path());
    measureSwitchesAndQuit(dir.path());
    return 0;
}
