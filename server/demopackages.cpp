/*
 * Makes the contents of the demo packages: short shell scripts that stand in for programs, and the
 * lists of entries that go into a ZIP. zipEntries chooses a list by the app's package kind and
 * fills it from the script functions, whereas releaseEntries lists the files of a real folder. No
 * archive is written here and no script is run.
 */
#include "demopackages.h"

#include "catalogue.h"
#include "democatalogue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace velserver {

namespace DemoPackages {

namespace {

QByteArray title(const DemoApp &app)
{
    return (app.record.name + QLatin1Char(' ') + app.record.version).toUtf8();
}

// The description may hold markup and line breaks; plainText drops the tags and simplified() joins
// the rest into one line, so "<b>Quick</b>" and "notes" on two lines become "Quick notes".
QByteArray readme(const DemoApp &app)
{
    return title(app) + "\n\n" + plainText(app.record.description).simplified().toUtf8() +
           "\n\nPart of the VelStore demo catalogue.\n";
}

} // namespace

// The mark is written to the working directory, and ">" replaces it, so it holds the time of the
// latest start only.
QByteArray programScript(const DemoApp &app)
{
    QByteArray script = "#!/bin/sh\n"
                        "# " +
                        title(app) +
                        ", a demo app of the VelStore demo catalogue.\n"
                        "echo '" +
                        title(app) + " is running.'\n" + "date > " + RunMark + "\n";
    // With 0 the script has no sleep line and ends at once; with 30 it gets "sleep 30".
    if (app.runSeconds > 0)
        script += "sleep " + QByteArray::number(app.runSeconds) + "\n";
    return script + "exit 0\n";
}

// Finds its own folder through $0, so the mark lands beside the script whatever the working
// directory is.
QByteArray setupScript(const DemoApp &app)
{
    return "#!/bin/sh\n"
           "# Installer of " +
           title(app) +
           ": leaves a mark beside itself.\n"
           "here=$(dirname \"$0\")\n"
           "echo '" +
           title(app) + " installed.' > \"$here/" + InstalledMark + "\"\n";
}

// Appends with ">>", so the log keeps a line for each uninstall.
QByteArray uninstallScript(const DemoApp &app)
{
    return "#!/bin/sh\n"
           "# Uninstaller of " +
           title(app) +
           ": its folder is deleted right after, so the trace goes\n"
           "# into the working directory.\n"
           "echo '" +
           title(app) + " uninstalled.' >> " + UninstallLog + "\nexit 0\n";
}

QList<ZipWriter::Entry> zipEntries(const DemoApp &app)
{
    const QString exe = app.record.exeName;
    switch (app.package) {
    // No entries, because this kind is served as the bare program and not as an archive.
    case PackageKind::PlainExecutable:
        return {};
    case PackageKind::ClientRelease:
        return {
            ZipWriter::Entry::file(QStringLiteral("release.txt"),
                                   "VelStore demo release package.\n"
                                   "It carries no program: the demo store only shows the update "
                                   "path.\n")};
    // Nothing announces "layouts/", so whoever unpacks this has to create the folder from the
    // file's path.
    case PackageKind::ZipWithoutFolderEntries:
        return {ZipWriter::Entry::file(exe, programScript(app), ZipWriter::ExecutableMode),
                ZipWriter::Entry::file(QStringLiteral("layouts/qwerty.txt"),
                                       "q w e r t y u i o p\na s d f g h j k l\nz x c v b n m\n")};
    case PackageKind::ZipWithInstaller:
        return {ZipWriter::Entry::folder(QStringLiteral("data/")),
                ZipWriter::Entry::file(QStringLiteral("data/readme.txt"), readme(app)),
                ZipWriter::Entry::file(exe, programScript(app), ZipWriter::ExecutableMode),
                ZipWriter::Entry::file(QStringLiteral("setup.exe"), setupScript(app),
                                       ZipWriter::ExecutableMode),
                ZipWriter::Entry::file(QStringLiteral("uninstall.exe"), uninstallScript(app),
                                       ZipWriter::ExecutableMode)};
    // Leaves the switch for the list below, which also serves as the function's final return.
    case PackageKind::Zip:
        break;
    }
    return {ZipWriter::Entry::folder(QStringLiteral("data/")),
            ZipWriter::Entry::file(QStringLiteral("data/readme.txt"), readme(app)),
            ZipWriter::Entry::file(exe, programScript(app), ZipWriter::ExecutableMode)};
}

// Names are relative to the folder, so "bin/tool" stays "bin/tool" wherever the folder lies.
// Hidden files are taken, symbolic links are skipped, and an empty subfolder leaves no trace
// because only files become entries.
QList<ZipWriter::Entry> releaseEntries(const QString &folder)
{
    const QDir root(folder);
    QList<ZipWriter::Entry> entries;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const int mode = file.isExecutable() ? ZipWriter::ExecutableMode : ZipWriter::FileMode;
        entries.append(ZipWriter::Entry::copyOf(root.relativeFilePath(file.filePath()),
                                                file.filePath(), mode));
    }
    // Archive order does not depend on the file system's.
    std::sort(entries.begin(), entries.end(),
              [](const ZipWriter::Entry &a, const ZipWriter::Entry &b) { return a.name < b.name; });
    return entries;
}

} // namespace DemoPackages

} // namespace velserver
