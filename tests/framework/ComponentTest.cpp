#include "Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its own destruction so the order and the count can be checked.
class Probe : public fw::TComponent {
 public:
  Probe(fw::TComponent* owner, std::string name, std::vector<std::string>& log)
      : fw::TComponent(owner), name_(std::move(name)), log_(log) {}
  ~Probe() override { log_.push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(Component, OwnerDestroysWhatItOwnsNewestFirst) {
  std::vector<std::string> log;
  {
    Probe owner(nullptr, "owner", log);
    new Probe(&owner, "a", log);
    auto* b = new Probe(&owner, "b", log);
    new Probe(b, "b.child", log);
    EXPECT_EQ(owner.ComponentCount(), 2u);
  }
  // A destructor body runs before the base part destroys what the component owns.
  EXPECT_EQ(log, (std::vector<std::string>{"owner", "b", "b.child", "a"}));
}

TEST(Component, DestroyedBeforeItsOwnerLeavesTheOwnersList) {
  std::vector<std::string> log;
  {
    Probe owner(nullptr, "owner", log);
    auto* a = new Probe(&owner, "a", log);
    new Probe(&owner, "b", log);
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1u);
  }
  // "a" is not destroyed a second time.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "owner", "b"}));
}

}  // namespace
