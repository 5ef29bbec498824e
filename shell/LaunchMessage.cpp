/*
 * Converts a launch between command line arguments, JSON and the length-prefixed frame sent over
 * the launch socket. On the sending side fromArguments() normalizes each argument, encode() frames
 * the JSON and deliver() sends it; decode() reverses the framing on the receiving side and takes
 * the arguments as they come. Both directions share the keys and the size bounds, so a change to
 * one side must be made to the other.
 */
#include "LaunchMessage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QtEndian>

namespace tessaly {

namespace {

// These names are part of the wire format: a receiver that expects another name for the first
// refuses the message, while for the second it merely loses the token.
const QString argumentsKey = QStringLiteral("arguments");
const QString tokenKey = QStringLiteral("activationToken");

bool hasScheme(const QString &argument, QLatin1String scheme)
{
    // The size test comes first because at() must not read past the end: "tessaly" alone has no
    // scheme, "TESSALY:x" has one.
    return argument.size() > scheme.size() && argument.startsWith(scheme, Qt::CaseInsensitive)
        && argument.at(scheme.size()) == QLatin1Char(':');
}

// Another program's URL ("https://…"). Only the "scheme://" form counts:
// a relative file name such as "Ideas:2024.md" is a file, not a URL.
bool isOtherUrl(const QString &argument)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return pattern.match(argument).hasMatch();
}

} // namespace

LaunchMessage LaunchMessage::fromArguments(const QStringList &arguments, const QString &workingDirectory,
                                           const QString &activationToken)
{
    LaunchMessage message;
    message.activationToken = activationToken;
    message.arguments.reserve(arguments.size());
    for (const QString &argument : arguments)
        message.arguments.push_back(normalizedArgument(argument, workingDirectory));
    return message;
}

LaunchMessage LaunchMessage::forThisProcess(const QStringList &arguments)
{
    // Relative paths are resolved against the working folder at this moment, so call it before
    // anything changes that folder.
    return fromArguments(arguments, QDir::currentPath(), activationTokenFromEnvironment());
}

QString LaunchMessage::activationTokenFromEnvironment()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

QString LaunchMessage::normalizedArgument(const QString &argument, const QString &workingDirectory)
{
    // Tested before the path case, as "tessaly:abc" lacks the "//" that isOtherUrl() looks for and
    // would become a file name.
    if (argument.isEmpty() || hasScheme(argument, QLatin1String("tessaly"))
        || argument == QLatin1String("--quick-capture"))
        return argument;
    if (hasScheme(argument, QLatin1String("file"))) {
        const QUrl url(argument);
        // A file on another host cannot be opened here; it stays a URL and
        // is dropped with the other foreign URLs.
        const QString host = url.host();
        if (url.isValid() && url.isLocalFile() && (host.isEmpty() || host == QLatin1String("localhost")))
            return QDir::cleanPath(url.path(QUrl::FullyDecoded));
        return argument;
    }
    if (isOtherUrl(argument))
        return argument;
    // In "/home/a", "notes/../b.md" becomes "/home/a/b.md"; an absolute path is only cleaned. The
    // ".." is resolved by text alone, without looking at symbolic links.
    return QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument));
}

QByteArray LaunchMessage::toJson() const
{
    const QJsonObject object{{argumentsKey, QJsonArray::fromStringList(arguments)}, {tokenKey, activationToken}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QByteArray> LaunchMessage::encode() const
{
    if (arguments.size() > maxArguments)
        return std::nullopt;
    const QByteArray payload = toJson();
    // Counts bytes of the finished JSON, after UTF-8 encoding and escaping, not characters: 65536
    // still pass, 65537 do not.
    if (payload.size() > maxPayloadSize)
        return std::nullopt;
    QByteArray frame(headerSize, Qt::Uninitialized);
    // Fills all four uninitialized bytes; a payload of 300 bytes gives 00 00 01 2C.
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

// The error pointer must not be null, unlike in decode(), and is written only on failure.
LaunchSocket::Status LaunchMessage::deliver(LaunchSocket &socket, int timeoutMs, QString *error) const
{
    const std::optional<QByteArray> frame = encode();
    if (!frame) {
        *error = QStringLiteral("Too many or too long arguments to hand to the running Tessaly (at most %1 "
                                "arguments, %2 bytes)")
                     .arg(maxArguments)
                     .arg(maxPayloadSize);
        return LaunchSocket::Status::failed;
    }
    const LaunchSocket::Status status =
        socket.deliver(std::string_view(frame->constData(), size_t(frame->size())), timeoutMs);
    if (status != LaunchSocket::Status::done)
        *error = QString::fromLocal8Bit(socket.error());
    return status;
}

// Both pointers may be null, and *message is written only when the result is complete.
LaunchMessage::Decoded LaunchMessage::decode(const QByteArray &buffer, LaunchMessage *message, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return Decoded::invalid;
    };
    if (buffer.size() < headerSize)
        return Decoded::incomplete;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the payload, so the header 00 01 00 01 (65537) is refused after
    // four bytes. The bound also comes before the length is used in sums.
    if (length > quint32(maxPayloadSize))
        return fail(QStringLiteral("message of %1 bytes is too long").arg(length));
    // For a length of 10, a buffer of 13 bytes is incomplete, 14 go on to the parser and 15 are
    // invalid.
    if (buffer.size() < headerSize + qsizetype(length))
        return Decoded::incomplete;
    if (buffer.size() > headerSize + qsizetype(length))
        return fail(QStringLiteral("bytes after the end of the message"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(buffer.mid(headerSize), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("message is not a JSON object"));
    const QJsonObject object = document.object();
    const QJsonValue arguments = object.value(argumentsKey);
    const QJsonValue token = object.value(tokenKey);
    if (!arguments.isArray())
        return fail(QStringLiteral("message has no argument list"));
    // A missing token is accepted and becomes an empty string; a JSON null is neither undefined
    // nor text and is refused.
    if (!token.isUndefined() && !token.isString())
        return fail(QStringLiteral("activation token is not text"));
    const QJsonArray list = arguments.toArray();
    // The payload bound alone does not ensure this: 1001 empty strings take only about 3000 bytes.
    if (list.size() > maxArguments)
        return fail(QStringLiteral("message has %1 arguments").arg(list.size()));

    LaunchMessage decoded;
    decoded.activationToken = token.toString();
    decoded.arguments.reserve(list.size());
    for (const QJsonValue &value : list) {
        // One wrong element refuses the whole message, so a launch is never carried out in part.
        if (!value.isString())
            return fail(QStringLiteral("an argument is not text"));
        decoded.arguments.push_back(value.toString());
    }
    if (message)
        *message = std::move(decoded);
    return Decoded::complete;
}

} // namespace tessaly
