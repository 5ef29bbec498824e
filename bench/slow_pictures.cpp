// A note's worth of large web pictures from a host that never finishes
// them: each answer declares 49.9 MiB, sends 49 MiB and goes silent, its
// connection held open. The pane's loaders (RemoteImageLoader) ask for N of
// them at once (30 unless given), the program runs for a while, then every
// loader is dropped at once, as when a note is left, and the application
// object goes, as at quit.
//
//     bench_slow_pictures [N] [SECONDS] [--quit-first]
//
// Prints the most connections the host had open at once, the peak
// resident memory, how long dropping the loaders held the caller's thread
// and how long the application object took to go. With --quit-first the
// application object goes first, its transfers still running, as at a
// quit in the middle of them, and the loaders after.

#include "BenchSupport.h"

#include "items/RemoteImageLoader.h"

#include <QCoreApplication>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace tessaly;
using namespace tessaly::bench;

namespace {

// One thread a connection; never stops (the process's end ends it).
class SlowHost {
public:
    SlowHost()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 128) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        std::thread([this] { accept(); }).detach();
    }

    quint16 port = 0;
    std::atomic<int> open{0};
    std::atomic<int> mostOpen{0};

private:
    void accept()
    {
        for (;;) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                std::thread([this, connection] { serve(connection); }).detach();
        }
    }

    void serve(int connection)
    {
        const int now = ++open;
        for (int most = mostOpen; now > most && !mostOpen.compare_exchange_weak(most, now);) {
        }
        char buffer[4096];
        QByteArray request;
        while (!request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, got);
        }
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 52323942\r\n\r\n";
        const QByteArray piece(1024 * 1024, '\0');
        bool sending = ::send(connection, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        for (int i = 0; sending && i < 49; ++i)
            sending = ::send(connection, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL) == piece.size();
        // Silent, the connection held until the client closes it.
        while (sending && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(connection);
        --open;
    }

    int listener = -1;
};

} // namespace

int main(int argc, char **argv)
{
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    const int pictures = argc > 1 ? std::atoi(argv[1]) : 30;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    SlowHost host;
    if (!host.port) {
        std::fprintf(stderr, "bench_slow_pictures: no port\n");
        return 1;
    }
    std::vector<std::unique_ptr<RemoteImageLoader>> loaders;
    for (int i = 0; i < pictures; ++i)
        loaders.push_back(std::make_unique<RemoteImageLoader>(
            QUrl(QStringLiteral("http://127.0.0.1:%1/picture%2.png").arg(host.port).arg(i)),
            RemoteImageLoader::Limits{}));
    const bool quitFirst = argc > 3 && qstrcmp(argv[3], "--quit-first") == 0;
    spinFor(seconds * 1000);
    double drop = 0;
    double quit = 0;
    if (quitFirst) {
        quit = millis([&] { app.reset(); });
        drop = millis([&] { loaders.clear(); });
    } else {
        drop = millis([&] { loaders.clear(); });
        spinUntil([&] { return host.open == 0; }, 5000);
    }
    const int leftOpen = host.open;
    if (!quitFirst)
        quit = millis([&] { app.reset(); });
    std::printf("%-9s %-13s %-10s %-9s %-8s %-10s\n", "pictures", "most at once", "peak MiB", "drop ms", "quit ms",
                "left open");
    std::printf("%-9d %-13d %-10.1f %-9.1f %-8.1f %-10d\n", pictures, int(host.mostOpen),
                double(statusKib("VmHWM:")) / 1024.0, drop, quit, leftOpen);
    return 0;
}
