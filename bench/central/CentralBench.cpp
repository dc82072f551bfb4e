// The central record's costs, each as a ratio in one run, against a throwaway server of
// its own (TLS on 127.0.0.1, scram-sha-256):
//  - nxr4ctl sync shipping N pending lines against psql's \copy of the same rows into the
//    same table over the same kind of connection (goal: at most x2);
//  - nxr4ctl history --central --unit X over a table of M rows, as a whole process (goal:
//    at most 100 ms);
//  - nxr4ctl zero against nxr4-sim with a central record set whose server is down, against
//    the same with none set (goal: at most x1.1).
// Medians of the rounds, the two of a pair taking turns.
// Usage: central_bench [lines] [rows] [rounds]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LineId.h"
#include "PgCluster.h"
#include "Record.h"
#include "Samples.h"
#include "Sha256.h"
#include "SimProcess.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program run to its end, output to /dev/null; its wall time in ms, or -1 on failure.
double Timed(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             int expected = 0) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> words = args, vars;
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  vars.push_back("PATH=/usr/bin:/bin");
  vars.push_back("LC_ALL=C");
  std::vector<char*> argv, envp;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  for (std::string& e : vars) envp.push_back(e.data());
  envp.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == expected ? ms : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Two steps in turns, each preceded by its own untimed preparation; medians, or false.
bool InTurns(int rounds, const std::function<double()>& a, const std::function<double()>& b,
             double& ma, double& mb) {
  std::vector<double> as, bs;
  for (int i = 0; i < rounds; ++i) {
    const double ta = a();
    const double tb = b();
    if (ta < 0 || tb < 0) return false;
    as.push_back(ta);
    bs.push_back(tb);
  }
  ma = Median(as);
  mb = Median(bs);
  return true;
}

void CopyField(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == '\t' || c == '\n' || c == '\r') {
      out += '\\';
      out += c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\';
    } else {
      out += c;
    }
  }
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "central_bench: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (lines < 1 || rows < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: central_bench [lines] [rows] [rounds]\n");
    return 2;
  }
  try {
    pgtest::PgCluster pg("bench");
    if (pg.Psql("CREATE DATABASE plant;").status != 0) return Fail("CREATE DATABASE");
    const fs::path station = pg.Folder() / "station";
    const std::map<std::string, std::string> env = {
        {"XDG_CONFIG_HOME", (station / "config").string()},
        {"XDG_DATA_HOME", (station / "data").string()},
        {"HOME", station.string()}};
    fs::create_directories(station / "config");
    if (Timed({NXR4CTL_PATH, "central", "init", pg.AdminConninfo("plant")}, env) < 0)
      return Fail("central init failed");
    pg.AddLogin("bench");
    pg.Psql("GRANT nxr4cal_station TO bench;");
    const std::string conninfo = pg.TcpConninfo("bench", "plant");
    if (Timed({NXR4CTL_PATH, "central", "set", conninfo, "--station", "bench"}, env) < 0)
      return Fail("central set failed");

    // The local record, chained with ids as AppendRecord writes it, and the same rows in
    // COPY's text form for psql.
    const fs::path record = station / "data" / "nxr4cal" / "records.jsonl";
    const fs::path copyFile = station / "rows.copy";
    fs::create_directories(record.parent_path());
    {
      std::ofstream out(record, std::ios::binary), copy(copyFile, std::ios::binary);
      std::string before;
      for (int i = 0; i < lines; ++i) {
        record::Record r = benchrecord::Sample(i);
        r.seq = i + 1;
        if (i > 0) r.prev = record::LineHash(before);
        r.id = record::NewLineId();
        std::string line = record::RecordLine(r);
        out << line;
        line.pop_back();
        std::string row = *r.id + "\tbench\t" + std::to_string(*r.seq) + "\t" +
                          (r.prev ? *r.prev : std::string("\\N")) + "\t" + record::LineHash(line) +
                          "\t";
        CopyField(row, line);
        copy << row << "\n";
        before = std::move(line);
      }
    }
    const std::string psql = (*pgtest::ServerBin() / "psql").string();
    const auto empty = [&] {
      return pg.Psql(
                   "ALTER TABLE nxr4cal.records DISABLE TRIGGER USER; TRUNCATE "
                   "nxr4cal.records; ALTER TABLE nxr4cal.records ENABLE TRIGGER USER;",
                   "plant")
                 .status == 0;
    };
    double sync = 0, copy = 0;
    const bool shipped = InTurns(
        rounds,
        [&] {
          return empty() ? Timed({NXR4CTL_PATH, "sync"}, env) : -1;
        },
        [&] {
          return empty() ? Timed({psql, "-X", "-q", "-d", conninfo, "-c",
                                  "\\copy nxr4cal.records (id, station, seq, prev, hash, raw) "
                                  "FROM '" +
                                      copyFile.string() + "'"},
                                 env)
                         : -1;
        },
        sync, copy);
    if (!shipped) return Fail("nxr4ctl sync or psql \\copy failed");
    std::printf("shipping %d pending lines over TLS, %d rounds:\n", lines, rounds);
    std::printf("  nxr4ctl sync      %9.1f ms\n  psql \\copy        %9.1f ms\n", sync, copy);
    std::printf("  sync / \\copy: x%.2f (goal: at most x2)\n", sync / copy);

    // A table of many stations' rows, made by the server itself.
    const auto began = Clock::now();
    const pgtest::Ran filled = pg.Psql(
        "INSERT INTO nxr4cal.records (id, station, seq, hash, raw) "
        "SELECT gen_random_uuid(), 'bench-' || (i % 20), i / 20 + 1, "
        "encode(sha256(convert_to(r, 'UTF8')), 'hex'), r FROM (SELECT i, json_build_object("
        "'time', to_char(timestamp '2025-01-01' + i * interval '1 second', "
        "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), 'program', 'nxr4ctl', 'version', '0.4.0', "
        "'user', 'tanaka', 'host', 'bench-' || (i % 20), 'operation', "
        "(ARRAY['check','read','write','zero','load'])[i % 5 + 1], 'result', 'ok', "
        "'message', 'done', 'port', 'COM5', 'device', '/dev/ttyUSB0', 'speed', 115200, "
        "'identifier', 'NXR4', 'detail', 'U' || (i % 10000), 'commands', "
        "json_build_array('?', 'U?', 'V?'), 'duration_ms', 120)::text AS r "
        "FROM generate_series(0, " +
            std::to_string(rows - 1) + ") i) g; ANALYZE nxr4cal.records;",
        "plant");
    if (filled.status != 0) return Fail("filling the table: " + filled.err);
    std::printf("history: %ld more rows made by the server in %.1f s\n", rows,
                std::chrono::duration<double>(Clock::now() - began).count());
    std::vector<double> history;
    for (int i = 0; i < std::max(rounds, 7); ++i) {
      const double ms = Timed(
          {NXR4CTL_PATH, "history", "--central", "--unit", "U" + std::to_string(1234 + i)}, env);
      if (ms < 0) return Fail("history --central failed");
      history.push_back(ms);
    }
    const std::string shown =
        pg.Query("SELECT count(*) FROM nxr4cal.records WHERE line->>'detail' = 'U1234';", "plant");
    std::printf(
        "  nxr4ctl history --central --unit X (%s rows shown of %ld): %.1f ms "
        "(goal: at most 100 ms)\n",
        shown.c_str(), rows + lines, Median(history));

    // Calibrations: a central record set whose server is down, against none.
    const fs::path setting = station / "config" / "nxr4cal" / "central.json";
    const fs::path aside = station / "config" / "nxr4cal" / "central.json.aside";
    if (!pg.Stop("fast")) return Fail("the server did not stop");
    simtest::SimProcess sim(station / "config", {"--com", "1", "--calibration-time", "100"});
    if (sim.WaitReady().empty()) return Fail("nxr4-sim did not start");
    double down = 0, none = 0;
    const int calibrations = std::max(rounds * 3, 15);
    const bool calibrated = InTurns(
        calibrations,
        [&] {
          if (fs::exists(aside)) fs::rename(aside, setting);
          return Timed({NXR4CTL_PATH, "zero", "--port", "COM1"}, env);
        },
        [&] {
          if (fs::exists(setting)) fs::rename(setting, aside);
          return Timed({NXR4CTL_PATH, "zero", "--port", "COM1"}, env);
        },
        down, none);
    if (!calibrated) return Fail("nxr4ctl zero failed");
    std::printf("zero calibrations against nxr4-sim, %d of each:\n", calibrations);
    std::printf("  server set, down  %9.1f ms\n  none set          %9.1f ms\n", down, none);
    std::printf("  down / none: x%.3f (goal: at most x1.1)\n", down / none);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  return 0;
}
