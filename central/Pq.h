#pragma once

// libpq's calls, reached through a table filled when the first central command needs them:
// on Linux libpq.so.5 is loaded then (dlopen), so that every other command starts without
// it and the libraries it pulls in; the Windows build links it statically and fills the
// table with its own addresses. The types and constants are libpq-fe.h's.
#include <libpq-fe.h>

#define NXR4_PQ_CALLS(X)  \
  X(PQclear)              \
  X(PQconnectdbParams)    \
  X(PQconninfoFree)       \
  X(PQconninfoParse)      \
  X(PQerrorMessage)       \
  X(PQexec)               \
  X(PQexecParams)         \
  X(PQfinish)             \
  X(PQfreemem)            \
  X(PQgetResult)          \
  X(PQgetisnull)          \
  X(PQgetlength)          \
  X(PQgetvalue)           \
  X(PQhost)               \
  X(PQnfields)            \
  X(PQntuples)            \
  X(PQport)               \
  X(PQputCopyData)        \
  X(PQputCopyEnd)         \
  X(PQresultErrorField)   \
  X(PQresultErrorMessage) \
  X(PQresultStatus)       \
  X(PQsendQueryParams)    \
  X(PQsetClientEncoding)  \
  X(PQsetSingleRowMode)   \
  X(PQsslInUse)           \
  X(PQstatus)             \
  X(PQuser)

namespace central {

struct PqCalls {
#define NXR4_PQ_MEMBER(name) decltype(&::name) name = nullptr;
  NXR4_PQ_CALLS(NXR4_PQ_MEMBER)
#undef NXR4_PQ_MEMBER
};

// The table, loaded once; throws Failure (Connection.h) when libpq cannot be had, saying
// what to install.
const PqCalls& Pq();

}  // namespace central
