/*
 * Wraps one libpq connection and its results in types that own them, and turns libpq's errors into
 * a Failure with a kind and a sentence for the operator. Open makes the connection; Script, Exec,
 * EachRow and CopyIn run SQL on it and pass a bad result to Throw, which frees it and picks the
 * kind from the SQLSTATE. A failed connect has no result and so no SQLSTATE, which is why
 * ConnectFailure goes by the message text. The libpq functions are reached through Pq(). A result
 * must be read to its end before the connection takes the next command.
 */
#include "Connection.h"

#include "Pq.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "PassFile.h"

namespace central {

namespace {

// A value the server sends is a record line at most (1 MiB, as the table holds it) and a
// little more: anything larger is not what this program asked for.
constexpr int kValueLimit = (1 << 20) + 4096;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// libpq's message without its "connection to server at ... failed: " and on one line.
std::string Gist(std::string message) {
  // The prefix goes only when the message begins with it, up to and including the first "failed: "
  // (8 characters). 'connection to server at "db", port 5432 failed: timeout expired' becomes
  // "timeout expired".
  const std::size_t failed = message.find("failed: ");
  if (message.rfind("connection to server", 0) == 0 && failed != std::string::npos)
    message.erase(0, failed + 8);
  std::string out;
  // A blank is remembered, not written, until the next visible character: runs shrink to one
  // space, and leading and trailing blanks vanish.
  bool space = false;
  for (char c : message) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// Both sides must be in lower case already: the text comes from Lower, and the fragment is written
// so by the caller.
bool Has(const std::string& lower, std::string_view what) {
  return lower.find(what) != std::string::npos;
}

std::string WhereOf(PGconn* conn) {
  const char* host = Pq().PQhost(conn);
  const char* port = Pq().PQport(conn);
  // Never empty after this, so the front() calls below always have a character to read.
  const std::string h = host && *host ? host : "the default socket";
  const std::string p = port && *port ? port : "5432";
  if (h.front() == '/' || h.front() == '@') return "the socket in " + h + " (port " + p + ")";
  // An IPv6 address is bracketed to keep its colons apart from the port's: ::1 with 5432 gives
  // [::1]:5432.
  return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" + p;
}

}  // namespace

// The first fragment found decides, so the order of the tests matters: narrow phrases stand before
// loose words. The libpq text is appended each time, so the original wording stays readable beside
// the advice.
Failure ConnectFailure(const std::string& where, const std::string& message) {
  using K = Failure::Kind;
  const std::string gist = Gist(message);
  const std::string lower = Lower(gist);
  const std::string libpq = " (libpq: " + gist + ")";
  const std::string at = "the central record at " + where;
  if (Has(lower, "password authentication failed"))
    return {K::Refused, at + " refused the password: the line for it in libpq's password file (" +
                            PassFileText() + ") is not the role's password" + libpq};
  if (Has(lower, "no password supplied"))
    return {K::Refused, at + " asks for a password and libpq's password file (" + PassFileText() +
                            ") has none for it: add a line for it there, never in the "
                            "connection string" +
                            libpq};
  if (Has(lower, "certificate verify failed"))
    return {K::Certificate, at +
                                ": the server's certificate is not signed by the CA this "
                                "station trusts (sslrootcert); the connection was not made" +
                                libpq};
  if (Has(lower, "does not match host name"))
    return {K::Certificate, at +
                                ": the server's certificate is for another host name than "
                                "the one connected to; the connection was not made" +
                                libpq};
  if (Has(lower, "root certificate file"))
    return {K::Certificate, at +
                                ": the CA file to check the server's certificate with is "
                                "missing (sslrootcert)" +
                                libpq};
  if (Has(lower, "server does not support ssl"))
    return {K::Certificate, at + " offers no TLS, and the connection string asks for it" + libpq};
  if (Has(lower, "connection refused"))
    return {K::Unreachable, "nothing answers at " + where +
                                " (connection refused): is the server running, on that port?" +
                                libpq};
  if (Has(lower, "timeout expired"))
    return {K::Unreachable, "no answer from " + where + " within the connect timeout" + libpq};
  if (Has(lower, "could not translate host name"))
    return {K::Unreachable, "the host name of " + at + " is not known here" + libpq};
  // Both fragments are asked for, because a missing file alone need not be a socket. Gist has cut
  // the prefix that names the socket, so the word is found in libpq's hint line after it.
  if (Has(lower, "no such file or directory") && Has(lower, "socket"))
    return {K::Unreachable, "no server listens on " + where + libpq};
  if (Has(lower, "no pg_hba.conf entry"))
    return {K::Refused, at + " lets no connection of this station's in (pg_hba.conf)" + libpq};
  // "does not exist" is said of roles and of databases alike; the second word tells them apart.
  if (Has(lower, "role") && Has(lower, "does not exist"))
    return {K::Refused, at + " knows no such role" + libpq};
  if (Has(lower, "database") && Has(lower, "does not exist"))
    return {K::Refused, at + " has no such database" + libpq};
  if (Has(lower, "permission denied"))
    return {K::Right, at + ": the role may not connect to that database" + libpq};
  // Near the end on purpose: "invalid" is a common word and would catch messages that a test above
  // explains better.
  if (Has(lower, "invalid") || Has(lower, "missing \"=\"") || Has(lower, "unterminated"))
    return {K::Setting, "the connection string is not one libpq takes" + libpq};
  // Text that no test knows still gives a Failure, with libpq's words as the only detail.
  return {K::Unreachable, "cannot connect to " + at + libpq};
}

// Takes ownership: the destructor clears the result, so the caller must not.
Result::Result(pg_result* result) : result_(result) {}
Result::~Result() {
  if (result_) Pq().PQclear(result_);
}
// The source is left with null, so the result is cleared once.
Result::Result(Result&& other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
int Result::Rows() const {
  return result_ ? Pq().PQntuples(result_) : 0;
}
bool Result::Null(int row, int column) const {
  return Pq().PQgetisnull(result_, row, column) != 0;
}
// The view points into the result's own memory and must not outlive this Result. SQL NULL reads as
// an empty view, the same as an empty string; Null tells them apart.
std::string_view Result::Text(int row, int column) const {
  return {Pq().PQgetvalue(result_, row, column),
          static_cast<std::size_t>(Pq().PQgetlength(result_, row, column))};
}
// NULL gives nullopt. Otherwise the whole text must be one number that fits 64 bits: "42" passes,
// while "", "42x" and a value out of range throw Data, quoting at most 40 characters.
std::optional<std::int64_t> Result::Number(int row, int column) const {
  if (Null(row, column)) return std::nullopt;
  const std::string_view text = Text(row, column);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size())
    throw Failure(Failure::Kind::Data,
                  "the server sent '" + std::string(text.substr(0, 40)) + "' for a number");
  return value;
}

// The place is read once, here, so that messages can name it later without asking the connection
// again.
Connection::Connection(pg_conn* conn) : conn_(conn), where_(WhereOf(conn)) {}
Connection::~Connection() {
  if (conn_) Pq().PQfinish(conn_);
}
Connection::Connection(Connection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), where_(std::move(other.where_)) {}
Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test, assigning a connection to itself would finish it and then keep the dead
  // pointer.
  if (this != &other) {
    if (conn_) Pq().PQfinish(conn_);
    conn_ = std::exchange(other.conn_, nullptr);
    where_ = std::move(other.where_);
  }
  return *this;
}

Connection Connection::Open(const std::string& conninfo) {
  // Ours first: what the connection string says wins. Keepalives and the user timeout
  // end a connection whose server went away without a word, instead of waiting for ever.
  const std::string timeout = std::to_string(kConnectTimeoutSeconds);
  // Keys and values pair by position, and both arrays end with a null. The keepalive times are in
  // seconds (first probe after 5, the next ones 2 apart), but tcp_user_timeout is in milliseconds:
  // 15000 is 15 s.
  const char* keys[] = {"connect_timeout",     "keepalives",       "keepalives_idle",
                        "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                        "application_name",    "dbname",           nullptr};
  const char* values[] = {timeout.c_str(),  "1",    "5", "2", "3", "15000", "nxr4cal",
                          conninfo.c_str(), nullptr};
  // The 1 lets libpq expand dbname as a whole connection string. Its settings replace those
  // earlier in the arrays, so dbname has to stay last: connect_timeout=3 in the string beats the
  // value above.
  PGconn* conn = Pq().PQconnectdbParams(keys, values, 1);
  if (conn == nullptr) throw Failure(Failure::Kind::Unreachable, "libpq has no memory left");
  // Owned before the status is looked at: a failed connection must be finished too, and the throw
  // below does it through the destructor.
  Connection c(conn);
  if (Pq().PQstatus(conn) != CONNECTION_OK)
    throw ConnectFailure(c.where_, Pq().PQerrorMessage(conn));
  // The server's text in UTF-8, whatever the database's locale, as the record is.
  Pq().PQsetClientEncoding(conn, "UTF8");
  return c;
}

std::string Connection::User() const {
  const char* user = Pq().PQuser(conn_);
  return user ? user : "";
}

bool Connection::Tls() const {
  return Pq().PQsslInUse(conn_) != 0;
}

// Goes by the host as written, with no name lookup: a socket, no host at all, or one of three
// loopback spellings. This machine's own network name gives false.
bool Connection::Local() const {
  const char* host = Pq().PQhost(conn_);
  const std::string h = host ? host : "";
  return h.empty() || h.front() == '/' || h.front() == '@' || h == "localhost" ||
         h == "127.0.0.1" || h == "::1";
}

// Never returns normally, and takes over result, which may be null when libpq gave none. Callers
// must not clear or use it afterwards.
void Connection::Throw(pg_result* result, std::string_view what) {
  using K = Failure::Kind;
  const std::string doing = what.empty() ? std::string("a query") : std::string(what);
  const char* state = result ? Pq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string code = state ? state : "";
  // A result that is no error in itself, only not the expected one, has an empty message; the
  // connection's message is used then.
  std::string message =
      Gist(result && *Pq().PQresultErrorMessage(result) ? Pq().PQresultErrorMessage(result)
                                                        : Pq().PQerrorMessage(conn_));
  // Only now, as the state and message pointed into the result until they were copied.
  if (result) Pq().PQclear(result);
  // A lost connection is tested first, since it outweighs the code. Class 08 is connection trouble
  // and 57P covers a server shutting down: 57P01 gives Lost, while a cancelled query, 57014, goes
  // on to Server.
  if (Pq().PQstatus(conn_) == CONNECTION_BAD || code.rfind("08", 0) == 0 ||
      code.rfind("57P", 0) == 0)
    throw Failure(K::Lost, "the connection to the central record at " + where_ +
                               " went in the middle of " + doing +
                               "; nothing of it was kept (libpq: " + message + ")");
  // 42501 is PostgreSQL's insufficient privilege.
  if (code == "42501")
    throw Failure(K::Right,
                  "the role " + User() + " lacks the right for " + doing + " at " + where_ +
                      ": the administrator grants it nxr4cal_station (server: " + message + ")");
  // 42P01 is an undefined table and 3F000 an unknown schema: either one means the record's table
  // cannot be found.
  if (code == "42P01" || code == "3F000")
    throw Failure(K::Server, "there is no central record at " + where_ +
                                 " (nxr4cal.records): an administrator runs nxr4ctl central "
                                 "init there (server: " +
                                 message + ")");
  throw Failure(K::Server, "the central record at " + where_ + " refused " + doing +
                               " (server: " + message + ")");
}

// PQexec takes several statements in one string but no parameters, and hands back only the last
// result. For text with values in it use Exec.
void Connection::Script(const std::string& sql, std::string_view what) {
  pg_result* result = Pq().PQexec(conn_, sql.c_str());
  const ExecStatusType status = result ? Pq().PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Throw(result, what);
  Pq().PQclear(result);
}

// Runs one statement with its values sent apart from the SQL as $1, $2 and so on, so they need no
// quoting; nullopt is sent as NULL. The whole result is in memory on return.
Result Connection::Exec(const std::string& sql,
                        const std::vector<std::optional<std::string>>& params,
                        std::string_view what) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  pg_result* result = Pq().PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result ? Pq().PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Throw(result, what);
  // Checked before the caller sees anything. The limit is 1048576 + 4096 = 1052672 bytes, and a
  // value of just that size still passes. A command without rows skips the loop.
  for (int row = 0; row < Pq().PQntuples(result); ++row)
    for (int column = 0; column < Pq().PQnfields(result); ++column)
      if (Pq().PQgetlength(result, row, column) > kValueLimit) {
        // No Result owns it yet, so it is cleared by hand before the throw.
        Pq().PQclear(result);
        throw Failure(Failure::Kind::Data, "the central record at " + where_ +
                                               " sent a value larger than any record line");
      }
  return Result(result);
}

// Streams the rows, so a large answer is never held whole. Each call of row gets a Result with a
// single row, index 0, valid only during that call. It must not start another command on this
// connection, as results are still coming. Rows handed over before a failure are not taken back.
void Connection::EachRow(const std::string& sql,
                         const std::vector<std::optional<std::string>>& params,
                         std::string_view what, const std::function<void(const Result&)>& row) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  if (!Pq().PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0))
    Throw(nullptr, what);
  // Has to come straight after the send and before the first PQgetResult, or libpq would collect
  // the full answer first.
  Pq().PQsetSingleRowMode(conn_);
  std::optional<Failure> failed;
  // Every result is taken, even after a failure, so that the connection stays usable.
  while (pg_result* result = Pq().PQgetResult(conn_)) {
    const ExecStatusType status = Pq().PQresultStatus(result);
    if (failed) {
      // After the first failure the remaining rows are still received, but dropped unseen.
      Pq().PQclear(result);
      continue;
    }
    if (status == PGRES_SINGLE_TUPLE) {
      // Owns the row from here, so it is cleared at the end of this turn, also by the continue
      // below.
      Result one(result);
      bool large = false;
      for (int column = 0; column < Pq().PQnfields(result); ++column)
        large = large || Pq().PQgetlength(result, 0, column) > kValueLimit;
      if (large) {
        failed.emplace(Failure::Kind::Data, "the central record at " + where_ +
                                                " sent a value larger than any record line");
        continue;
      }
      try {
        row(one);
      } catch (const Failure& f) {
        // Kept, not thrown on, so that the loop can read the rest; it leaves at the end.
        failed.emplace(f);
      }
    } else if (status == PGRES_TUPLES_OK) {
      // In single-row mode this result holds no rows and marks the end of the set; a query that
      // finds nothing gives only this one.
      Pq().PQclear(result);
    } else {
      // Throw is used to free the result and build the Failure, caught at once so that draining
      // goes on. A statement that returns no row set also lands here, so only queries belong in
      // EachRow.
      try {
        Throw(result, what);
      } catch (const Failure& f) {
        failed.emplace(f);
      }
    }
  }
  if (failed) throw *failed;
}

// Runs a COPY ... FROM STDIN: start, data, end mark, then the server's verdict. The data must
// already be in the format that copySql names.
void Connection::CopyIn(const std::string& copySql, std::string_view data, std::string_view what) {
  pg_result* start = Pq().PQexec(conn_, copySql.c_str());
  // A missing table or right shows here, before any data is sent.
  if (!start || Pq().PQresultStatus(start) != PGRES_COPY_IN) Throw(start, what);
  Pq().PQclear(start);
  // In pieces of at most 1 MiB: libpq takes an int's length.
  constexpr std::size_t kPiece = 1 << 20;
  bool sent = true;
  // 2.5 MiB goes as 1, 1 and 0.5 MiB; empty data sends no piece. A cut may fall inside a row, as
  // the server reads the pieces as one stream.
  for (std::size_t at = 0; sent && at < data.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, data.size() - at);
    sent = Pq().PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) == 1;
  }
  // The null says that the data is complete; a text there would make the server fail the COPY.
  if (!sent || Pq().PQputCopyEnd(conn_, nullptr) != 1) Throw(nullptr, what);
  // Sending only queues the data: whether the rows were accepted is known from this result.
  pg_result* end = Pq().PQgetResult(conn_);
  const ExecStatusType status = end ? Pq().PQresultStatus(end) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK) {
    // Drain what follows, so that the failure is the server's, not a busy connection's.
    while (pg_result* more = Pq().PQgetResult(conn_)) Pq().PQclear(more);
    Throw(end, what);
  }
  // The results are then read until null, which libpq needs before it takes another command.
  Pq().PQclear(end);
  while (pg_result* more = Pq().PQgetResult(conn_)) Pq().PQclear(more);
}

}  // namespace central
