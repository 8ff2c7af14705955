#pragma once
// A fixture for tests that drive the whole program in this process: a fresh
// program directory, scripted dialogs, and the main window started on the
// configuration file in that directory as the operator starts it.
#include <gtest/gtest.h>

#include <memory>

#include "gui/main_window/main_window.h"
#include "config/config_store.h"
#include "config/site_config.h"
#include "support/scripted_interactions.h"
#include "support/temp_program_dir.h"

namespace pm::test {

class ProgramFixture : public ::testing::Test {
 protected:
  explicit ProgramFixture(const char* dirPrefix) : dir_(dirPrefix) {}

  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  void TearDown() override { Stop(); }

  // Starts the program on the configuration file as it is (none: defaults).
  void Start() {
    SiteList::Main().Clear();
    ASSERT_TRUE(ConfigStore::Main().Open(MainConfigPath(dir_.Path())));
    window_ = std::make_unique<MainWindow>(dir_.Path());
    window_->SetExitAction([](int, bool) {});
  }
  // Drops the window and the configuration without saving anything.
  void Stop() {
    window_.reset();
    ConfigStore::Main().Close();
    SiteList::Main().Clear();
  }

  TempProgramDir dir_;
  ScopedScriptedInteractions scripted_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace pm::test
