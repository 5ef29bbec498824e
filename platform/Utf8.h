#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaly {

// Strict decoding of bytes from outside the program (files, standard input,
// dropped data). Qt's stateful decoder keeps a sequence cut at the end
// pending and drops it without an error; here that is an error like any
// other invalid byte, so that cut input is refused rather than shortened.
class Utf8 {
public:
    // The text of the bytes; none when they are not valid UTF-8.
    static std::optional<QString> decode(const QByteArray &bytes);
};

} // namespace tessaly
