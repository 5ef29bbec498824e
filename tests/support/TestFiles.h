#pragma once

// Reading and writing whole files in tests that work on real folders.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace tessaly::test {

// The file's bytes, or "<missing>" when it cannot be read, so that a
// comparison with expected content fails with a clear message.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

} // namespace tessaly::test
