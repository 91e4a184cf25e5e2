#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Puts a staged release in place over the client's folder, file by file:
// each file there is first moved aside into a keep folder, then the staged
// file is moved in. Until every file has been swapped the old ones are kept;
// if any move fails, every step taken is undone in reverse and the folder is
// as it was. Moves are renames inside one file system, so they need no space.
class ReleaseSwap
{
public:
    // Moves a file or folder; the target does not exist.
    using Move = std::function<bool(const QString &from, const QString &to)>;

    ReleaseSwap(const QString &stagedFolder, const QString &targetFolder, const QString &keepFolder,
                Move move = plainMove());

    // True when every staged file is in place (the keep folder is then
    // removed). False when a step failed: rolledBack() tells whether the
    // folder is back as it was; when not, the keep folder stays.
    bool run();
    bool rolledBack() const { return m_rolledBack; }
    QString error() const { return m_error; }

    // Every file below a folder, as sorted relative paths.
    static QStringList filesBelow(const QString &folder);
    static Move plainMove();

private:
    struct Step
    {
        QString relative;
        bool keptOld = false;
        bool movedIn = false;
    };

    bool swapFile(const QString &relative);
    bool makeParents(const QString &folder, const QString &relative);
    void rollBack();

    const QString m_staged;
    const QString m_target;
    const QString m_keep;
    const Move m_move;
    QList<Step> m_steps;
    QStringList m_madeFolders;
    QString m_error;
    bool m_rolledBack = false;
};
