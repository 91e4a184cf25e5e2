#pragma once

#include "databaselocation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velserver {

// The schema, written once for both databases, as ordered steps. A database
// records the number of the last step it has taken; opening it takes the
// missing ones. Steps are never changed once released: a change is a new
// step.
struct Migration
{
    int version = 0;
    QStringList statements;
};

const QList<Migration> &schemaMigrations();
int currentSchemaVersion();

// The statement as the database's dialect writes it: "{bytes}" is the type
// of binary columns.
QString inDialect(const QString &statement, DatabaseLocation::Kind kind);

} // namespace velserver
