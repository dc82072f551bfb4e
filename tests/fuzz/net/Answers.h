#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// What is wrong with the client's side of a Telnet stream, if anything: a command cut
// short, data nobody wrote, echo asked for, or an option answered twice on one side (two
// ends that answer every answer would keep each other busy for ever).
std::optional<std::string> AnswerFault(const std::vector<std::uint8_t>& sent);

}  // namespace fuzz
