#pragma once

// A throwaway PostgreSQL cluster for the tests of the central record: initdb'd in a temp
// folder of its own, run as the postgres user when the test is root (the server refuses
// root), on a free port of 127.0.0.1 and a Unix socket in that folder. Clients over TCP
// authenticate with scram-sha-256 and may use TLS from a CA the cluster makes with openssl
// (the server's certificate names localhost and 127.0.0.1). The superuser "postgres" is
// trusted on the socket only, so that the test can administer without a password.
// Stopped (immediately) and removed when it goes.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pgtest {

struct Ran {
  int status = -1;  // exit status; 128 + n for a signal; -1 when it did not end in time
  std::string out;
  std::string err;
};

// Runs argv[0] (a path, or a name looked up in PATH) with `input` on its standard input and
// `env` added to the environment; within `limit`, killed after it.
Ran RunProgram(const std::vector<std::string>& argv, const std::string& input = {},
               const std::map<std::string, std::string>& env = {},
               std::chrono::milliseconds limit = std::chrono::seconds(60));

// The server's programs (initdb, pg_ctl, postgres, psql, pg_dump), or none when the
// machine has no PostgreSQL server: tests skip then, saying so.
std::optional<std::filesystem::path> ServerBin();

// A random text of hex digits, from the system's random source: a password that no file of
// the repository holds.
std::string RandomHex(std::size_t bytes);

class PgCluster {
 public:
  // Makes and starts the cluster; throws std::runtime_error with what failed.
  explicit PgCluster(const std::string& tag);
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  int Port() const { return port_; }
  const std::filesystem::path& Folder() const { return folder_; }
  const std::filesystem::path& SocketDir() const { return socket_; }
  // The CA that signed the server's certificate, and one that did not.
  std::filesystem::path CaFile() const { return folder_ / "ca.crt"; }
  std::filesystem::path OtherCaFile() const { return folder_ / "other-ca.crt"; }
  // The server's log, for a failure's message.
  std::filesystem::path LogFile() const { return folder_ / "server.log"; }

  // pg_ctl stop with that mode ("fast", "immediate"); start again on the same port.
  bool Stop(const std::string& mode = "fast");
  bool Start();
  bool Running() const { return running_; }

  // psql as the superuser over the socket, the SQL on its standard input (never in an
  // argument: it may hold a password), stopping at the first error.
  Ran Psql(const std::string& sql, const std::string& database = "postgres") const;
  // The one value the query returns, trimmed; throws when psql failed.
  std::string Query(const std::string& sql, const std::string& database = "postgres") const;

  // A login role with a random password, and the line for it in the cluster's password
  // file (PassFile(), 0600, libpq's format). Returns the password.
  std::string AddLogin(const std::string& role);
  std::filesystem::path PassFile() const { return folder_ / "pgpass"; }

  // A libpq connection string to 127.0.0.1 for that role and database: sslmode=verify-full
  // against CaFile() (or `ca`), the password from PassFile(), connect_timeout 5.
  std::string TcpConninfo(const std::string& role, const std::string& database = "postgres",
                          const std::optional<std::filesystem::path>& ca = {}) const;
  // The same over the Unix socket, without TLS.
  std::string SocketConninfo(const std::string& role,
                             const std::string& database = "postgres") const;
  // Superuser's, over the socket (trusted there).
  std::string AdminConninfo(const std::string& database = "postgres") const;

  // pg_dump of a database (custom format) into `file`, and pg_restore of it after the
  // database was dropped and made again: the server as an older backup left it.
  bool Dump(const std::string& database, const std::filesystem::path& file) const;
  bool Restore(const std::string& database, const std::filesystem::path& file) const;

 private:
  Ran AsServerUser(std::vector<std::string> argv, const std::string& input = {}) const;
  void MakeCertificates();

  std::filesystem::path bin_;
  std::filesystem::path folder_;
  std::filesystem::path socket_;
  std::filesystem::path data_;
  int port_ = 0;
  bool running_ = false;
};

}  // namespace pgtest
