#pragma once

// The hostile hosts of HostileHttpServer as the fetchers of note media meet
// them, each with a part of the failure its fetch must end in. A host that
// sends without end gets a deadline far past what a test waits, so that only
// a bound of the client can end its fetch; a slow or silent one a short one.

#include "HostileHttpServer.h"

#include <QList>

#include <chrono>
#include <memory>
#include <optional>

namespace tessaly::test {

struct HostilePictureHost {
    const char *name;
    std::optional<HostileHttpServer::Flood> flood; // none: a compression bomb
    const char *failure;
    std::chrono::milliseconds deadline;
};

// The byte cap of the fetches against them.
inline constexpr qint64 hostilePictureCap = 1024 * 1024;

inline QList<HostilePictureHost> hostilePictureHosts()
{
    using Flood = HostileHttpServer::Flood;
    using namespace std::chrono_literals;
    const char *bound = "exceeds the limit of 1048576 bytes";
    const char *late = "No complete answer within 300 ms";
    return {
        {"endless chunked body", Flood::chunked, bound, 5min},
        {"endless body until the connection closes", Flood::closeDelimited, bound, 5min},
        {"endless status line", Flood::endlessStatusLine, bound, 5min},
        {"endless header lines", Flood::endlessHeaderLines, bound, 5min},
        // More than 16 hexadecimal digits are no size at all.
        {"endless chunk-size digits", Flood::endlessChunkSize, "closed the connection", 5min},
        {"endless chunk extension", Flood::endlessChunkExtension, bound, 5min},
        {"one chunk of 2^62 bytes", Flood::hugeChunk, bound, 5min},
        {"compression bomb", std::nullopt, bound, 5min},
        {"one byte a second", Flood::oneByteASecond, late, 300ms},
        {"silence", Flood::silence, late, 300ms},
        {"a body short of its length", Flood::shortOfItsLength, late, 300ms},
    };
}

// The host of a case, answering `path` as it does.
inline std::unique_ptr<HostileHttpServer> hostilePictureServer(const HostilePictureHost &host, const QByteArray &path)
{
    if (host.flood)
        return std::make_unique<HostileHttpServer>(path, *host.flood, QHash<QByteArray, QByteArray>{});
    // 64 MiB of zeros in about 64 KiB.
    const QByteArray bomb = HostileHttpServer::answer(200, HostileHttpServer::gzipOfZeros(64LL * 1024 * 1024),
                                                      "Content-Type: image/png\r\nContent-Encoding: gzip");
    return std::make_unique<HostileHttpServer>(QByteArray(), HostileHttpServer::Flood::chunked,
                                               QHash<QByteArray, QByteArray>{{path, bomb}});
}

} // namespace tessaly::test
