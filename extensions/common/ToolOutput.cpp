/*
 * Prints the tools' refusals and results through C stdio, handing back the exit status for main()
 * to return.
 */
#include "ToolOutput.h"

#include <cstdio>

namespace tessaly {

int ToolOutput::fail(const QString &program, const QString &message)
{
    // A message never spreads over several lines, whatever a file name holds.
    QString line = message;
    // Each break becomes one space: "a\r\nb" prints with two.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", program.toUtf8().constData(), line.toUtf8().constData());
    return failureStatus;
}

int ToolOutput::usage(const QString &usageText)
{
    std::fprintf(stderr, "usage: %s\n", usageText.toUtf8().constData());
    return usageStatus;
}

void ToolOutput::quietQt()
{
    // Installed on the first call only: a second install would return this handler as `previous`,
    // which would then call itself.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                previous(type, context, message);
        });
}

bool ToolOutput::writeOut(const QByteArray &bytes)
{
    // Flushed because a full disk may show only once stdio's buffer is written out.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0;
}

} // namespace tessaly
