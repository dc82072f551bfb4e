#pragma once

// A throwaway cluster with the central record's schema applied by nxr4ctl central init, and
// stations: each a folder with its own config and data (XDG_CONFIG_HOME, XDG_DATA_HOME), a
// login role granted nxr4cal_station, and its calibration record.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PgCluster.h"

namespace centraltest {

inline constexpr const char* kDatabase = "plant";

struct Station {
  std::string name;  // also its login role
  std::filesystem::path folder;
  std::filesystem::path Config() const { return folder / "config"; }
  std::filesystem::path Record() const { return folder / "data" / "nxr4cal" / "records.jsonl"; }
  std::map<std::string, std::string> Env() const;
};

// Chained lines as nxr4ctl writes them (ids, seq, prev), appended to the file at once:
// `count` load calibrations of unit `detail`, the n-th at 2025-01-01 plus n minutes.
void AppendLines(const std::filesystem::path& file, int count, const std::string& detail = "S100",
                 int first = 0);
// The lines of a file, without their line ends.
std::vector<std::string> LinesOf(const std::filesystem::path& file);
void WriteLines(const std::filesystem::path& file, const std::vector<std::string>& lines);
// The station's central.json with that connection string, as central set would keep it but
// without its check: for a server that has changed since.
void WriteSetting(const Station& s, const std::string& conninfo);

class CentralTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new station; `grant`: its role gets nxr4cal_station.
  Station& AddStation(const std::string& name, bool grant = true);
  // nxr4ctl as that station; every output is checked for the station's password.
  pgtest::Ran Ctl(const Station& s, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));
  // central set with the station's TLS connection string.
  void Set(const Station& s);
  // The number of rows the server holds (of one station, or all).
  long Rows(const std::string& station = {}) const;
  // Whether anything of what the test saw holds a station's password.
  void ExpectNoPassword(const std::string& text, const std::string& where) const;

  std::unique_ptr<pgtest::PgCluster> pg_;
  std::vector<std::unique_ptr<Station>> stations_;
  std::map<std::string, std::string> passwords_;
  std::filesystem::path scratch_;
};

}  // namespace centraltest
