#include "Utf8.h"

#include <QStringDecoder>

namespace tessaly {

std::optional<QString> Utf8::decode(const QByteArray &bytes)
{
    // Stateless: a sequence cut at the end counts as invalid instead of
    // waiting for bytes that never come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace tessaly
