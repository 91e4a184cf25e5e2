/*
 * Defines the categories with QtInfoMsg as their lowest enabled level, so debug messages stay off
 * until a logging rule turns them on.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcApp, "velstore.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWs, "velstore.ws", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModel, "velstore.model", QtInfoMsg)
Q_LOGGING_CATEGORY(lcInstall, "velstore.install", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdate, "velstore.update", QtInfoMsg)
Q_LOGGING_CATEGORY(lcView, "velstore.view", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "velstore.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHeadset, "velstore.headset", QtInfoMsg)
