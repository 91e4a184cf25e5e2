#pragma once

#include "zipwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace velserver {

struct DemoApp;

// The files of one demo app: small shell programs under the app's EXE_NAME,
// and for some apps a "setup.exe" and an "uninstall.exe" that leave a trace.
namespace DemoPackages {

inline constexpr const char *InstalledMark = "installed.txt";
inline constexpr const char *UninstallLog = "velstore-uninstall.log";
inline constexpr const char *RunMark = "last-run.txt";

QByteArray programScript(const DemoApp &app);
QByteArray setupScript(const DemoApp &app);
QByteArray uninstallScript(const DemoApp &app);

// Entries of the app's ZIP package, in archive order; empty for a plain
// executable package.
QList<ZipWriter::Entry> zipEntries(const DemoApp &app);

// A real client release: every file under the folder (subfolders included,
// symbolic links left out), executables keeping their execute permission.
QList<ZipWriter::Entry> releaseEntries(const QString &folder);

} // namespace DemoPackages

} // namespace velserver
