#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

// What the station's commands (reference, setting, due) share: their words on standard
// error and their tables for people.
namespace ctl {

// "nxr4ctl: message" on standard error; returns status.
int Complain(int status, const std::string& message);

// Columns as wide as their widest cell, two blanks between, no blanks at a row's end.
void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

// As history writes its records: "[", one object to a line with commas between, "]".
void WriteJsonLines(std::ostream& out, const std::vector<nlohmann::json>& objects);

}  // namespace ctl
