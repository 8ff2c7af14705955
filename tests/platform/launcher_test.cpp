#include "platform/launcher.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "platform/charset.h"
#include "platform/filesystem.h"

namespace pm {
namespace {

TEST(Launcher, ArgumentsReachTheProgramUnchanged) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Text folder = Utf8ToGb(dir.path().toStdString());
  // Characters a shell would act on must end up in the file name as they are.
  const Text name = Gb("a b;$(x)|中文'\".txt");
  ASSERT_TRUE(StartProgram("touch", {"--", name}, folder));
  const Text path = fs::JoinPath(folder, name);
  for (int i = 0; i < 300 && !fs::Exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::Exists(path));
  EXPECT_EQ(fs::ListFiles(folder), TextList{name});
}

TEST(Launcher, MissingProgramFails) {
  EXPECT_FALSE(StartProgram("/nonexistent/program", {}));
  EXPECT_FALSE(StartProgram("", {"x"}));
}

}  // namespace
}  // namespace pm
