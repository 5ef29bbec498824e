#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

// The names of new media files: three words of a fixed list joined by "-".

inline constexpr int mediaNameWordCount = 4305;

// The built-in list, "abacus" first and "zucchini" last. Built once on first
// use; safe to read from any thread.
const QStringList &mediaNameWords();

// Three words of mediaNameWords(), each drawn independently and uniformly
// (the same word may come twice), joined by "-". Safe from any thread.
QString randomMediaBaseName();

} // namespace tessaly
