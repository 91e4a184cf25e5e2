#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh working folder for the client under test, made the current
// directory (VelStore.ini and store.xml go there), with an apps root inside
// it that the settings name. The current directory moves back to the
// temporary folder when the fixture goes.
//
//   m_folder = std::make_unique<ClientFolder>();   // in init()
//   QVERIFY(m_folder->isValid());
class ClientFolder
{
public:
    ClientFolder();
    ~ClientFolder();
    ClientFolder(const ClientFolder &) = delete;
    ClientFolder &operator=(const ClientFolder &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    // Without the trailing "/" the settings hold.
    QString appsRoot() const { return m_appsRoot; }

private:
    QTemporaryDir m_dir;
    QString m_appsRoot;
    bool m_valid = false;
};
