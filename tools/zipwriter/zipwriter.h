#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes ZIP archives entry by entry, exactly as given: the demo store's
// packages and the test fixtures. Names are not cleaned, so hostile archives
// (climbing or absolute names, links, set-uid modes) can be made as easily
// as good ones.
class ZipWriter
{
public:
    static constexpr int FileMode = 0644;
    static constexpr int ExecutableMode = 0755;
    static constexpr int FolderMode = 0755;
    static constexpr int LinkMode = 0777;

    enum Type
    {
        File,
        Folder,
        SymLink
    };

    struct Entry
    {
        QString name;
        QByteArray data; // the link target for SymLink
        Type type = File;
        int mode = FileMode;
        // Not empty: a file's content is read from this file while the
        // archive is written, in pieces, instead of from data.
        QString sourceFile;

        static Entry file(const QString &name, const QByteArray &data, int mode = FileMode);
        // A folder's name ends with "/".
        static Entry folder(const QString &name, int mode = FolderMode);
        static Entry symLink(const QString &name, const QString &target);
        static Entry copyOf(const QString &name, const QString &sourceFile, int mode = FileMode);
    };

    ZipWriter() = default;
    explicit ZipWriter(const QList<Entry> &entries) : entries(entries) {}

    ZipWriter &file(const QString &name, const QByteArray &data, int mode = FileMode);
    ZipWriter &folder(const QString &name, int mode = FolderMode);
    ZipWriter &symLink(const QString &name, const QString &target);
    ZipWriter &copyOf(const QString &name, const QString &sourceFile, int mode = FileMode);

    // Writes the archive with exactly these entries, in this order. False
    // when it cannot, with the reason in error, or as a warning when no
    // error is asked for.
    bool write(const QString &path, QString *error = nullptr) const;

    QList<Entry> entries;
};
