#pragma once

#include "platform/LaunchSocket.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// What one launch of the program asks for: its arguments, made independent
// of the launching process (file paths absolute, file:// URLs turned into
// paths, tessaly: URLs and other URLs kept as they are), and the activation
// token its launcher gave it, so that the running program may raise a window.
//
// A later launch sends it to the running program as one frame: a four-byte
// big-endian length, then compact JSON
// {"arguments":[…],"activationToken":"…"}. Whoever sends on the socket may
// be hostile or broken, so decoding is strict and bounded.
struct LaunchMessage {
    QStringList arguments;
    QString activationToken;

    bool operator==(const LaunchMessage &other) const = default;

    static constexpr qsizetype maxPayloadSize = 64 * 1024;
    static constexpr qsizetype maxArguments = 1000;
    static constexpr qsizetype headerSize = 4;

    // The message of a launch with these arguments in that working folder.
    static LaunchMessage fromArguments(const QStringList &arguments, const QString &workingDirectory,
                                       const QString &activationToken);
    // The same for this process: its working folder and its environment's token.
    static LaunchMessage forThisProcess(const QStringList &arguments);
    // XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID (X11), else empty.
    static QString activationTokenFromEnvironment();

    // One argument as the running program should see it.
    static QString normalizedArgument(const QString &argument, const QString &workingDirectory);

    // The JSON payload alone, and the whole frame; none when the message is
    // beyond the bounds the receiver accepts.
    QByteArray toJson() const;
    std::optional<QByteArray> encode() const;

    // Sends the frame on a socket connected to the running program and waits
    // up to timeoutMs for its answer: done, or failed with the reason in
    // *error. Every later launch hands over through this, the launcher's
    // hand-over module as well as SingleInstance.
    LaunchSocket::Status deliver(LaunchSocket &socket, int timeoutMs, QString *error) const;

    enum class Decoded {
        complete,
        // A prefix of a frame that may still become valid: read more.
        incomplete,
        // Never a valid frame, whatever follows.
        invalid,
    };
    // Decodes a buffer that must hold exactly one frame. Says invalid as soon
    // as the header announces more than the bounds allow, so that a reader
    // never waits for an oversized payload.
    static Decoded decode(const QByteArray &buffer, LaunchMessage *message, QString *error = nullptr);
};

} // namespace tessaly

Q_DECLARE_METATYPE(tessaly::LaunchMessage)
