#include "store/categoryservice.h"

#include "model/velcategory.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

#include <QCoreApplication>

namespace {
QList<VelCategory *> &sharedCategories()
{
    static QList<VelCategory *> categories;
    return categories;
}

// Frees the records while the application (and its pictures) still exist.
void freeSharedCategories()
{
    qDeleteAll(sharedCategories());
    sharedCategories().clear();
}

// Another lookup may have filled the list while this call waited; records
// already handed out stay, the late ones are dropped.
void keepCategories(QList<VelCategory *> &fetched)
{
    QList<VelCategory *> &shared = sharedCategories();
    if (!shared.isEmpty() || fetched.isEmpty()) {
        qDeleteAll(fetched);
        return;
    }
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        qAddPostRoutine(freeSharedCategories);
        cleanupRegistered = true;
    }
    shared = fetched;
}
} // namespace

CategoryService::CategoryService(QString userId, QString token, QObject *parent)
    : QObject(parent), m_userId(std::move(userId)), m_token(std::move(token))
{}

QList<VelCategory *> CategoryService::categoryCache()
{
    return sharedCategories();
}

bool CategoryService::fetchCategories()
{
    return fetchCategoriesCode() <= 1;
}

int CategoryService::fetchCategoriesCode()
{
    // Locals only: this object may be gone when the reply is in.
    int errorCode = 0;
    QList<VelCategory *> fetched;
    wsResponseParser::WS_Getcategories(wsRequestBuilder::WS_Getcategories(m_userId, m_token),
                                       errorCode, fetched);
    if (errorCode > 1) {
        qDeleteAll(fetched);
        return errorCode;
    }
    keepCategories(fetched);
    return errorCode;
}

VelCategory *CategoryService::findCategory(QString id)
{
    if (sharedCategories().isEmpty() && !fetchCategories())
        return nullptr;
    for (VelCategory *category : sharedCategories()) {
        if (category->id() == id)
            return category;
    }
    return nullptr;
}
