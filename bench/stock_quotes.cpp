// Stock quote refresh: 200 tickers requested at once from the stock service,
// against a local server on a thread of its own that plays all three quote
// hosts and answers every request after 5 ms. Prints how long it took until
// every quote was merged (target: under 2 s) and the longest time the main
// thread's event loop did not turn meanwhile (target: under 16 ms).
//
// Run by hand: build/bench/bench_stock_quotes [TICKERS]

#include "items/StockPriceService.h"
#include "items/YahooSession.h"
#include "platform/Clock.h"
#include "platform/DelayScheduler.h"

#include "tests/support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <future>

using namespace tessaly;
using tessaly::test::LocalHttpServer;

namespace {

class ServerThread : public QThread {
public:
    std::future<QUrl> base() { return m_base.get_future(); }

protected:
    void run() override
    {
        LocalHttpServer server;
        server.setHandler([](const LocalHttpServer::Request &request) {
            LocalHttpServer::Answer answer;
            if (request.path() == QLatin1String("/v1/test/getcrumb"))
                answer = LocalHttpServer::status(200, "c1");
            else if (request.path().startsWith(QLatin1String("/v8/finance/chart/")))
                answer = LocalHttpServer::status(
                    200, R"({"chart":{"result":[{"meta":{"regularMarketPrice":101.25,"chartPreviousClose":100,)"
                         R"("shortName":"Bench Corp"}}]}})");
            else
                answer = LocalHttpServer::status(200, "home", "Set-Cookie: B=b1; Path=/");
            answer.delayMs = 5;
            return answer;
        });
        m_base.set_value(server.base());
        exec();
    }

private:
    std::promise<QUrl> m_base;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    ServerThread thread;
    std::future<QUrl> base = thread.base();
    thread.start();
    const QUrl host = base.get();

    YahooSession session(YahooSession::Hosts{host, host, host}, Clock::system());
    StockPriceService service(session, Clock::system(), DelayScheduler::system());
    QStringList tickers;
    for (int i = 0; i < count; ++i)
        tickers.append(QStringLiteral("T%1").arg(i));

    // A timer that should fire every 2 ms: the gaps between its ticks show
    // how long the event loop was held up.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    QElapsedTimer elapsed;
    elapsed.start();
    lastTick = clock.nsecsElapsed();
    probe.start(2);
    service.request(tickers);
    while (!service.inFlight().isEmpty() && elapsed.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double mergedMs = double(elapsed.nsecsElapsed()) / 1e6;
    probe.stop();

    thread.quit();
    thread.wait();

    const qsizetype loaded = service.cache().size();
    std::printf("%d tickers: %lld merged with a quote in %.1f ms (target < 2000 ms)\n", count, qlonglong(loaded),
                mergedMs);
    std::printf("longest main-thread stall: %.1f ms (target < 16 ms; the probe ticks every 2 ms)\n",
                double(longestGap) / 1e6 - 2.0);
    return loaded == count ? 0 : 1;
}
