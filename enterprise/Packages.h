#pragma once

struct sqlite3;
namespace platform::standin { struct Session; }

// Package bodies of the enterprise stand-in, as functions of each connection.
namespace enterprise::packages {

void install(sqlite3* db, platform::standin::Session* session);

} // namespace enterprise::packages
