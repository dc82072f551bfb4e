#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One connection to the central record's server, over libpq, with what went wrong in
// words a technician or an IT department can act on. Nothing of libpq is touched before
// Open: commands that do not use the central record pay nothing for it.
struct pg_conn;
struct pg_result;

namespace central {

// What failed, in words: the server's place, the cause, and what to do. Never holds a
// password: none is ever known to this program.
struct Failure : std::runtime_error {
  enum class Kind {
    Setting,      // the connection string itself
    Unreachable,  // no answer, refused, timed out
    Refused,      // the server answered and said no: password, role, database
    Certificate,  // TLS: not trusted, wrong host name
    Lost,         // the connection went in the middle of something
    Right,        // the role misses a right
    Server,       // any other error of the server
    Data,         // what the server sent is not what it should be
  };
  Failure(Kind kind, const std::string& text) : std::runtime_error(text), kind(kind) {}
  Kind kind;
};

// The seconds a connect may take unless the connection string says otherwise.
inline constexpr int kConnectTimeoutSeconds = 5;

// A query's rows, all in memory; the columns as text (null: none).
class Result {
 public:
  explicit Result(pg_result* result);
  ~Result();
  Result(Result&& other) noexcept;
  Result& operator=(Result&&) = delete;
  Result(const Result&) = delete;
  int Rows() const;
  bool Null(int row, int column) const;
  std::string_view Text(int row, int column) const;
  std::optional<std::int64_t> Number(int row, int column) const;

 private:
  pg_result* result_;
};

class Connection {
 public:
  // Connects (connect_timeout kConnectTimeoutSeconds unless the string sets one; libpq's
  // password file or service file for the password). Throws Failure.
  static Connection Open(const std::string& conninfo);
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;

  // "host:port" (or the socket's folder), as messages name it.
  const std::string& Where() const { return where_; }
  std::string User() const;
  bool Tls() const;
  // Whether the server is this machine: a Unix socket, localhost, 127.0.0.1 or ::1.
  bool Local() const;

  // Statements without parameters, several at once (a script such as the schema's).
  void Script(const std::string& sql, std::string_view what);
  // A statement with its parameters as text (none: null); `what` names it in a failure.
  // Throws Failure.
  Result Exec(const std::string& sql, const std::vector<std::optional<std::string>>& params = {},
              std::string_view what = {});
  // Each row of a query one at a time (libpq's single-row mode), so that a large answer is
  // never held whole; row(result) is called with a result of one row.
  void EachRow(const std::string& sql, const std::vector<std::optional<std::string>>& params,
               std::string_view what, const std::function<void(const Result&)>& row);
  // COPY table FROM STDIN of text rows already in COPY's text form. Throws Failure.
  void CopyIn(const std::string& copySql, std::string_view data, std::string_view what);

 private:
  explicit Connection(pg_conn* conn);
  [[noreturn]] void Throw(pg_result* result, std::string_view what);
  pg_conn* conn_ = nullptr;
  std::string where_;
};

// The words for a failed connect, from libpq's message (exposed for tests).
Failure ConnectFailure(const std::string& where, const std::string& message);

}  // namespace central
