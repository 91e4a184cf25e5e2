#include "catalogue.h"

#include <QRegularExpression>

#include <algorithm>

namespace velserver {

namespace {

constexpr int RateDecimals = 2;

QString yesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

bool byName(const AppRecord &a, const AppRecord &b)
{
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.id < b.id;
}

} // namespace

QString plainText(const QString &markup)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = markup;
    text.replace(tag, QStringLiteral(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool matchesPattern(const AppRecord &app, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    return app.name.contains(pattern, Qt::CaseInsensitive) ||
           plainText(app.description).contains(pattern, Qt::CaseInsensitive);
}

QList<AppRecord> selectApps(const QList<AppRecord> &apps, const QString &pattern,
                            const QString &categoryId)
{
    QList<AppRecord> selected;
    for (const AppRecord &app : apps) {
        if (!app.listed)
            continue;
        if (!categoryId.isEmpty() && app.categoryId != categoryId)
            continue;
        if (matchesPattern(app, pattern))
            selected.append(app);
    }
    return selected;
}

void rankApps(QList<AppRecord> *apps, Ranking ranking)
{
    auto order = [ranking](const AppRecord &a, const AppRecord &b) {
        switch (ranking) {
        case Ranking::ByRating:
            if (a.averageRate() != b.averageRate())
                return a.averageRate() > b.averageRate();
            if (a.downloads != b.downloads)
                return a.downloads > b.downloads;
            break;
        case Ranking::ByDownloads:
            if (a.downloads != b.downloads)
                return a.downloads > b.downloads;
            break;
        case Ranking::Newest:
            if (a.created != b.created)
                return a.created > b.created;
            break;
        case Ranking::ByName:
            break;
        }
        return byName(a, b);
    };
    std::stable_sort(apps->begin(), apps->end(), order);
}

QList<AppRecord> pageOf(const QList<AppRecord> &apps, int from, int to)
{
    if (from < 1 || to < from || from > apps.size())
        return {};
    const int last = std::min<qsizetype>(to, apps.size());
    return apps.mid(from - 1, last - from + 1);
}

QString formatPrice(double price)
{
    return QString::number(price);
}

QString formatRate(double rate)
{
    return QString::number(rate, 'f', RateDecimals);
}

ReplyFields appFields(const AppRecord &app, const UserState &user)
{
    return {
        {QStringLiteral("NAME"), app.name},
        {QStringLiteral("ICON"), app.icon},
        {QStringLiteral("EXE_NAME"), app.exeName},
        {QStringLiteral("SCREENSHOT"), app.screenshots.join(QStringLiteral("[]"))},
        {QStringLiteral("PRICE"), formatPrice(app.price)},
        {QStringLiteral("DESCRIPTION"), app.description},
        {QStringLiteral("VERSION"), app.version},
        {QStringLiteral("RATE"), formatRate(app.averageRate())},
        {QStringLiteral("USER_RATE"), QString::number(user.rates.value(app.id, 0))},
        {QStringLiteral("CREATED_DATE"),
         app.created.toString(QString::fromLatin1(CreatedDateFormat))},
        {QStringLiteral("CATID"), app.categoryId},
        {QStringLiteral("NUM_OF_DOWNLOAD"), QString::number(app.downloads)},
        {QStringLiteral("HAS_BOUGHT"), yesNo(user.owns(app))},
        {QStringLiteral("HAS_DOWNLOAD"), yesNo(user.downloaded.contains(app.id))},
    };
}

} // namespace velserver
