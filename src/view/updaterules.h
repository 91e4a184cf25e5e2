#pragma once

#include <QList>
#include <QString>

// The decisions and texts of the updates list, over text only.
class UpdateRules
{
public:
    static constexpr const char *EntryText = "Updates";

    // An app has an update when the store names a version for it and that
    // text differs from the installed one in any way, letter case included.
    // Versions are never ordered.
    static bool hasUpdate(const QString &installed, const QString &store);
    // The list selector's entry: "Updates", or "Updates (N)" while N > 0.
    static QString entryText(int count);
    // The Store tile's badge: empty while there is nothing to update.
    static QString badgeText(int count);

    // Why an update did not come through, from where its download ended.
    enum class Stage
    {
        NoLink,      // the store gave no download link
        Transfer,    // the file did not arrive whole
        Install,     // it arrived but could not be installed
        Cancelled,   // stopped (by the user, or to close or update the client)
        StillRunning // the user kept the running app
    };
    static QString reason(Stage stage, const QString &installCause = QString());

    struct Failure
    {
        QString name;
        QString reason;
    };
    // The one message at the end of "Update all".
    static QString summary(int updated, const QList<Failure> &failures);
};
