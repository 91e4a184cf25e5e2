/*
 * Prepares the folder step by step, each needing the one before; the first failure leaves m_valid
 * false.
 */
#include "clientfolder.h"

#include <QDir>
#include <QSettings>

ClientFolder::ClientFolder() : m_appsRoot(m_dir.filePath(QStringLiteral("Apps")))
{
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()) || !QDir().mkpath(m_appsRoot))
        return;
    QSettings settings(QStringLiteral("VelStore.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("install/appsRoot"), m_appsRoot + QLatin1Char('/'));
    settings.sync();
    m_valid = settings.status() == QSettings::NoError;
}

ClientFolder::~ClientFolder()
{
    // Windows refuses to delete the current directory, and m_dir removes the folder right after
    // this body.
    QDir::setCurrent(QDir::tempPath());
}
