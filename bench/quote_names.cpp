// Stock rows whose quote host sends a company name of one letter with
// hundreds of thousands of combining marks: a window of TICKERS stock rows
// asks a local host (on a thread of its own, playing all three quote hosts)
// whose every chart answer names the company "A" followed by MARKS times
// U+0301 (two bytes each: 340,000 marks make a 680 KB body, within the
// quote client's body cap). Prints:
//   - load: the longest the event loop stood still while the quotes came
//     in and the rows were first drawn with them,
//   - repaint: one more paint of every row on screen,
//   - resize: each of eight resizes with its paint (median and most),
//   - the process's resident memory and its peak (VmHWM).
// Target: a row's paint costs the same whatever the host sent (load,
// repaint and resize within a few milliseconds of rows with short names),
// and the memory too.
//
// Run by hand, offscreen: build/bench/bench_quote_names [TICKERS MARKS
// [RESIZES]] (RESIZES -1: the window is never shown, and only the memory
// counts); without arguments it runs 20 short names to compare with, 1 and
// 20 tickers with 340,000 marks, and 200 tickers with 524,000 marks (names
// of 1 MB) unshown and shown, each in a process of its own so that the
// memory figures are each case's alone. The window shows at most 20 rows,
// the others below in its scroll area.

#include "BenchSupport.h"

#include "items/StockPriceService.h"
#include "items/YahooSession.h"
#include "items/widgets/ItemViewContext.h"
#include "items/widgets/StockItemView.h"
#include "platform/Clock.h"
#include "platform/DelayScheduler.h"
#include "platform/Settings.h"
#include "rendered/RenderSettings.h"

#include "tests/support/LocalHttpServer.h"

#include <QApplication>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <vector>

using namespace tessaly;
using tessaly::test::LocalHttpServer;

namespace {

class ServerThread : public QThread {
public:
    explicit ServerThread(QByteArray body) : m_body(std::move(body)) {}
    std::future<QUrl> base() { return m_base.get_future(); }

protected:
    void run() override
    {
        LocalHttpServer server;
        server.setHandler([this](const LocalHttpServer::Request &request) {
            if (request.path() == QLatin1String("/v1/test/getcrumb"))
                return LocalHttpServer::status(200, "c1");
            if (request.path().startsWith(QLatin1String("/v8/finance/chart/")))
                return LocalHttpServer::status(200, m_body);
            return LocalHttpServer::status(200, "home", "Set-Cookie: B=b1; Path=/");
        });
        m_base.set_value(server.base());
        exec();
    }

private:
    QByteArray m_body;
    std::promise<QUrl> m_base;
};

QByteArray chartBody(qint64 marks)
{
    QByteArray name = "A";
    if (marks > 0) {
        name.reserve(1 + 2 * marks);
        for (qint64 i = 0; i < marks; ++i)
            name += "\xCC\x81";
    } else {
        name = "Bench Corporation";
    }
    return R"({"chart":{"result":[{"meta":{"regularMarketPrice":101.25,"chartPreviousClose":100,"shortName":")" + name +
           R"("}}]}})";
}

int run(int count, qint64 marks, int resizeCount)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.json")));
    RenderSettings renderSettings(settings);
    ItemViewContext context(settings, renderSettings);

    const QByteArray body = chartBody(marks);
    ServerThread thread(body);
    std::future<QUrl> base = thread.base();
    thread.start();
    const QUrl host = base.get();
    YahooSession session(YahooSession::Hosts{host, host, host}, Clock::system());
    StockPriceService service(session, Clock::system(), DelayScheduler::system());
    context.setStockService(&service);
    // No second fetch while the paints are timed: each takes seconds with
    // the name as sent.
    ItemViewContext::Timings timings = context.timings();
    timings.quoteRefreshMs = 3'600'000;
    context.setTimings(timings);

    // The rows in a scroll area at most 20 rows high, as the pane shows a
    // long note: only the rows on screen paint.
    QScrollArea window;
    window.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    std::vector<StockItemView *> rows;
    QStringList tickers;
    for (int i = 0; i < count; ++i) {
        auto *row = new StockItemView(context, content);
        NoteItem item;
        item.type = ItemType::stock;
        item.content = QStringLiteral("T%1").arg(i);
        item.lineNumber = i;
        row->setItem(item);
        column->addWidget(row);
        rows.push_back(row);
        tickers.append(item.content);
    }
    column->addStretch();
    window.setWidget(content);
    window.resize(600, 40 + 50 * std::min(count, 20));

    std::optional<bench::StallProbe> probe;
    probe.emplace();
    // With no resizes asked for, the window is never shown: only what the
    // rows and the service keep is measured, which painting 200 rows with
    // the names as sent would take hours to reach.
    if (resizeCount >= 0)
        window.show();
    else
        service.request(tickers);
    const auto loaded = [&] {
        for (const StockItemView *row : rows) {
            if (row->row().form != StockRow::Form::quote)
                return false;
        }
        return true;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    while (!loaded() && elapsed.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double loadStall = probe->longest();
    probe.reset();
    if (!loaded()) {
        // The quote client gives up on answers it cannot read while the
        // event loop stands still.
        const auto in = std::count_if(rows.begin(), rows.end(),
                                      [](const StockItemView *row) { return row->row().form == StockRow::Form::quote; });
        std::printf("%3d tickers, names of %6lld marks: %lld rows with their quote after 120 s; longest stall %.1f ms\n",
                    count, qlonglong(marks), qlonglong(in), loadStall);
        std::fflush(stdout);
        thread.quit();
        thread.wait();
        return 1;
    }

    const qsizetype nameUnits = rows.front()->row().name ? rows.front()->row().name->size() : 0;
    const double repaint = resizeCount >= 0 ? bench::millis([&] { content->repaint(); }) : 0.0;
    std::vector<double> resizes;
    for (int i = 0; i < resizeCount; ++i) {
        resizes.push_back(bench::millis([&] {
            window.resize(i % 2 ? 600 : 480, window.height());
            QCoreApplication::processEvents();
            content->repaint();
        }));
    }
    std::printf("%3d tickers, names of %6lld marks (body %7lld B, name kept %6lld units): load (longest stall) "
                "%8.1f ms, repaint %8.1f ms, resize median %8.1f ms (most %8.1f), resident %6.1f MiB (peak %6.1f)\n",
                count, qlonglong(marks), qlonglong(body.size()), qlonglong(nameUnits), loadStall,
                repaint, bench::median(resizes), bench::maximum(resizes), double(bench::statusKib("VmRSS:")) / 1024.0,
                double(bench::statusKib("VmHWM:")) / 1024.0);
    std::fflush(stdout);

    thread.quit();
    thread.wait();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2)
        return run(std::max(1, std::atoi(argv[1])), std::max<qint64>(0, std::atoll(argv[2])),
                   argc > 3 ? std::atoi(argv[3]) : 8);
    int failed = 0;
    const struct {
        int count;
        qint64 marks;
        int resizes;
    } cases[] = {{20, 0, 8}, {1, 340'000, 8}, {20, 340'000, 8}, {200, 0, -1}, {200, 524'000, -1}, {200, 524'000, 8}};
    for (const auto &c : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::number(c.count), QString::number(c.marks), QString::number(c.resizes)});
        child.waitForFinished(-1);
        failed += child.exitCode() != 0;
    }
    return failed;
}
