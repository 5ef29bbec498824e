#include "shell/widgets/NotePrinter.h"
#include "shell/widgets/PrintPictures.h"
#include "shell/widgets/PrintableHtml.h"

#include "LogCapture.h"
#include "PictureBytes.h"

#include "platform/Logging.h"
#include "rendered/RenderedHtml.h"
#include "rendered/TypographyLocale.h"

#include "themes/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tessaly;

namespace {

QString pdfText(const QString &path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(20000));
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The pages of a PDF as pictures at 72 dots per inch: one pixel a point.
QList<QImage> pdfPages(const QString &path, const QTemporaryDir &dir)
{
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
                                                QStringLiteral("-png"), path, prefix});
    EXPECT_TRUE(pdftoppm.waitForFinished(20000));
    EXPECT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    QList<QImage> pages;
    const QStringList files = QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        pages.append(QImage(dir.filePath(file)));
    return pages;
}

// The box around everything printed on a page darker than `lightest`.
QRect inkBox(const QImage &page, int lightest = 200)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < lightest)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// The longest runs, top to bottom, of pixels in column x whose grey lies
// from `lo` to `hi`; runs shorter than `shortest` are left out.
QList<int> columnRuns(const QImage &page, int x, int lo, int hi, int shortest = 5)
{
    QList<int> runs;
    int run = 0;
    for (int y = 0; y <= page.height(); ++y) {
        const int grey = y < page.height() ? qGray(page.pixel(x, y)) : -1;
        if (grey >= lo && grey <= hi) {
            ++run;
            continue;
        }
        if (run >= shortest)
            runs.push_back(run);
        run = 0;
    }
    return runs;
}

int longestRunNear(const QImage &page, int from, int to, int lo, int hi)
{
    int longest = 0;
    for (int x = from; x <= to; ++x) {
        for (int run : columnRuns(page, x, lo, hi))
            longest = std::max(longest, run);
    }
    return longest;
}

// pdffonts' table: one line per font, its name first, "yes" in the
// embedded column.
QStringList embeddedFonts(const QString &path)
{
    QProcess pdffonts;
    pdffonts.start(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(pdffonts.waitForFinished(20000));
    EXPECT_EQ(pdffonts.exitCode(), 0) << pdffonts.readAllStandardError().toStdString();
    QStringList fonts;
    const QStringList lines = QString::fromUtf8(pdffonts.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() >= 5 && columns.at(columns.size() - 5) == QLatin1String("yes"))
            fonts.push_back(columns.first());
    }
    return fonts;
}

} // namespace

// What the page's style sheet gives quotations, code and tables reaches the
// paper: the quotation's grey rule down its left edge, one grey band behind
// all of a code block's lines (not one per line) in an embedded monospace
// font, and a table as wide as the text.
TEST(NotePrinter, QuotationsCodeAndTablesPrintAsThePageStylesThem)
{
    const int margin = int(NotePrinter::marginPoints);
    const struct {
        const char *name;
        QString body;
        std::function<void(const QImage &page)> check;
    } cases[] = {
        {"a quotation has its left rule",
         QStringLiteral("<blockquote><p>Better late than never</p></blockquote>"),
         [&](const QImage &page) {
             // #ccc, three points wide, as tall as the quoted line.
             EXPECT_GE(longestRunNear(page, margin - 2, margin + 4, 150, 230), 20);
         }},
        {"a code block is one band",
         QStringLiteral("<pre><code>one\ntwo\nthree\nfour</code></pre>"),
         [&](const QImage &page) {
             // #f5f5f5 to the right margin, where no text is: one run
             // through the four lines and the padding.
             const QList<int> runs = columnRuns(page, page.width() - margin - 4, 235, 250);
             ASSERT_EQ(runs.size(), 1) << runs.size();
             EXPECT_GE(runs.first(), 60);
         }},
        {"a table is as wide as the text",
         QStringLiteral("<table>\n<thead><tr><th>Host</th><th>Port</th></tr></thead>\n<tbody>\n"
                        "<tr><td>a.example</td><td>80</td></tr>\n</tbody></table>"),
         [&](const QImage &page) {
             // Its right border (#ddd) stands at the right margin.
             EXPECT_GE(longestRunNear(page, page.width() - margin - 3, page.width() - margin, 150, 240), 30);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
        ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(c.body, QStringLiteral("T"), Theme::named({})), pdf));
        const QList<QImage> pages = pdfPages(pdf, dir);
        ASSERT_EQ(pages.size(), 1);
        c.check(pages.first());
    }

    // The code's monospace font is the one the desktop has, embedded.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("code.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(
        NotePrinter::page(QStringLiteral("<p>text</p><pre><code>let x = 1</code></pre>"), QStringLiteral("T"),
                          Theme::named({})),
        pdf));
    const QStringList fonts = embeddedFonts(pdf);
    const QString mono = PrintableHtml::installedFamily(QStringLiteral("monospace")).remove(QLatin1Char(' '));
    ASSERT_FALSE(mono.isEmpty());
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [&](const QString &f) { return f.contains(mono); }))
        << fonts.join(' ').toStdString() << " has no " << mono.toStdString();
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [&](const QString &f) { return !f.contains(mono); }))
        << "the text's own font";
}

// The text fills each page inside the 36-point margins, from the top-left
// corner of that box, and nothing but the note is printed (no page numbers).
TEST(NotePrinter, TheTextStandsInsideTheMarginsAndPagesAreNotNumbered)
{
    QString body = QStringLiteral("<h1>Packing</h1>\n");
    for (int i = 0; i < 60; ++i)
        body += QStringLiteral("<p>pack the passport and the tickets and the charger and the maps and the guide "
                               "book and the umbrella before leaving</p>\n");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(body, QStringLiteral("Trip"), Theme::named({})), pdf));
    const QList<QImage> pages = pdfPages(pdf, dir);
    ASSERT_GE(pages.size(), 2);
    const int margin = int(NotePrinter::marginPoints);
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        const QImage &image = pages.at(page);
        const QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isNull());
        EXPECT_NEAR(ink.left(), margin, 2);
        EXPECT_GE(ink.top(), margin - 1);
        // The first page's heading keeps its own space above it.
        EXPECT_LE(ink.top(), margin + (page == 0 ? 30 : 12));
        // Lines are filled to the right margin, and the pages to the bottom
        // one; nothing is printed below it (where a page number would be).
        EXPECT_LE(ink.right(), image.width() - margin);
        EXPECT_LE(ink.bottom(), image.height() - margin);
        if (page + 1 < pages.size()) {
            EXPECT_GE(ink.right(), image.width() - margin - 60);
            EXPECT_GE(ink.bottom(), image.height() - margin - 40);
        }
    }
    // The page holds the note's text and nothing else: no page numbers.
    EXPECT_FALSE(pdfText(pdf).contains(QRegularExpression(QStringLiteral("\\d"))));
}

// Paper is white whatever the desktop's palette: list bullets print black
// under a dark palette too.
TEST(NotePrinter, BulletsPrintBlackUnderADarkPalette)
{
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    const bool printed = NotePrinter::printToPdf(
        NotePrinter::page(QStringLiteral("<ul><li>milk</li></ul>"), QStringLiteral("T"), Theme::named({})), pdf);
    QApplication::setPalette(original);
    ASSERT_TRUE(printed);
    const QList<QImage> pages = pdfPages(pdf, dir);
    ASSERT_EQ(pages.size(), 1);
    // The bullet is the first mark from the left margin, however faint.
    const QImage &page = pages.first();
    const QRect ink = inkBox(page, 250);
    ASSERT_FALSE(ink.isNull());
    int darkest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x < ink.left() + 8; ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
    }
    EXPECT_LT(darkest, 100);
}

TEST(NotePrinter, PrintsThePageIntoAPdf)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    const QString page = NotePrinter::page(QStringLiteral("<h1>Packing</h1>\n<ul><li>passport</li></ul>"),
                                           QStringLiteral("Trip & <plans>"), Theme::named(QStringLiteral("system-dark")));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>Trip &amp; &lt;plans&gt;</title>")));
    ASSERT_TRUE(NotePrinter::printToPdf(page, pdf));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Packing"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("passport")));
    // The style sheet is not printed as text.
    EXPECT_FALSE(text.contains(QStringLiteral("font-family")));
}

TEST(NotePrinter, APageReachesNoServerAndRunsNoScript)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString body = QStringLiteral("<p>before</p><img src=\"%1a.png\"><link rel=\"stylesheet\" href=\"%1b.css\"></link>"
                                        "<script>document.write('scripted')</script><p>after</p>")
                             .arg(url);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(body, QStringLiteral("T"), Theme::named({})), pdf));
    QTest::qWait(100);
    EXPECT_FALSE(server.hasPendingConnections());
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("after")));
    EXPECT_FALSE(text.contains(QStringLiteral("scripted")));
}

namespace {

// The rows of a page holding a run of at least `shortest` dark pixels side
// by side: a filled picture's, never a line of text's.
QList<int> pictureRows(const QImage &page, int shortest = 40)
{
    QList<int> rows;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        for (int x = 0; x < page.width() && run < shortest; ++x)
            run = qGray(page.pixel(x, y)) < 100 ? run + 1 : 0;
        if (run >= shortest)
            rows.push_back(y);
    }
    return rows;
}

// A picture of one dark grey saved in `dir` under `name`; its path, empty
// when it could not be saved.
QString darkPicture(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 30, 30));
    const QString file = dir.filePath(name);
    return picture.save(file) ? file : QString();
}

// The box of a filled picture's dark pixels on the page.
QRect pictureBox(const QImage &page)
{
    QRect box;
    for (const int y : pictureRows(page)) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 100)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// The rows holding ink (text) in the columns from `from` to `to`.
QList<int> inkRows(const QImage &page, int from, int to, int top, int bottom)
{
    QList<int> rows;
    for (int y = std::max(0, top); y <= std::min(bottom, page.height() - 1); ++y) {
        for (int x = from; x <= to; ++x) {
            if (qGray(page.pixel(x, y)) < 160) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

} // namespace

// A picture after a stock line prints below that line, not beside it, and
// the next line follows right under the picture, without a band of blank
// paper half the picture's height (the page's line height once applied to
// the picture's line). A word the stylizer sets in small capitals prints as
// capitals at the small size, never in lower case.
TEST(NotePrinter, APicturePrintsOnItsOwnLineAndSmallCapsAsCapitals)
{
    QTemporaryDir dir;
    const QString file = darkPicture(dir, QStringLiteral("tower.png"), QSize(150, 300));
    ASSERT_FALSE(file.isEmpty());
    const QString body = QStringLiteral("<p>AAPL 187.20 (+1.2%)</p>\n<img src=\"%1\" alt=\"media/tower.png\" />\n"
                                        "<p>%2</p>")
                             .arg(QUrl::fromLocalFile(file).toString(),
                                  RenderedHtml::stylizedHTML(QStringLiteral("Wear SPF 50 at noon"), true,
                                                             TypographyLocale(QLocale(QLocale::English))));
    ASSERT_TRUE(body.contains(QStringLiteral("small-caps"))) << body.toStdString();
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(body, QStringLiteral("T"), Theme::named({})), pdf));
    const QList<QImage> pages = pdfPages(pdf, dir);
    ASSERT_EQ(pages.size(), 1);
    const QImage &page = pages.first();

    const QList<int> rows = pictureRows(page);
    ASSERT_FALSE(rows.isEmpty());
    const int top = rows.first();
    const int bottom = rows.last();
    const int margin = int(NotePrinter::marginPoints);
    // The stock line stands above the picture, and nothing beside it.
    const QList<int> above = inkRows(page, margin, page.width() - margin, 0, top - 1);
    EXPECT_FALSE(above.isEmpty()) << "the stock line is printed beside the picture";
    // No band of blank paper anywhere: the line starts at the top margin,
    // the picture right under it and the next line right under the picture.
    EXPECT_LE(inkBox(page).top(), margin + 12);
    if (!above.isEmpty()) {
        EXPECT_LE(top - above.last(), 24) << "a band of " << top - above.last() << " points";
    }
    const QRect box = pictureBox(page);
    EXPECT_TRUE(inkRows(page, box.right() + 2, page.width() - margin, top, bottom).isEmpty());
    const QList<int> below = inkRows(page, margin, page.width() - margin, bottom + 1, page.height() - margin);
    ASSERT_FALSE(below.isEmpty());
    EXPECT_LE(below.first() - bottom, 24) << "a band of " << below.first() - bottom << " points";

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("SPF 50"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("spf"), Qt::CaseSensitive)) << text.toStdString();
}

// A picture wider than the text prints as wide as the text, in its own
// proportions, as the page's style sheet asks ("max-width: 100%"); it was
// once printed at its own size and cut off at the right margin.
TEST(NotePrinter, APictureWiderThanTheTextIsFittedToIt)
{
    QTemporaryDir dir;
    const QString file = darkPicture(dir, QStringLiteral("panorama.png"), QSize(1600, 200));
    ASSERT_FALSE(file.isEmpty());
    const QString body = QStringLiteral("<p>Lookout</p>\n<img src=\"%1\" alt=\"media/panorama.png\" />\n<p>after</p>")
                             .arg(QUrl::fromLocalFile(file).toString());
    const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
    ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(body, QStringLiteral("T"), Theme::named({})), pdf));
    const QList<QImage> pages = pdfPages(pdf, dir);
    ASSERT_EQ(pages.size(), 1);
    const QRect box = pictureBox(pages.first());
    ASSERT_FALSE(box.isNull());
    const int margin = int(NotePrinter::marginPoints);
    const int text = pages.first().width() - 2 * margin;
    EXPECT_NEAR(box.left(), margin, 1);
    EXPECT_NEAR(box.width(), text, 2);
    EXPECT_NEAR(box.height(), box.width() / 8.0, 2);
}

// Pictures of a few hundred bytes that declare far more pixels than they
// hold, in a file and inline, are refused by the decoder before the page is
// laid out, and print as the failure symbol at its own size; a picture
// beside them prints. Decoding them later runs on the thread pool.
TEST(NotePrinter, PicturesAreDecodedWithinTheirBoundBeforeThePageIsLaidOut)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.jpg"));
    {
        QFile file(bomb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::progressiveJpegDeclaring({32000, 32000}));
    }
    const QString fine = darkPicture(dir, QStringLiteral("fine.png"), QSize(40, 40));
    ASSERT_FALSE(fine.isEmpty());
    const QString inline_ = QStringLiteral("data:image/jpeg;base64,")
        + QString::fromLatin1(test::progressiveJpegDeclaring({7000, 7000}, 3).toBase64());
    const QString body = QStringLiteral("<p>a</p>\n<img src=\"%1\" alt=\"media/bomb.jpg\" />\n"
                                        "<img src=\"%2\" alt=\"inline\" />\n<img src=\"%3\" alt=\"media/fine.png\" />")
                             .arg(QUrl::fromLocalFile(bomb).toString(), inline_, QUrl::fromLocalFile(fine).toString());
    const QString page = NotePrinter::page(body, QStringLiteral("T"), Theme::named({}));
    {
        test::LogCapture refusals(log::media());
        const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
        ASSERT_TRUE(NotePrinter::printToPdf(page, pdf));
        EXPECT_EQ(refusals.threadsOf(QLatin1StringView("Refused a picture")).size(), 2);
        const QList<QImage> pages = pdfPages(pdf, dir);
        ASSERT_EQ(pages.size(), 1);
        const QRect box = inkBox(pages.first());
        // Two symbols and a small picture: nothing as wide as the text.
        EXPECT_LT(box.width(), pages.first().width() / 2);
    }

    test::LogCapture refusals(log::media());
    QFuture<PrintPictures> later = PrintPictures::decodeLater(page, PrintPictures::boundFor(500));
    ASSERT_TRUE(QTest::qWaitFor([&] { return later.isFinished(); }, 60000));
    ASSERT_EQ(refusals.threadsOf(QLatin1StringView("Refused a picture")).size(), 2);
    EXPECT_NE(refusals.threadsOf(QLatin1StringView("Refused a picture")).constFirst(), QThread::currentThread());
    const PrintPictures pictures = later.result();
    EXPECT_EQ(pictures.picture(QUrl::fromLocalFile(bomb)).size(), PrintPictures::failureSymbol().size());
    EXPECT_EQ(pictures.picture(QUrl::fromLocalFile(fine)).size(), QSize(40, 40));
}

// A picture too tall for what is left of a page is moved whole to the next
// one: nothing of it, not a row of its top, prints at the foot of the page
// before. Lines of text before it in several numbers, so that the room left
// and where the page breaks differ.
TEST(NotePrinter, APictureMovedToTheNextPageLeavesNothingOnThePageBefore)
{
    QTemporaryDir dir;
    // Nine tenths of a page's text height, on Letter paper and on A4.
    const QString file = darkPicture(dir, QStringLiteral("tall.png"), QSize(300, 900));
    ASSERT_FALSE(file.isEmpty());
    for (const int lines : {6, 10, 14, 18}) {
        SCOPED_TRACE(lines);
        QString body;
        for (int line = 0; line < lines; ++line)
            body += QStringLiteral("<p>Line %1 of the text before the picture</p>\n").arg(line + 1);
        body += QStringLiteral("<img src=\"%1\" alt=\"media/tall.png\" />\n<p>after</p>")
                    .arg(QUrl::fromLocalFile(file).toString());
        const QString pdf = dir.filePath(QStringLiteral("note%1.pdf").arg(lines));
        ASSERT_TRUE(NotePrinter::printToPdf(NotePrinter::page(body, QStringLiteral("T"), Theme::named({})), pdf));
        QTemporaryDir pagesDir;
        const QList<QImage> pages = pdfPages(pdf, pagesDir);
        ASSERT_EQ(pages.size(), 2);
        // The picture is whole on the second page, at its top (below the
        // space after the paragraph before it at most).
        const QList<int> rows = pictureRows(pages.at(1));
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_LE(rows.first(), int(NotePrinter::marginPoints) + 12);
        EXPECT_NEAR(rows.last() - rows.first() + 1, 675, 3);
        // And nothing of it on the first, at its foot or anywhere.
        EXPECT_EQ(pictureRows(pages.at(0)), QList<int>());
    }
}
