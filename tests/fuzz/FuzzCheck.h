#pragma once

// What every fuzz target shares: the entry point libFuzzer calls, the check
// of an oracle (a broken one aborts, which libFuzzer and the replay runner
// both report), and the fixture commands whose inputs seed the target.

#include "platform/Utf8.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace tessaly::fuzz {

// The fixture commands (first argument of a case) whose standard input, and
// arguments that hold JSON, seed this target. Defined by each target.
extern const QStringList seedCommands;

[[noreturn]] inline void oracleBroken(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "oracle broken: %s (%s:%d)\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input as text; none when it is not UTF-8, which every reader of
// outside text refuses before any of it is parsed.
inline std::optional<QString> textOf(const uint8_t *data, size_t size) { return Utf8::decode(bytesOf(data, size)); }

} // namespace tessaly::fuzz

#define FUZZ_CHECK(condition)                                                                                     \
    do {                                                                                                          \
        if (!(condition))                                                                                         \
            ::tessaly::fuzz::oracleBroken(#condition, __FILE__, __LINE__);                                        \
    } while (false)
