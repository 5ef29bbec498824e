// Runs a fuzz target once over every input it is given, without libFuzzer:
// the ordinary build runs the seed corpus and the inputs that once broke the
// target (tests/fuzz/regressions/<target>) as a test. Arguments are fixture
// files (their cases of the target's commands give inputs) and folders (each
// file is one input). "--export DIR" writes the inputs into DIR instead, as
// the seed corpus of a libFuzzer run.

#include "FuzzCheck.h"

#include "FixtureFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void addFixtureInputs(const QString &path, QList<QByteArray> &inputs)
{
    QString error;
    const std::vector<tessaly::test::FixtureCase> cases = tessaly::test::readFixture(path, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        std::exit(2);
    }
    for (const tessaly::test::FixtureCase &c : cases) {
        if (c.arguments.isEmpty() || !tessaly::fuzz::seedCommands.contains(c.arguments.first()))
            continue;
        inputs.push_back(c.input);
        for (const QString &argument : c.arguments) {
            if (argument.startsWith(QLatin1Char('{')))
                inputs.push_back(argument.toUtf8());
        }
    }
}

void addFolderInputs(const QString &path, QList<QByteArray> &inputs)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        if (info.fileName() == QLatin1String(".gitkeep"))
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(info.filePath()));
            std::exit(2);
        }
        inputs.push_back(file.readAll());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QString exportFolder;
    QList<QByteArray> inputs;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--export") && i + 1 < argc) {
            exportFolder = QString::fromLocal8Bit(argv[++i]);
        } else if (QFileInfo(argument).isDir()) {
            addFolderInputs(argument, inputs);
        } else if (QFileInfo(argument).isFile()) {
            addFixtureInputs(argument, inputs);
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    if (!exportFolder.isEmpty()) {
        QDir().mkpath(exportFolder);
        for (const QByteArray &input : inputs) {
            const QByteArray name = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex();
            QFile file(exportFolder + QLatin1Char('/') + QString::fromLatin1(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
                return 2;
        }
        return 0;
    }
    for (const QByteArray &input : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    std::printf("replayed %lld inputs\n", qlonglong(inputs.size()));
    return 0;
}
