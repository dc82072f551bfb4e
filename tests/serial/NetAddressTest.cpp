/*
 * Runs a table of URL-style names through portmap::NetAddressOf. A refused name must give an empty
 * optional; an accepted one must give the expected host, service and scheme flag. Accepted hosts
 * come back without brackets, and a slash after the port is dropped.
 */
#include "NetAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(NetAddress, TakesHostAndPortAndRefusesWhatNamesNoHost) {
  const struct {
    // A std::string with an s literal keeps the bytes after an embedded NUL; a const char* would
    // cut that row short.
    std::string name;
    const char* host;  // null: refused
    const char* service;
    bool rfc2217;
  } cases[] = {
      {"rfc2217://192.0.2.10:4001", "192.0.2.10", "4001", true},
      {"tcp://line3.plant.example:950/", "line3.plant.example", "950", false},
      {"tcp://[2001:db8::10]:65535", "2001:db8::10", "65535", false},
      {"tcp://[localhost]:23", "localhost", "23", false},
      {"tcp://2001:db8::10:4001", nullptr, nullptr, false},  // the last group is no port
      {"tcp://host:65536", nullptr, nullptr, false},
      {"tcp://host:0", nullptr, nullptr, false},
      {"tcp://user@host:23", nullptr, nullptr, false},
      {"rfc2217://:4001", nullptr, nullptr, false},
      // The resolver would be asked for "127.0.0.1", not the host named.
      {"tcp://127.0.0.1\0.example:23"s, nullptr, nullptr, false},
      {"tcp://[fe80::1%eth0\x1b[2J]:23", nullptr, nullptr, false},
      {"rfc2217://host\n:23", nullptr, nullptr, false},
      {"tcp://host\x7f:23", nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    const auto address = portmap::NetAddressOf(c.name);
    if (c.host == nullptr) {
      EXPECT_FALSE(address.has_value()) << c.name;
      continue;
    }
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(address.has_value()) << c.name;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->service, c.service);
    EXPECT_EQ(address->rfc2217, c.rfc2217);
  }
}

}  // namespace
