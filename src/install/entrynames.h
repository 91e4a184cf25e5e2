#pragma once

#include <QHash>
#include <QString>

// The names of an archive's entries, checked before anything is written:
// each must fit the file system's limits, and no path may be both a file
// and a folder (a folder "data/" and then a file "data", or a file "a" and
// then "a/b"). The same file named twice is no clash: the later one wins.
class EntryNames
{
public:
    enum Verdict
    {
        Fits,
        TooLong, // a component or the whole path is over the limit
        Clash    // a file and a folder of the same path
    };

    // nameLimit: the most bytes one component may have; pathLimit: the
    // most bytes of the whole path, the target folder included.
    EntryNames(int nameLimit, int pathLimit, int targetBytes);

    // The limits of the file system holding folder (where known), less
    // extraNameBytes that a writer adds to a name for its temporary file.
    static EntryNames forFolder(const QString &folder, int extraNameBytes);

    // path: relative, "/" separated, checked by SafeName.
    Verdict addFile(const QString &path);
    Verdict addFolder(const QString &path);

private:
    enum class Kind
    {
        File,
        Folder
    };
    Verdict add(const QString &path, Kind kind);
    Verdict checkLength(const QString &path) const;

    int m_nameLimit;
    int m_pathLimit;
    int m_targetBytes;
    QHash<QString, Kind> m_kinds;
};
