#pragma once

#include <QString>

// Checks on names that come from outside (the store, a download's headers, an
// archive) before they become parts of paths on this computer.
class SafeName
{
public:
    // One path component that stays where it is put: not empty, no "/", "\",
    // ":" or NUL, and not "." or "..".
    static bool isComponent(const QString &name);
    // The text after the last "/" or "\"; the whole text when it has neither.
    static QString baseName(const QString &name);
    // True when a path would reach outside the folder it is joined to: it is
    // absolute, begins with a drive letter (after any "./"), climbs with ".."
    // or holds NUL ("\" counts as a separator).
    static bool isEscaping(const QString &path);
    // A relative path that stays inside the folder it is joined to, with "/"
    // as the only separator ("\" counts as one too), without empty or "."
    // components. Null when the path is absolute, begins with a drive letter,
    // climbs with "..", holds NUL, or names nothing at all.
    static QString insidePath(const QString &path);
    // The file the relative name names inside the folder, or empty when it
    // would lie outside (by its text, or through a symbolic link on the way).
    static QString resolveInside(const QString &folder, const QString &relativeName);
    // True when path is the folder or lies below it; both are compared by
    // their canonical paths, so both must exist.
    static bool isWithin(const QString &folder, const QString &path);
};
