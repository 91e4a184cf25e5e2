#pragma once

#include <QList>
#include <QObject>
#include <QString>

class VelCategory;

// Looks store categories up by id. The categories are fetched once per run
// into one process-wide list shared with the categories page; its records
// live until the program ends.
class CategoryService : public QObject
{
    Q_OBJECT

public:
    CategoryService(QString userId, QString token, QObject *parent = nullptr);

    // Asks the store for the categories and keeps them. False, without a
    // message, when the store reports a failure.
    bool fetchCategories();
    // Like fetchCategories, but hands back the store's error code.
    int fetchCategoriesCode();
    // The category with exactly this id; fetches the list first when it is
    // still empty. Null when there is none or the list cannot be had.
    VelCategory *findCategory(QString id);

    // The shared list: empty at start, filled by the first successful
    // fetch that returns categories, never cleared afterwards.
    static QList<VelCategory *> categoryCache();

private:
    QString m_userId;
    QString m_token;
};
