#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velserver {

struct ZipEntry
{
    static constexpr int ExecutableMode = 0755;
    static constexpr int FileMode = 0644;
    static constexpr int FolderMode = 0755;

    // Relative path; folders end with "/".
    QString path;
    QByteArray content;
    bool folder = false;
    int mode = FileMode;
    // Not empty: the content is read from this file while the archive is
    // written, in pieces, instead of from content.
    QString sourceFile;

    static ZipEntry file(const QString &path, const QByteArray &content, int mode = FileMode);
    static ZipEntry directory(const QString &path);
    static ZipEntry copyOf(const QString &path, const QString &sourceFile, int mode = FileMode);
};

// Writes a ZIP archive with exactly these entries, in this order, with their
// Unix permissions.
bool writeZip(const QString &archivePath, const QList<ZipEntry> &entries, QString *error);

} // namespace velserver
