#pragma once

#include <QString>

// The folders of installed apps: one per app id under the apps root
// (VelSettings::appsRoot()). The root is reached folder by folder from its
// top, and nothing here ever changes anything outside it.
class AppFolder
{
public:
    enum Mode
    {
        ExistingOnly,
        CreateMissing
    };

    // The apps root as an absolute, clean path without a trailing "/"
    // (a relative setting counts from the working directory).
    static QString rootPath();
    // The canonical path of the app's folder, reached from the top of the
    // apps root; missing folders are created with CreateMissing. Empty when
    // the id is no safe folder name or a folder is missing or cannot be made.
    static QString reach(const QString &appId, Mode mode);
    // The canonical path of the apps root, reached and made the same way.
    static QString reachRoot(Mode mode);
    // True when path exists and lies strictly below the apps root.
    static bool isInsideRoot(const QString &path);
    // Deletes the folder with all its content, hidden entries included;
    // symbolic links are removed, never followed. Succeeds when the folder
    // does not exist; fails without touching anything when it is not inside
    // the apps root; stops at the first entry that cannot be deleted.
    static bool removeFolder(const QString &path);
    // The same inside the given root instead of the configured one.
    static bool removeFolderWithin(const QString &root, const QString &path);

private:
    // Walks from the top of the file system down to path, folder by folder.
    static QString walk(const QString &path, Mode mode);
    static bool removeTree(const QString &path);
};
