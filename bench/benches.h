#pragma once

#include <QStringList>

class VelStartup;

// One function per benchmark of velbench; each prints RESULT lines and
// returns the process status. args holds the options after the mode name.
namespace Benches {
int download(const QStringList &args);
int storeXml(const QStringList &args);
int storeXmlFloor(const QStringList &args);
int prepareHome(const QStringList &args);
int startup(const QStringList &args);
// The program's start-up steps that the start-up benchmark runs around it.
void setProgramStartup(VelStartup *startup);
int idle(const QStringList &args);
int frontPage(const QStringList &args);
int memory(const QStringList &args);
int responsiveness(const QStringList &args);
} // namespace Benches
