#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace velserver {

// The operator's command line: velstore-server COMMAND [OPTION...], against
// the same databases and files folder as the server.
//   add-app --package F --icon F --name N [--screenshot F ...] [--category C]
//           [--price P] [--version V] [--description T] [--exe NAME] [--id ID]
//   list-apps
//   set-version ID VERSION
//   add-user NAME          (password on standard input)
class StoreAdmin
{
public:
    static bool isCommand(const QString &argument);

    // The exit code: 0 done, 1 failed, 2 bad command line.
    static int run(const QStringList &arguments, QTextStream &in, QTextStream &out,
                   QTextStream &err);
};

} // namespace velserver
