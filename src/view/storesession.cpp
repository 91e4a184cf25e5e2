/*
 * Keeps the ids from begin() until clear(); sendLogout() builds its request from both, so it has
 * to run before either is cleared.
 */
#include "view/storesession.h"

#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

void StoreSession::begin(const QString &userId, const QString &token)
{
    m_userId = userId;
    m_token = token;
}

void StoreSession::sendLogout() const
{
    int code = 0;
    wsResponseParser::WS_Logout(wsRequestBuilder::WS_Logout(m_userId, m_token), code);
}

void StoreSession::clear()
{
    m_token.clear();
    m_userId.clear();
}
