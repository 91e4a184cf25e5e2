/*
 * Compares version texts and words the messages of the updates list. The functions keep no state,
 * and each result depends on the arguments alone.
 */
#include "view/updaterules.h"

#include <QStringList>

bool UpdateRules::hasUpdate(const QString &installed, const QString &store)
{
    // An installed "2.0" with "1.9" in the store counts as an update, since only difference
    // matters.
    return !store.isEmpty() && store != installed;
}

QString UpdateRules::entryText(int count)
{
    if (count <= 0)
        return QLatin1String(EntryText);
    return QStringLiteral("%1 (%2)").arg(QLatin1String(EntryText)).arg(count);
}

QString UpdateRules::badgeText(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

QString UpdateRules::reason(Stage stage, const QString &installCause)
{
    switch (stage) {
    case Stage::NoLink:
        return QStringLiteral("the store gave no download link");
    case Stage::Transfer:
        return QStringLiteral("the download broke off");
    case Stage::Install:
        // The install cause is used for this stage alone.
        return installCause.isEmpty() ? QStringLiteral("it could not be installed") : installCause;
    case Stage::Cancelled:
        return QStringLiteral("the download was stopped");
    case Stage::StillRunning:
        return QStringLiteral("it is still running");
    }
    return QString();
}

QString UpdateRules::summary(int updated, const QList<Failure> &failures)
{
    // Zero takes the plural: "0 apps were updated."
    QString text = updated == 1 ? QStringLiteral("1 app was updated.")
                                : QStringLiteral("%1 apps were updated.").arg(updated);
    if (failures.isEmpty())
        return text;
    QStringList lines;
    // Both texts are filled in by one call, so a "%2" inside an app's name is not taken for a
    // placeholder.
    for (const Failure &failure : failures)
        lines.append(QStringLiteral("%1: %2").arg(failure.name, failure.reason));
    text += QStringLiteral(" Not updated: ") + lines.join(QStringLiteral("; ")) + QLatin1Char('.');
    return text;
}
