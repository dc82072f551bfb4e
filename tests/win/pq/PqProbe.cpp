// pq_probe CONNINFO: the cross-built libpq and OpenSSL at work on Windows, apart from the
// programs: connects, says how (TLS in use, its protocol, the user), runs SELECT 1 and asks
// the server how it sees the connection. Exit 0 with what it saw on stdout, 1 with libpq's
// own words on stderr.
// pq_probe --openssl-dirs: the folders OpenSSL would read its configuration, engines and
// providers from, as compiled in.
#include <libpq-fe.h>
#include <openssl/crypto.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

struct ConnClose {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pq_probe CONNINFO | --openssl-dirs\n");
    return 2;
  }
  if (std::string_view(argv[1]) == "--openssl-dirs") {
    for (int which : {OPENSSL_DIR, OPENSSL_ENGINES_DIR, OPENSSL_MODULES_DIR})
      std::printf("%s\n", OpenSSL_version(which));
    return 0;
  }
  const std::unique_ptr<PGconn, ConnClose> conn(PQconnectdb(argv[1]));
  if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
    std::fprintf(stderr, "connect: %s", conn ? PQerrorMessage(conn.get()) : "out of memory\n");
    return 1;
  }
  const char* protocol = PQsslAttribute(conn.get(), "protocol");
  std::printf("ssl %s\nprotocol %s\nuser %s\n", PQsslInUse(conn.get()) ? "on" : "off",
              protocol ? protocol : "none", PQuser(conn.get()));
  const std::unique_ptr<PGresult, ResultClear> res(PQexec(conn.get(), "SELECT 1"));
  if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) != 1) {
    std::fprintf(stderr, "SELECT 1: %s", PQerrorMessage(conn.get()));
    return 1;
  }
  std::printf("select %s\n", PQgetvalue(res.get(), 0, 0));
  // And the server's view of the same connection.
  const std::unique_ptr<PGresult, ResultClear> ssl(
      PQexec(conn.get(), "SELECT ssl, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
  if (PQresultStatus(ssl.get()) != PGRES_TUPLES_OK || PQntuples(ssl.get()) != 1) {
    std::fprintf(stderr, "pg_stat_ssl: %s", PQerrorMessage(conn.get()));
    return 1;
  }
  std::printf("server ssl %s %s\n", PQgetvalue(ssl.get(), 0, 0), PQgetvalue(ssl.get(), 0, 1));
  return 0;
}
