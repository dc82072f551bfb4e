/*
 * Registers a gtest environment that creates the application object before the first test and
 * destroys it after the last, which is what App() relies on.
 */
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<fw::TApplication>();
    app_->Initialize();
    // The caption that the error box tests expect.
    app_->SetTitle("NXR4_Cal");
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<fw::TApplication> app_;
};

// gtest owns the environment.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
