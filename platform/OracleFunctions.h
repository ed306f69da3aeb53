#pragma once
#include "StandIn.h"

// The Oracle built-in functions and pseudo-columns of the stand-in.
namespace platform::standin {

void registerOracleFunctions(sqlite3* db, Session* session);

// Checks a role password against the stored hash (raises for an unknown role).
bool checkRolePassword(sqlite3* db, const QString& role, const QString& password);

} // namespace platform::standin
