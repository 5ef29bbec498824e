// The quote client against hostile hosts: one fetch of a chart whose
// answer is an endless body (chunked or until the connection closes), an
// endless head (one status line, or header lines), an endless chunk-size
// line (digits, or an extension), one chunk of 2^62 bytes, a compression
// bomb (1,000 MiB of zeros in about 1 MB of gzip), one byte a second,
// silence, a body short of its length, header lines without end whose names
// start as a status line does ("HTTP/1.1-Filler:"), a chain of redirects
// without end, or a whole answer naming the company with 340,000 combining
// marks; the cookie page and the crumb answer as the service does. The
// "proxy" cases ask the service's https hosts through a proxy that refuses
// every tunnel with a body without end, answers with header lines without
// end, or says nothing. Each case runs in a process of its own with the
// client's real time limit, so that the peak memory of one case is not
// another's. For each it prints how the fetch ended and when, when the host
// saw the connection go, how much the host got out (the kernel's buffers of
// the connection included), the longest the event loop went without
// turning while the fetch ran and the longest it was kept busy (StallProbe),
// and the process's resident memory before the fetch and at its height
// (VmHWM).
//
// Run by hand: build/bench/bench_hostile_quotes [CASE...]
//   (no case: every case, one after another)
// bench/hostile_quotes_program.sh runs the real program against the same
// hosts (build/bench/bench_hostile_quotes --serve CASE plays one).

#include "BenchSupport.h"

#include "items/YahooSession.h"
#include "platform/Clock.h"

#include "tests/support/HostileHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace tessaly;
using tessaly::test::HostileHttpServer;

namespace {

using Flood = HostileHttpServer::Flood;

struct Case {
    const char *name;
    std::optional<Flood> flood; // none: the chart's fixed answer below, made when the case runs
    std::function<QByteArray()> chartAnswer;
    bool throughProxy = false; // the server is the proxy of every request, the chart's host unresolved
};

// The host the proxy cases ask for: never looked up, the proxy is asked to tunnel to it.
const QUrl proxiedHost(QStringLiteral("https://quotes.invalid"));
const QByteArray proxiedTarget = "quotes.invalid:443";

const QByteArray chartPath = "/v8/finance/chart/TEST";

QList<Case> cases()
{
    return {
        {"endless chunked body", Flood::chunked, {}},
        {"endless body until close", Flood::closeDelimited, {}},
        {"endless status line", Flood::endlessStatusLine, {}},
        {"endless header lines", Flood::endlessHeaderLines, {}},
        {"endless chunk-size digits", Flood::endlessChunkSize, {}},
        {"endless chunk extension", Flood::endlessChunkExtension, {}},
        {"one chunk of 2^62 bytes", Flood::hugeChunk, {}},
        {"compression bomb", std::nullopt,
         [] {
             return HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(1000LL * 1024 * 1024),
                                              "Content-Encoding: gzip");
         }},
        {"redirects without end", std::nullopt,
         [] { return HostileHttpServer::answer(302, {}, "Location: /v8/finance/chart/TEST"); }},
        {"one byte a second", Flood::oneByteASecond, {}},
        {"silence", Flood::silence, {}},
        {"body short of its length", Flood::shortOfItsLength, {}},
        {"name of 340,000 marks", std::nullopt,
         [] {
             // A whole answer of 680 KB, within the body cap, that names
             // the company "A" with 340,000 combining acute accents.
             return HostileHttpServer::answer(
                 200, R"({"chart":{"result":[{"meta":{"regularMarketPrice":101.25,"chartPreviousClose":100,)"
                      R"("shortName":"A)" + QByteArray("\xCC\x81").repeated(340'000) + R"("}}]}})");
         }},
        {"status-like header lines", Flood::statusLikeLines, {}},
        {"proxy refusal without end", Flood::proxyRefusal, {}, true},
        {"proxy endless header lines", Flood::endlessHeaderLines, {}, true},
        {"proxy silence", Flood::silence, {}, true},
    };
}

QString outcome(const YahooSession::Reply &reply)
{
    if (!reply.error)
        return QStringLiteral("answered, %1 bytes").arg(reply.body.size());
    static const char *const kinds[] = {"serverError",    "networkError", "authFailed", "rateLimited",
                                        "tickerNotFound", "circuitOpen",  "tooLarge"};
    return QStringLiteral("%1 (transport %2, status %3)")
        .arg(QLatin1String(kinds[int(reply.error->kind)]))
        .arg(int(reply.error->transport))
        .arg(reply.error->status);
}

// The host of a case: the cookie page and the crumb as the service answers
// them, the chart as the case does.
std::unique_ptr<HostileHttpServer> hostOf(const Case &c)
{
    QHash<QByteArray, QByteArray> answers{
        {"/", HostileHttpServer::answer(404, "no page", "Set-Cookie: B=session1; Path=/")},
        {"/v1/test/getcrumb", HostileHttpServer::answer(200, "c1")},
    };
    if (!c.flood)
        answers.insert(chartPath, c.chartAnswer());
    const QByteArray flooded = !c.flood ? QByteArray() : c.throughProxy ? proxiedTarget : chartPath;
    return std::make_unique<HostileHttpServer>(flooded, c.flood.value_or(Flood::chunked), answers);
}

// For the real program: the host of a case until the process is killed,
// its base URL on the first line of the output; for a proxy case, the
// proxy's, and the host to ask through it on the second line.
int serve(const Case &c)
{
    const std::unique_ptr<HostileHttpServer> server = hostOf(c);
    if (!server->listening())
        return 1;
    std::printf("%s\n%s", qPrintable(server->base().toString()),
                c.throughProxy ? qPrintable(proxiedHost.toString() + QLatin1Char('\n')) : "");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

int runCase(const Case &c)
{
    const std::unique_ptr<HostileHttpServer> host = hostOf(c);
    HostileHttpServer &server = *host;
    if (!server.listening())
        return 1;
    if (c.throughProxy)
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.base().port()));
    const QUrl asked = c.throughProxy ? proxiedHost : server.base();
    YahooSession session(YahooSession::Hosts{asked, asked, asked}, Clock::system());
    const qint64 residentBefore = bench::statusKib("VmRSS:");
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();

    std::optional<YahooSession::Reply> reply;
    QElapsedTimer elapsed;
    elapsed.start();
    // How long the event loop was held while the fetch ran.
    std::optional<bench::StallProbe> probe(std::in_place);
    session.fetch(QUrl(asked.toString() + QString::fromLatin1(chartPath) +
                       QStringLiteral("?range=1d&interval=1d")),
                  [&reply](const YahooSession::Reply &r) { reply = r; });
    // A bound of the benchmark's own, well past the client's time limit of
    // two requests (the chart's host and the fallback).
    const qint64 bound = 150'000;
    while (!reply && elapsed.elapsed() < bound)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double answeredAt = double(elapsed.elapsed()) / 1000.0;
    const double stalled = probe->longest();
    const double busy = probe->longestBusy();
    probe.reset();
    // The flooded answers end when the client has let go of the connection.
    while (c.flood && server.floodsEnded() < server.floodsStarted() && elapsed.elapsed() < bound)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double endedAt = double(elapsed.elapsed()) / 1000.0;
    const bool ended = !c.flood || server.floodsEnded() == server.floodsStarted();

    std::printf("%-27s %-48s %8s %8s %9.1f %8.1f %8.1f %8.1f %8.1f\n", c.name,
                qPrintable(reply ? outcome(*reply) : QStringLiteral("no answer")),
                reply ? qPrintable(QString::number(answeredAt, 'f', 2)) : ">150",
                ended ? qPrintable(QString::number(endedAt, 'f', 2)) : "open", double(server.mostFlooded()) / 1048576.0,
                stalled, busy, double(residentBefore) / 1024.0,
                double(bench::statusKib("VmHWM:")) / 1024.0);
    std::fflush(stdout);
    // A client thread may still be reading a flood the fetch has given up:
    // leave without waiting for it.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<Case> all = cases();
    QStringList chosen = app.arguments().mid(1);
    if (chosen.size() == 2 && (chosen.at(0) == QLatin1String("--case") || chosen.at(0) == QLatin1String("--serve"))) {
        for (const Case &c : all) {
            if (QLatin1String(c.name) == chosen.at(1))
                return chosen.at(0) == QLatin1String("--case") ? runCase(c) : serve(c);
        }
        std::fprintf(stderr, "no case %s\n", qPrintable(chosen.at(1)));
        return 2;
    }
    if (chosen.isEmpty()) {
        for (const Case &c : all)
            chosen.append(QLatin1String(c.name));
    }
    std::printf("%-27s %-48s %8s %8s %9s %8s %8s %8s %8s\n", "host", "fetch", "ended s", "closed s", "sent MiB",
                "stall ms", "busy ms", "RSS MiB", "peak MiB");
    std::fflush(stdout);
    for (const QString &name : chosen) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), name});
        child.waitForFinished(-1);
    }
    return 0;
}
