#include "capture/PanelDrop.h"
#include "capture/QuickCaptureService.h"

#include "LogCapture.h"
#include "PictureBytes.h"

#include "media/MediaLibrary.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "storage/AppDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace tessaly;

namespace {

// Drops land in an external media folder of the test's own; the note that
// receives them is the service's target.
struct PanelDropTest : ::testing::Test {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    AppDatabase db{dir.filePath(QStringLiteral("db.sqlite")), Clock::system(), &settings};
    QuickCaptureService service{settings, &db};
    QString mediaFolder = dir.filePath(QStringLiteral("external/media"));
    qint64 noteId = 0;

    void SetUp() override
    {
        QDir().mkpath(mediaFolder);
        setActiveExternalMediaURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("external"))));
        Note note(QStringLiteral("Inbox"));
        db.saveNote(note);
        noteId = *note.id;
        service.setTargetNoteId(noteId);
    }
    void TearDown() override { setActiveExternalMediaURL({}); }

    QString noteText() { return db.fetchNote(noteId)->rawText; }
    // Dropped pictures are stored on the thread pool; the answer comes back
    // through the event loop.
    bool picturesLanded()
    {
        return QTest::qWaitFor([&] { return service.waitingPlaces() == 0; }, 60000);
    }
    QStringList mediaFiles() { return QDir(mediaFolder).entryList(QDir::Files, QDir::Name); }

    QUrl file(const QString &name, const QByteArray &content = "data")
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return QUrl::fromLocalFile(f.fileName());
    }

    // The note's lines, each a media line's file name read back as stored.
    QStringList mediaLineFiles()
    {
        QStringList names;
        for (const QString &line : noteText().split(QLatin1Char('\n'))) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("@ media/"))) << qPrintable(line);
            names.push_back(line.mid(8));
        }
        return names;
    }
};

TEST_F(PanelDropTest, MediaFilesAreCopiedInTheDropsOrderAndOtherFilesIgnored)
{
    QMimeData data;
    data.setUrls({file(QStringLiteral("b.JPG"), "jpeg"), file(QStringLiteral("doc.pdf")),
                  file(QStringLiteral("a.mp4"), "movie")});
    data.setText(QStringLiteral("also text"));
    ASSERT_TRUE(performPanelDrop(data, service));

    const QStringList names = mediaLineFiles();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(names[1].endsWith(QStringLiteral(".mp4")));
    QFile copy(mediaFolder + QLatin1Char('/') + names[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("movie"));
    // The sources stay where they were.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("b.JPG"))));
    EXPECT_EQ(service.dropSuccessCount(), 2);
}

TEST_F(PanelDropTest, AFileThatCannotBeCopiedIsLoggedAndTheOthersAreCaptured)
{
    test::LogCapture log(log::quickCaptureDrop());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))), file(QStringLiteral("ok.png"))});
    EXPECT_TRUE(performPanelDrop(data, service));
    EXPECT_EQ(mediaLineFiles().size(), 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("copyMedia failed: "))) << qPrintable(log.lines()[0]);
}

TEST_F(PanelDropTest, ImageDataBecomesANewPngFile)
{
    const struct {
        const char *format;
        const char *qtFormat;
    } cases[] = {{"image/png", "PNG"}, {"image/tiff", "TIFF"}};
    for (const auto &c : cases) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, c.qtFormat)) << c.format << ": no image plugin for it";
        QMimeData data;
        data.setData(QString::fromLatin1(c.format), bytes);
        ASSERT_TRUE(performPanelDrop(data, service)) << c.format;
    }
    QMimeData qtImage;
    qtImage.setImageData(QImage(2, 2, QImage::Format_RGB32));
    ASSERT_TRUE(performPanelDrop(qtImage, service));
    ASSERT_TRUE(picturesLanded());

    const QStringList names = mediaLineFiles();
    ASSERT_EQ(names.size(), 3);
    for (const QString &name : names) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".png")));
        QImage stored(mediaFolder + QLatin1Char('/') + name, "PNG");
        EXPECT_FALSE(stored.isNull()) << qPrintable(name);
    }
}

TEST_F(PanelDropTest, UndecodableDataGivesWayToTheNextStepOrIsRefused)
{
    test::LogCapture log(log::quickCaptureDrop());
    QMimeData broken;
    broken.setData(QStringLiteral("image/png"), "not a picture");
    broken.setText(QStringLiteral("fallback\n  kept as is "));
    EXPECT_TRUE(performPanelDrop(broken, service));
    ASSERT_TRUE(picturesLanded());
    EXPECT_EQ(noteText(), QStringLiteral("fallback\n  kept as is "));
    const QStringList logged = log.take();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("saveImageData failed: Not a picture"))) << qPrintable(logged[0]);

    QMimeData latin1;
    latin1.setData(QStringLiteral("text/plain"), QByteArray("caf\xe9"));
    QMimeData nothing;
    nothing.setUrls({file(QStringLiteral("notes.txt"))});
    EXPECT_FALSE(performPanelDrop(latin1, service));
    EXPECT_FALSE(performPanelDrop(nothing, service));
    EXPECT_TRUE(mediaFiles().isEmpty());
    EXPECT_EQ(service.dropSuccessCount(), 1);
}

// Drop data as a desktop's platform code hands it: Qt's image type read as
// bytes gives the encoded picture the other program offered; read as an
// image, Qt would decode those bytes itself, unbounded.
class PlatformDropData : public QMimeData {
public:
    explicit PlatformDropData(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QStringList formats() const override { return {QStringLiteral("application/x-qt-image")}; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }
    mutable bool decodedByQt = false;

protected:
    QVariant retrieveData(const QString &type, QMetaType as) const override
    {
        if (type != QLatin1String("application/x-qt-image"))
            return {};
        if (as.id() == QMetaType::QImage)
            decodedByQt = true;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
};

// A 282-byte picture that declares 32000 x 32000 pixels: the drop is taken at
// once, the picture read as bytes and refused by the decoder off the
// window's thread, and the user told why. A capture made meanwhile waits for
// the picture's answer and still lands.
TEST_F(PanelDropTest, ADroppedPictureBombIsRefusedOffTheWindowsThreadAndTheUserTold)
{
    test::LogCapture refusals(log::media());
    QSignalSpy refused(&service, &QuickCaptureService::captureRefused);
    PlatformDropData bomb(test::progressiveJpegDeclaring({32000, 32000}));
    ASSERT_TRUE(performPanelDrop(bomb, service));
    EXPECT_TRUE(service.capture(QStringLiteral("typed after the drop")));

    ASSERT_TRUE(!refused.isEmpty() || refused.wait(60000));
    ASSERT_EQ(refusals.threadsOf(QLatin1StringView("Refused a picture")).size(), 1);
    EXPECT_NE(refusals.threadsOf(QLatin1StringView("Refused a picture")).constFirst(), QThread::currentThread());
    EXPECT_FALSE(bomb.decodedByQt);
    EXPECT_TRUE(refused.constFirst().constFirst().toString().contains(QStringLiteral("32000 x 32000")))
        << qPrintable(refused.constFirst().constFirst().toString());
    ASSERT_TRUE(picturesLanded());
    EXPECT_EQ(noteText(), QStringLiteral("typed after the drop"));
    EXPECT_TRUE(mediaFiles().isEmpty());
}

// While a dropped picture is being stored the user goes on: captures after
// it, into the same note and into another one chosen meanwhile, land in the
// note that was the target at each capture, after the picture.
TEST_F(PanelDropTest, CapturesMadeWhileAPictureIsStoredLandAfterItInTheirOwnNotes)
{
    Note other(QStringLiteral("Other"));
    db.saveNote(other);
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), test::pngPictureBytes());
    ASSERT_TRUE(performPanelDrop(picture, service));
    service.setInputText(QStringLiteral("typed next"));
    EXPECT_TRUE(service.submitInput());
    EXPECT_TRUE(service.inputText().isEmpty());
    service.setTargetNoteId(*other.id);
    EXPECT_TRUE(service.capture(QStringLiteral("for the other note")));
    ASSERT_TRUE(picturesLanded());

    const QStringList lines = noteText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << qPrintable(noteText());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("@ media/")) && lines[0].endsWith(QStringLiteral(".png")))
        << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], QStringLiteral("typed next"));
    EXPECT_EQ(db.fetchNote(*other.id)->rawText, QStringLiteral("for the other note"));
    EXPECT_EQ(service.dropSuccessCount(), 3);
}

TEST_F(PanelDropTest, WithoutATargetEveryDropIsRefused)
{
    service.setTargetNoteId(std::nullopt);
    QMimeData data;
    data.setUrls({file(QStringLiteral("a.png"))});
    data.setText(QStringLiteral("text"));
    EXPECT_FALSE(performPanelDrop(data, service));
    EXPECT_TRUE(mediaFiles().isEmpty());
}

} // namespace
