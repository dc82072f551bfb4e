#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The far end of the fuzz build's socket: the server's bytes in the pieces one receive
// each returns, then the end of the connection; what the client sent is kept.
namespace fuzz {

struct FakeServer {
  std::vector<std::vector<std::uint8_t>> pieces;  // an empty piece: nothing this time
  std::size_t next = 0;                           // pieces handed out so far
  std::size_t offset = 0;                         // into pieces[next], when a read split it
  std::vector<std::uint8_t> sent;
  bool connected = false;
  bool shut = false;  // the client ended the connection both ways

  static FakeServer& Get();
};

}  // namespace fuzz
