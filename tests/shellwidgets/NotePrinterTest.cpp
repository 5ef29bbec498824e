#include "shell/widgets/NotePrinter.h"

#include "themes/Theme.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

} // namespace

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
