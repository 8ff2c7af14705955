// Choosing and creating the program directory.
#include "headless/program_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filesystem.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

// Each test gets its own temporary root with an existing bin directory as the executable's place.
// Other paths from At() are only names until a test or the code under test creates them.
class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.Ok());
    root_ = fs::FromNativePath(tmp_.Path());
    exe_ = At("bin");
    ASSERT_TRUE(fs::MakeDirs(exe_));
  }
  // Write permission comes back here, before tmp_ is destroyed, and also after a test that failed
  // halfway.
  void TearDown() override { ::chmod(fs::NativePath(exe_).c_str(), 0755); }

  Text At(const std::string& name) const { return fs::JoinPath(root_, Gb(name)); }
  void MakeExecutableDirReadOnly() { ASSERT_EQ(::chmod(fs::NativePath(exe_).c_str(), 0555), 0); }
  // Root writes through permission bits, so a read-only directory cannot be shown to it.
  static bool PermissionsBind() { return ::geteuid() != 0; }

  test::TempProgramDir tmp_;
  Text root_;
  Text exe_;
};

TEST_F(ProgramDirTest, WritableExecutableDirIsThePortableProgramDir) {
  // The fields are, in order, the executable's directory, the --dir option, the XDG data home and
  // the home directory. An empty Text means not given.
  EXPECT_EQ(ChooseProgramDir({exe_, Text(), At("data"), At("home")}), exe_);
}

TEST_F(ProgramDirTest, DirOptionWinsAndRelativeIsTakenFromTheCurrentDir) {
  EXPECT_EQ(ChooseProgramDir({exe_, At("站群"), At("data"), At("home")}), At("站群"));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The sites/.. part cancels out, so the expected path is the current directory joined with 站群
  // alone.
  EXPECT_EQ(ChooseProgramDir({exe_, Gb("sites/../站群"), Text(), Text()}),
            fs::JoinPath(fs::FromNativePath(cwd), Gb("站群")));
}

// Root may write in /usr/bin, yet an installed copy keeps no files there.
TEST_F(ProgramDirTest, InstalledCopyUsesTheUserDataDirEvenWhereItCouldWrite) {
  // The false cases are near misses: /usrlocal/bin only begins with the same letters, and
  // /home/u/usr/bin has usr/bin further down. A plain prefix or substring comparison would get
  // them wrong.
  const struct {
    const char* dir;
    bool system;
  } cases[] = {{"/usr/bin", true},  {"/usr/local/bin", true}, {"/bin", true},        {"/usr/games", true},
               {"/opt/pressmill", false}, {"/usrlocal/bin", false}, {"/home/u/usr/bin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(IsSystemBinaryDir(c.dir), c.system);
  }
  EXPECT_EQ(ChooseProgramDir({Text("/usr/bin"), Text(), At("data"), At("home")}),
            fs::JoinPath(At("data"), Gb("Tovrik·Pressmill")));
}

TEST_F(ProgramDirTest, ReadOnlyExecutableDirGivesTheUserDataDir) {
  if (!PermissionsBind()) GTEST_SKIP() << "root ignores permission bits";
  MakeExecutableDirReadOnly();
  struct Case {
    Text xdgDataHome;
    Text home;
    Text expected;
  };
  // An absolute XDG data home is used first. When it is empty or relative, .local/share below the
  // home directory takes its place, and without an absolute home either the result is empty. So
  // relative/data with a home gives home/.local/share/Tovrik·Pressmill.
  const Case cases[] = {
      {At("data"), At("home"), At("data/Tovrik·Pressmill")},
      {Text(), At("home"), At("home/.local/share/Tovrik·Pressmill")},
      {Gb("relative/data"), At("home"), At("home/.local/share/Tovrik·Pressmill")},
      {Text(), Text(), Text()},
      {Text(), Gb("relative-home"), Text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdgDataHome + " | " + c.home);
    EXPECT_EQ(ChooseProgramDir({exe_, Text(), c.xdgDataHome, c.home}), c.expected);
  }
}

TEST_F(ProgramDirTest, UserDataDirIsCreatedPrivateOnFirstStart) {
  // No usable executable directory (as for an installed copy).
  const ProgramDir dir = OpenProgramDir({Text(), Text(), Text(), At("home")});
  ASSERT_EQ(dir.error, "");
  EXPECT_EQ(dir.path, At("home/.local/share/Tovrik·Pressmill"));
  struct stat st;
  ASSERT_EQ(::stat(fs::NativePath(dir.path).c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: 0700 gives access to the owner
  // alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The second start finds it in place.
  EXPECT_EQ(OpenProgramDir({Text(), Text(), Text(), At("home")}).path, dir.path);
}

TEST_F(ProgramDirTest, MissingDirOptionIsCreatedAndAnImpossibleOneFails) {
  // Both sites and 组一 are missing, so one call has to create two levels.
  const ProgramDir made = OpenProgramDir({exe_, At("sites/组一"), Text(), Text()});
  EXPECT_EQ(made.error, "");
  EXPECT_TRUE(fs::IsDirectory(At("sites/组一")));
  struct stat st {};
  ASSERT_EQ(::stat(fs::NativePath(At("sites/组一")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // it will hold the settings with their passwords

  // A "folder" below a file cannot exist, whoever runs the test.
  ASSERT_TRUE(fs::WriteFile(At("plain"), "x"));
  const ProgramDir failed = OpenProgramDir({exe_, At("plain/sites"), Text(), Text()});
  // A failure is reported as an empty path together with an error text, of which only the fixed
  // part is compared.
  EXPECT_EQ(failed.path, Text());
  EXPECT_NE(failed.error.find("cannot create the program directory"), std::string::npos) << failed.error;
}

}  // namespace
}  // namespace pm
