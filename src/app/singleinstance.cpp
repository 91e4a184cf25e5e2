#include "singleinstance.h"

#include "app/logcategories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QByteArray ActivateRequest = "VelStore activate\n";
const QByteArray ActivateAnswer = "ok\n";
constexpr int MaxRequestBytes = 64;

// A folder only this user can enter (the runtime folder) already keeps
// everyone else away from the socket in it.
bool inPrivateFolder(const QString &name)
{
#ifdef Q_OS_UNIX
    if (!QDir::isAbsolutePath(name))
        return false;
    const QFileInfo folder(QFileInfo(name).absolutePath());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    return folder.isDir() && !folder.isSymLink() && folder.ownerId() == ::geteuid() &&
           !(folder.permissions() & others);
#else
    Q_UNUSED(name);
    return false;
#endif
}
} // namespace

// m_lock is built from m_folder, so m_folder must stay declared before it in the class.
SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(QFileInfo(folder).absoluteFilePath()),
      m_lock(QDir(m_folder).filePath(QLatin1String(LockFileName)))
{
    // Only a dead holder makes the lock stale, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_lockedAhead.valid())
        m_lockedAhead.wait();
}

QString SingleInstance::serverName(const QString &folder)
{
    // The canonical path makes two routes to one folder, such as a symbolic link, give one name.
    // It is empty for a folder that does not exist, and then the path is used as given.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QByteArray key = QFile::encodeName(canonical.isEmpty() ? folder : canonical);
    // The user's names go into the hash, so two users of a shared folder get different servers.
    key += '\n' + qgetenv("USER") + qgetenv("USERNAME");
    const QString id = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    const QString name = QStringLiteral("VelStore-") + id;
    // The user's own runtime folder where there is one: nobody else can
    // take the name there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(name);
    return name;
}

QString SingleInstance::updaterProgramName()
{
    return QStringLiteral("VelUpdate.exe");
}

void SingleInstance::tryLockAhead()
{
    if (!m_lockedAhead.valid())
        m_lockedAhead = std::async(std::launch::async, [this] { return m_lock.tryLock(0); });
}

bool SingleInstance::tryLock()
{
    return m_lockedAhead.valid() ? m_lockedAhead.get() : m_lock.tryLock(0);
}

SingleInstance::Claim SingleInstance::claim()
{
    for (int round = 0; round < 2; ++round) {
        if (tryLock()) {
            listen();
            return Claim::Primary;
        }
        if (m_lock.error() != QLockFile::LockFailedError || !lockIsAFile())
            return Claim::Unwritable;
        QString host;
        QString program;
        m_lock.getLockInfo(&m_holderPid, &host, &program);
        if (QFileInfo(program).fileName() == updaterProgramName())
            return Claim::Updating;
        // No answer may mean the holder has just ended: try the lock again.
        if (round == 0 && askHolderToActivate())
            return Claim::HandedOff;
    }
    return Claim::NoAnswer;
}

QString SingleInstance::describe(Claim claim) const
{
    const QString folder = QDir::toNativeSeparators(m_folder);
    switch (claim) {
    case Claim::Primary:
    case Claim::HandedOff:
        return QString();
    case Claim::NoAnswer:
        return QStringLiteral("VelStore is already running in %1 (process %2) but does not "
                              "answer. Close it, or end that process, and start VelStore again.")
            .arg(folder)
            .arg(m_holderPid);
    case Claim::Updating:
        return QStringLiteral("VelStore is being updated in %1; it starts again when the update "
                              "is done.")
            .arg(folder);
    case Claim::Unwritable:
        return QStringLiteral("VelStore cannot write in %1, where it keeps its settings, its "
                              "registry and its downloads. Make the folder writable and start "
                              "VelStore again.")
            .arg(folder);
    }
    return QString();
}

bool SingleInstance::lockIsAFile() const
{
    // Something else by that name (a folder) can never be ours to take.
    const QFileInfo info(QDir(m_folder).filePath(QLatin1String(LockFileName)));
    // A missing file also passes, since the holder may have removed it after the failed attempt.
    return info.isFile() || !info.exists();
}

bool SingleInstance::askHolderToActivate()
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(AnswerTimeoutMs))
        return false;
    socket.write(ActivateRequest);
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    QByteArray answer;
    // The reply may come in pieces, so reading goes on until a newline, a timeout or a disconnect.
    // A partial reply then fails the comparison below.
    while (!answer.contains('\n') && socket.waitForReadyRead(AnswerTimeoutMs))
        answer += socket.readAll();
    return answer == ActivateAnswer;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    m_server = new QLocalServer(this);
    // Elsewhere the socket is made user-only: in a folder of its own that is
    // then moved, a cost the first frame would wait for.
    if (!inPrivateFolder(name))
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file left there is a dead client's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qCWarning(lcApp).noquote()
            << "A second start cannot reach this one:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

void SingleInstance::answer(QLocalSocket *socket)
{
    // The expected request is 18 bytes long. The limit is tested before looking for a line, so a
    // peer that sends no newline is cut off once more than 64 bytes are waiting.
    if (socket->bytesAvailable() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    // An incomplete line stays in the buffer, and the next readyRead brings control back here.
    if (!socket->canReadLine())
        return;
    if (socket->readLine() != ActivateRequest) {
        socket->abort();
        return;
    }
    qCInfo(lcApp) << "A second start asked for the window";
    emit activationRequested();
    socket->write(ActivateAnswer);
    // Closes after the pending reply has been written, unlike abort(), which would discard it. The
    // disconnected signal then deletes the socket.
    socket->disconnectFromServer();
}
