// The JSON the program reads from files other programs can write: the
// settings file, the vault's settings and metadata side files, and the
// prefix mapping. What decodes encodes to text that decodes to the same value.

#include "FuzzCheck.h"

#include "TessalyCore/PrefixMapping.h"
#include "platform/Settings.h"
#include "platform/Utf8.h"
#include "vault/NoteMeta.h"
#include "vault/VaultSettings.h"

#include <QJsonDocument>

const QStringList tessaly::fuzz::seedCommands{QStringLiteral("mapping"), QStringLiteral("setting"),
                                              QStringLiteral("parse"), QStringLiteral("set-shortcut")};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tessaly;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (const std::optional<QJsonObject> settings = Settings::decode(bytes))
        FUZZ_CHECK(Settings::decode(QJsonDocument(*settings).toJson()) == settings);
    if (const std::optional<VaultSettings> vault = VaultSettings::fromJson(bytes))
        FUZZ_CHECK(VaultSettings::fromJson(vault->toJson()) == vault);
    if (const std::optional<NoteMeta> meta = NoteMeta::fromJson(bytes))
        FUZZ_CHECK(NoteMeta::fromJson(meta->toJson()) == meta);
    if (const std::optional<QString> text = Utf8::decode(bytes)) {
        if (const std::optional<PrefixMapping> mapping = PrefixMapping::fromRawValue(*text))
            FUZZ_CHECK(PrefixMapping::fromRawValue(mapping->rawValue()) == mapping);
    }
    return 0;
}
