#pragma once

#include <string>
#include <vector>

namespace fuzz {

struct Box {
  std::string text;
  std::string caption;
  unsigned type = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// Every message box shown since the list was last cleared, in order.
std::vector<Box>& Boxes();

}  // namespace fuzz
