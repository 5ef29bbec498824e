// How long the window's thread stands still while a picture goes down the
// roads that decode it for the window: a picture dropped on the capture
// panel (decoded, encoded to PNG and stored), a local picture copied from
// the pane (decoded up to 6000 x 6000 and encoded to TIFF for the
// clipboard) and the pictures of a printed note (decoded before the page is
// laid out). Each road runs twice: as it runs now, its work on the thread
// pool and its answer queued back, and with the same work done on the
// window's thread, as the roads did before.
//
//     bench_picture_roads [SIDE]
//
// The pictures: the 282-byte progressive JPEG whose header declares
// 32000 x 32000 pixels, and a baseline JPEG of SIDE x SIDE pixels (6000
// unless given) that decodes. Prints, per road and picture, the longest
// the event loop went without turning (StallProbe, a 1 ms timer) and the
// wall time until the road's answer came.

#include "BenchSupport.h"

#include "capture/PanelDrop.h"
#include "capture/QuickCaptureService.h"
#include "media/ImageDecoder.h"
#include "media/MediaLibrary.h"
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
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

        report("capture", name.constData(), "thread pool", measure([&](std::function<void()> done) {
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

        report("copy", name.constData(), "thread pool", measure([&](std::function<void()> done) {
                   QtConcurrent::run([file] { return copiedTiff(file); }).then(&app, [done](const QByteArray &) {
                       done();
                   });
               }));
        report("copy", name.constData(), "window's thread", measure([&](std::function<void()> done) {
                   copiedTiff(file);
                   done();
               }));

        const QSize bound = PrintPictures::boundFor(624);
        report("print", name.constData(), "thread pool", measure([&](std::function<void()> done) {
                   PrintPictures::decodeLater(page, bound).then(&app, [done](const PrintPictures &) { done(); });
               }));
        report("print", name.constData(), "window's thread", measure([&](std::function<void()> done) {
                   PrintPictures::decode(page, bound);
                   done();
               }));
    }
    setActiveExternalMediaURL({});
    return 0;
}
