#pragma once

#include <QString>

class QImage;

namespace velserver {

struct DemoCatalogue;

// The files folder: images/... as named by the catalogue's server paths, and
// packages/<package file>. Makes the demo catalogue's files there: draws the
// pictures and packs the packages aside, then brings each app's files in as
// add-app does. Drawing needs a QGuiApplication (fonts).
class CatalogBuilder
{
public:
    // Raised whenever the drawn pictures or packages change, so an old
    // folder is rebuilt.
    static constexpr int ContentVersion = 1;
    static constexpr const char *StampFile = "catalogue.stamp";
    static constexpr const char *PackagesFolder = "packages";

    explicit CatalogBuilder(const QString &filesDir);

    bool isBuilt() const;
    bool build(const DemoCatalogue &catalogue, QString *error);
    // The apps' drawn pictures and packed packages, under their served names
    // in this folder: what the demo brings to its import.
    bool drawSources(const DemoCatalogue &catalogue, QString *error);
    // A file of the given size in the packages folder, written in pieces;
    // kept when it already has that size.
    bool writeExtraFile(const QString &name, qint64 size, QString *error);

    // Local file behind a server path such as "/images/icons/13501.png".
    QString fileForServerPath(const QString &serverPath) const;
    QString packageFile(const QString &packageName) const;
    // Serve this file as the client's "Release.zip" instead of the
    // catalogue's placeholder.
    void setReleasePackage(const QString &file) { m_releasePackage = file; }

private:
    bool drawAppPictures(const DemoCatalogue &catalogue, QString *error);
    bool drawCategoryPictures(const DemoCatalogue &catalogue, QString *error);
    bool buildPackages(const DemoCatalogue &catalogue, QString *error);
    bool saveImage(const QImage &image, const QString &serverPath, QString *error);

    QString m_filesDir;
    QString m_releasePackage;
};

} // namespace velserver
