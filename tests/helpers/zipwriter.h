#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes ZIP archives for tests, entry by entry and exactly as given: names
// are not cleaned, so hostile archives (climbing or absolute names, links,
// set-uid modes) can be made as easily as good ones.
class ZipWriter
{
public:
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
        int mode = 0644;
    };

    ZipWriter &file(const QString &name, const QByteArray &data, int mode = 0644);
    ZipWriter &folder(const QString &name, int mode = 0755);
    ZipWriter &symLink(const QString &name, const QString &target);

    // Writes the archive; false (with a test warning) when it cannot.
    bool write(const QString &path) const;

    QList<Entry> entries;
};
