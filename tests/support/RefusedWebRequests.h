#pragma once

// While one lives, every web request of the process is answered as on a
// system whose libcurl will not load, with the reason given.

#include "http/BoundedHttpClient.h"

namespace tessaly::test {

struct RefusedWebRequests {
    explicit RefusedWebRequests(const QString &why) { BoundedHttpClient::refuseAllForTests(why); }
    ~RefusedWebRequests() { BoundedHttpClient::refuseAllForTests({}); }
    RefusedWebRequests(const RefusedWebRequests &) = delete;
    RefusedWebRequests &operator=(const RefusedWebRequests &) = delete;
};

} // namespace tessaly::test
