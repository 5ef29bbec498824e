/*
 * Gives the commands their registry, their argument reader and their input and output helpers.
 * Args works by removal: what a command reads leaves the list, so finish(), called last, can
 * reject the remainder. Options have to be read before positionals, because a positional read
 * skips "--width" but would take the 5 after it. Malformed arguments and undecodable input end in
 * a UsageError.
 */
#include "DevCommand.h"

#include "extensions/common/NoteFile.h"
#include "platform/Utf8.h"

#include <QFile>

#include <QApplication>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>

namespace tessaly::dev {

std::vector<DevCommand> &commandRegistry()
{
    // Created on first use, because the registrars in other files run during static
    // initialization, in no fixed order between files.
    static std::vector<DevCommand> registry;
    return registry;
}

std::unique_ptr<QCoreApplication> widgetApplication(int &argc, char **argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform; an
    // empty variable counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

bool Args::flag(const QString &name)
{
    const qsizetype i = m_args.indexOf(name);
    if (i < 0)
        return false;
    m_args.removeAt(i);
    return true;
}

std::optional<QString> Args::option(const QString &name)
{
    const QStringList all = options(name);
    if (all.size() > 1)
        throw UsageError(QStringLiteral("%1 given more than once").arg(name));
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QStringList Args::options(const QString &name)
{
    QStringList values;
    const QString withEquals = name + QLatin1Char('=');
    // The index moves only past words that are kept; after a removal the next word has slid into
    // place i.
    for (qsizetype i = 0; i < m_args.size();) {
        if (m_args[i] == name) {
            if (i + 1 >= m_args.size())
                throw UsageError(QStringLiteral("%1 needs a value").arg(name));
            values.push_back(m_args[i + 1]);
            m_args.remove(i, 2);
        } else if (m_args[i].startsWith(withEquals)) {
            // Only the first equals sign separates: "--title=a=b" gives "a=b", and "--title="
            // gives an empty value.
            values.push_back(m_args[i].mid(withEquals.size()));
            m_args.removeAt(i);
        } else {
            ++i;
        }
    }
    return values;
}

std::optional<QString> Args::optionalPositional()
{
    for (qsizetype i = 0; i < m_args.size(); ++i) {
        // A bare "--" is returned as a positional, not treated as the end of the options.
        if (!m_args[i].startsWith(QLatin1String("--")) || m_args[i] == QLatin1String("--")) {
            QString value = m_args.takeAt(i);
            return value;
        }
    }
    return std::nullopt;
}

QString Args::positional(const QString &what)
{
    auto value = optionalPositional();
    if (!value)
        throw UsageError(QStringLiteral("missing %1").arg(what));
    return *value;
}

void Args::finish() const
{
    if (!m_args.isEmpty())
        throw UsageError(QStringLiteral("unexpected argument: %1").arg(m_args.first()));
}

QByteArray readStdinBytes()
{
    std::string data((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return QByteArray(data.data(), qsizetype(data.size()));
}

quint64 parseWholeNumber(const QString &text, quint64 maximum, const QString &what)
{
    const QByteArray bytes = text.toLatin1();
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    int base = 10;
    if (bytes.startsWith("0x") || bytes.startsWith("0X")) {
        // std::from_chars does not accept the prefix itself, even in base 16.
        begin += 2;
        base = 16;
    }
    quint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // Catches "0x" without digits, a sign or overflow through ec, and trailing text as in "12a",
    // where ptr stops at the a.
    if (begin == end || ec != std::errc() || ptr != end || value > maximum)
        throw UsageError(QStringLiteral("%1 must be a whole number from 0 to %2: %3").arg(what).arg(maximum).arg(text));
    return value;
}

QString readStdinText()
{
    std::optional<QString> text = Utf8::decode(readStdinBytes());
    if (!text)
        throw UsageError(QStringLiteral("standard input is not valid UTF-8"));
    return *std::move(text);
}

QString readStdinItem()
{
    QString text = readStdinText();
    // Only one line feed goes: "a" followed by two keeps one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void writeOut(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
}

void writeLine(const QString &line)
{
    writeOut(line);
    std::fputc('\n', stdout);
}

QString readNoteFile(const QString &path)
{
    NoteFile::Read read = NoteFile::read(path);
    if (!read.text)
        throw UsageError(read.error);
    return std::move(*read.text);
}

} // namespace tessaly::dev
