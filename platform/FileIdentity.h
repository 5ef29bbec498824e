#pragma once

#include <QString>

namespace tessaly {

// Whether two paths lead to one file or folder, told by device and inode
// with symbolic links followed: names, letter case, links and bind mounts
// can all make two different paths reach the same thing.
class FileIdentity {
public:
    // Both paths exist and lead to one file or folder.
    static bool isSame(const QString &a, const QString &b);
    // The path is the folder `outer` or lies somewhere inside it, links
    // followed. A path that does not exist yet is judged by the nearest of
    // its folders that does.
    static bool isWithin(const QString &path, const QString &outer);
    // One of the two lies within the other (or they are one).
    static bool overlap(const QString &a, const QString &b) { return isWithin(a, b) || isWithin(b, a); }
};

} // namespace tessaly
