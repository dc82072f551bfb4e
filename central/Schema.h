#pragma once

#include <string>
#include <vector>

#include "Connection.h"

// The server's side: the schema nxr4cal, its table of records, the indexes, the
// append-only triggers and the two roles (schema.sql, installed with the package).
namespace central {

// The SQL as installed (share/nxr4cal/schema.sql).
const std::string& SchemaSql();

// Applies it in one transaction and says what it did, one line each: "created: ..." for
// what was not there, "already there: ..." for what was, then the rights granted.
// Running it again creates nothing. Throws Failure.
std::vector<std::string> Init(Connection& admin);

}  // namespace central
