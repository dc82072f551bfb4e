/*
 * Sets up a private PostgreSQL server by running command-line programs, and builds the strings
 * that clients connect with. The constructor's order matters: folder, ownership, certificates,
 * password file, initdb, access rules, start, each resting on the ones before. RunProgram carries
 * out every command; those that must not run as root go through AsServerUser first. Connection
 * strings and password lines are built from the folder and the port, and the destructor stops the
 * server only while running_ is set.
 */
#include "PgCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Child.h"
#include "UniqueFd.h"

namespace pgtest {

namespace fs = std::filesystem;

namespace {

constexpr const char* kServerUser = "postgres";

// psql ends a value with a newline; trimmed, "42\n" compares equal to "42".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

// A port nobody listens on now; the server takes it a moment later (Start retries).
int FreePort() {
  // The port in address stays 0, so the kernel picks a free one and getsockname reads it back.
  // Closing the socket on return frees it for the server.
  nxr4::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1:0");
  socklen_t length = sizeof address;
  ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

void WriteFile(const fs::path& path, const std::string& text, fs::perms perms) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the check, so that a failure of the last flush is seen too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, perms);
}

// A conninfo value in single quotes, as libpq reads it.
std::string Quoted(const std::string& value) {
  std::string out = "'";
  // A backslash goes before each quote or backslash: it's becomes 'it\'s'.
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

Ran RunProgram(const std::vector<std::string>& argv, const std::string& input,
               const std::map<std::string, std::string>& env, std::chrono::milliseconds limit) {
  // The input goes through a file, so that a child writing much before it reads all of it
  // cannot block against us.
  char inputName[] = "/tmp/nxr4-pg-input-XXXXXX";
  const nxr4::UniqueFd made(::mkstemp(inputName));
  if (!made.Valid()) throw std::system_error(errno, std::generic_category(), "mkstemp");
  const fs::path inputFile = inputName;
  struct Removed {
    fs::path file;
    ~Removed() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } removed{inputFile};
  // A short write is a failure too, or the child would run on part of its input.
  if (!input.empty() &&
      ::write(made.Get(), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::system_error(errno, std::generic_category(), "write input");
  testsupport::Options options;
  options.argv = argv;
  for (const auto& [name, value] : env) options.env.emplace_back(name, value);
  options.in = testsupport::Stream::kFile;
  options.inFile = inputFile;
  options.ownGroup = true;  // a hung one is killed with what it started
  const testsupport::Outcome o = testsupport::Run(std::move(options), limit);
  return {o.status, o.out, o.err};
}

// A missing /usr/lib/postgresql only sets ec and gives an empty result. A version counts only when
// it has both initdb and pg_ctl; of several, the greatest path wins, 16 over 15.
std::optional<fs::path> ServerBin() {
  std::error_code ec;
  std::optional<fs::path> best;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const fs::path bin = entry.path() / "bin";
    if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) && (!best || bin > *best))
      best = bin;
  }
  return best;
}

// Each byte gives two digits, high half first: 0xA7 becomes a7. A failed read leaves the stream
// failed, so one check after the loop covers them all.
std::string RandomHex(std::size_t bytes) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string out;
  static const char* digits = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto byte = static_cast<unsigned char>(random.get());
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  if (!random) throw std::runtime_error("cannot read /dev/urandom");
  return out;
}

PgCluster::PgCluster(const std::string& tag) {
  const std::optional<fs::path> bin = ServerBin();
  if (!bin) throw std::runtime_error("no PostgreSQL server under /usr/lib/postgresql");
  bin_ = *bin;
  // Short: the server's socket path must fit in 107 bytes.
  std::string name = "/tmp/nxr4pg-" + tag.substr(0, 24) + "-XXXXXX";
  // With a 24-character tag the folder takes 43 bytes; /s and /.s.PGSQL.54321 bring the socket
  // path to 60.
  for (char& c : name)
    if (c == ' ') c = '-';
  if (::mkdtemp(name.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
  folder_ = name;
  socket_ = folder_ / "s";
  data_ = folder_ / "data";
  fs::create_directory(socket_);
  // mkdtemp opens the folder to its owner alone, so under root it must go to postgres before
  // initdb creates data_ in it.
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam(kServerUser);
    if (user == nullptr) throw std::runtime_error("there is no user postgres");
    for (const fs::path& p : {folder_, socket_})
      if (::chown(p.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::system_error(errno, std::generic_category(), "chown " + p.string());
  }
  MakeCertificates();
  // Mode 0600 is set here because AddLogin only appends, and libpq ignores a password file that
  // group or others can read.
  WriteFile(PassFile(), "", fs::perms::owner_read | fs::perms::owner_write);

  const Ran init = AsServerUser({(bin_ / "initdb").string(), "-D", data_.string(), "-U",
                                 kServerUser, "-E", "UTF8", "--locale=C", "--no-sync",
                                 "--auth-local=trust", "--auth-host=scram-sha-256"});
  if (init.status != 0) throw std::runtime_error("initdb failed: " + init.err + init.out);
  // The superuser on the socket only; everyone else with scram, over TLS or not (the
  // client decides with sslmode).
  const std::string hba =
      "local all postgres trust\n"
      "local all all scram-sha-256\n"
      "host all all 127.0.0.1/32 scram-sha-256\n";
  // Replaces the file initdb made. The first matching line decides, so the postgres line must stay
  // above the one for all.
  const Ran hbaWrite = AsServerUser({"sh", "-c", "cat > " + (data_ / "pg_hba.conf").string()}, hba);
  if (hbaWrite.status != 0) throw std::runtime_error("cannot write pg_hba.conf: " + hbaWrite.err);
  Start();
  if (!running_) {
    std::ifstream log(LogFile());
    std::stringstream text;
    text << log.rdbuf();
    throw std::runtime_error("the server did not start: " + text.str());
  }
}

// The stop comes first, so that no server writes into the folder while it is removed.
PgCluster::~PgCluster() {
  if (running_) Stop("immediate");
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

void PgCluster::MakeCertificates() {
  const std::string ec = "ec", curve = "ec_paramgen_curve:prime256v1";
  const auto must = [](const Ran& r, const char* what) {
    if (r.status != 0) throw std::runtime_error(std::string(what) + ": " + r.err);
  };
  for (const std::string ca : {"ca", "other-ca"})
    must(RunProgram({"openssl", "req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes",
                     "-keyout", (folder_ / (ca + ".key")).string(), "-out",
                     (folder_ / (ca + ".crt")).string(), "-days", "3", "-subj",
                     "/CN=nxr4 test " + ca}),
         "openssl req (CA)");
  must(RunProgram({"openssl", "req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout",
                   (folder_ / "server.key").string(), "-out", (folder_ / "server.csr").string(),
                   "-subj", "/CN=localhost"}),
       "openssl req (server)");
  // With verify-full the host a client names must be in this list; the IP entry covers 127.0.0.1.
  WriteFile(folder_ / "server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1\n",
            fs::perms::owner_read | fs::perms::owner_write);
  must(RunProgram({"openssl", "x509", "-req", "-in", (folder_ / "server.csr").string(), "-CA",
                   CaFile().string(), "-CAkey", (folder_ / "ca.key").string(), "-CAcreateserial",
                   "-out", (folder_ / "server.crt").string(), "-days", "3", "-extfile",
                   (folder_ / "server.ext").string()}),
       "openssl x509 (sign)");
  // The server refuses a key file that others can read, and as postgres it must own the key to
  // read it.
  fs::permissions(folder_ / "server.key", fs::perms::owner_read | fs::perms::owner_write);
  if (::geteuid() == 0) {
    const passwd* user = ::getpwnam(kServerUser);
    for (const char* file : {"server.key", "server.crt", "ca.crt"})
      if (user == nullptr || ::chown((folder_ / file).c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error(std::string("cannot give ") + file + " to postgres");
  }
}

// initdb and the server refuse to run as root. The -- keeps runuser from taking the program's
// options as its own.
Ran PgCluster::AsServerUser(std::vector<std::string> argv, const std::string& input) const {
  if (::geteuid() == 0) argv.insert(argv.begin(), {"runuser", "-u", kServerUser, "--"});
  return RunProgram(argv, input);
}

// The first try keeps a port chosen earlier, so connection strings and password lines still fit
// after a Stop. Later tries take a new one, in case another process holds the old. Returns true at
// once when running.
bool PgCluster::Start() {
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    if (port_ == 0 || attempt > 0) port_ = FreePort();
    const std::string options =
        "-c listen_addresses=127.0.0.1 -c port=" + std::to_string(port_) +
        " -c unix_socket_directories=" + socket_.string() +
        " -c ssl=on -c ssl_cert_file=" + (folder_ / "server.crt").string() +
        " -c ssl_key_file=" + (folder_ / "server.key").string() +
        " -c password_encryption=scram-sha-256 -c fsync=off -c max_connections=60";
    // -w waits until the server accepts connections, 30 s at most, well inside RunProgram's limit
    // of 60 s.
    const Ran r = AsServerUser({(bin_ / "pg_ctl").string(), "start", "-w", "-t", "30", "-D",
                                data_.string(), "-l", LogFile().string(), "-o", options});
    running_ = r.status == 0;
  }
  return running_;
}

// running_ is cleared only on success, so after a failed stop the destructor tries again.
bool PgCluster::Stop(const std::string& mode) {
  const Ran r = AsServerUser(
      {(bin_ / "pg_ctl").string(), "stop", "-w", "-t", "30", "-D", data_.string(), "-m", mode});
  if (r.status == 0) running_ = false;
  return r.status == 0;
}

// -q, -A and -t leave bare values, which Query relies on. Without ON_ERROR_STOP psql would go on
// after a failed statement and could still exit with 0.
Ran PgCluster::Psql(const std::string& sql, const std::string& database) const {
  return RunProgram({(bin_ / "psql").string(), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                     "-d", AdminConninfo(database)},
                    sql);
}

std::string PgCluster::Query(const std::string& sql, const std::string& database) const {
  const Ran r = Psql(sql, database);
  if (r.status != 0) throw std::runtime_error("psql: " + sql + ": " + r.err);
  return Trimmed(r.out);
}

// The password is hex, so it needs no escaping in the SQL or in the colon-separated password file.
std::string PgCluster::AddLogin(const std::string& role) {
  const std::string password = RandomHex(16);
  const Ran r = Psql("CREATE ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "';\n");
  if (r.status != 0) throw std::runtime_error("CREATE ROLE " + role + ": " + r.err);
  std::ofstream pass(PassFile(), std::ios::app);
  // host:port:database:user:password; both ways in, TCP and the socket.
  pass << "127.0.0.1:" << port_ << ":*:" << role << ":" << password << "\n";
  pass << socket_.string() << ":" << port_ << ":*:" << role << ":" << password << "\n";
  // libpq compares the host as text, so localhost needs its own line.
  pass << "localhost:" << port_ << ":*:" << role << ":" << password << "\n";
  pass.close();
  if (!pass) throw std::runtime_error("cannot write " + PassFile().string());
  return password;
}

// The string holds no password: libpq looks it up by host, port, database and user. With
// OtherCaFile() as ca the certificate check fails.
std::string PgCluster::TcpConninfo(const std::string& role, const std::string& database,
                                   const std::optional<fs::path>& ca) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + Quoted(database) +
         " user=" + Quoted(role) +
         " sslmode=verify-full sslrootcert=" + Quoted((ca ? *ca : CaFile()).string()) +
         " passfile=" + Quoted(PassFile().string()) + " connect_timeout=5";
}

// libpq takes a host that starts with a slash as a socket folder; the port is part of the socket's
// name.
std::string PgCluster::SocketConninfo(const std::string& role, const std::string& database) const {
  return "host=" + Quoted(socket_.string()) + " port=" + std::to_string(port_) +
         " dbname=" + Quoted(database) + " user=" + Quoted(role) +
         " passfile=" + Quoted(PassFile().string()) + " connect_timeout=5";
}

std::string PgCluster::AdminConninfo(const std::string& database) const {
  return "host=" + Quoted(socket_.string()) + " port=" + std::to_string(port_) +
         " dbname=" + Quoted(database) + " user=postgres connect_timeout=5";
}

bool PgCluster::Dump(const std::string& database, const fs::path& file) const {
  const Ran r = RunProgram(
      {(bin_ / "pg_dump").string(), "-Fc", "-f", file.string(), "-d", AdminConninfo(database)});
  return r.status == 0;
}

// The SQL runs in the postgres database, since a session cannot drop the one it is connected to;
// database must be another. FORCE ends sessions still open on it.
bool PgCluster::Restore(const std::string& database, const fs::path& file) const {
  if (Psql("DROP DATABASE IF EXISTS \"" + database + "\" WITH (FORCE);\nCREATE DATABASE \"" +
           database + "\";\n")
          .status != 0)
    return false;
  const Ran r =
      RunProgram({(bin_ / "pg_restore").string(), "-d", AdminConninfo(database), file.string()});
  return r.status == 0;
}

}  // namespace pgtest
