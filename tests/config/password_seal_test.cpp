// Sealing of stored passwords under a per-user key file.
#include "config/password_seal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/charset.h"
#include "support/temp_program_dir.h"

namespace pm {
namespace {

TEST(PasswordSealTest, SealsUnderItsOwnKeyOnly) {
  test::TempProgramDir dir("pm-seal");
  ASSERT_TRUE(dir.Ok());
  const std::string keyFile = dir.OsFile("user/data/password.key");
  PasswordSeal seal(keyFile);
  const Text plain = Gb("密码 = with \r\n all");
  const Text sealed = seal.Seal(plain);
  EXPECT_TRUE(PasswordSeal::IsSealed(sealed));
  EXPECT_EQ(sealed.find(plain), Text::npos);
  EXPECT_EQ(sealed.find_first_of("\r\n="), Text::npos);  // one safe value of a key line
  EXPECT_NE(seal.Seal(plain), sealed);                   // a fresh nonce every time

  struct stat st {};
  ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // The same key file opens it (another start of the program).
  Text opened;
  PasswordSeal again(keyFile);
  ASSERT_TRUE(again.Open(sealed, opened));
  EXPECT_EQ(opened, plain);
  EXPECT_TRUE(again.Open(again.Seal(Text()), opened));
  EXPECT_EQ(opened, Text());

  // Another key, a damaged value or a plain one open nothing.
  PasswordSeal other(dir.OsFile("other.key"));
  opened = "unchanged";
  EXPECT_FALSE(other.Open(sealed, opened));
  Text damaged = sealed;
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(seal.Open(damaged, opened));
  EXPECT_FALSE(seal.Open("pmseal1:", opened));
  EXPECT_FALSE(seal.Open("pmseal1:***", opened));
  EXPECT_FALSE(seal.Open("admin888", opened));
  EXPECT_FALSE(PasswordSeal::IsSealed("admin888"));
  EXPECT_EQ(opened, "unchanged");
}

// A key is made only where there is none and no sealed value could need the
// old one; a key file that is damaged or open to others is refused and left
// as it is, and the seal says why.
TEST(PasswordSealTest, MakesAKeyOnlyWhenAllowedAndRefusesUnsafeOrDamagedFiles) {
  test::TempProgramDir dir("pm-seal-key");
  ASSERT_TRUE(dir.Ok());
  {
    const std::string keyFile = dir.OsFile("missing/password.key");
    PasswordSeal seal(keyFile);
    EXPECT_TRUE(seal.Seal("pw", /*mayCreateKey=*/false).empty());
    EXPECT_FALSE(dir.Exists("missing/password.key"));
    EXPECT_EQ(seal.State(), PasswordSeal::KeyState::Missing);
    EXPECT_NE(GbToUtf8(seal.Problem()).find("密钥文件不存在"), std::string::npos);
    EXPECT_FALSE(seal.Seal("pw", /*mayCreateKey=*/true).empty());  // now it may
    EXPECT_EQ(seal.State(), PasswordSeal::KeyState::Ok);
    EXPECT_TRUE(seal.Problem().empty());
  }
  struct Case {
    const char* name;
    std::string bytes;
    unsigned mode;
    const char* why;
  };
  const Case cases[] = {
      {"short.key", std::string(7, 'k'), 0600, "密钥文件已损坏"},
      {"long.key", std::string(40, 'k'), 0600, "密钥文件已损坏"},
      {"shared.key", std::string(32, 'k'), 0644, "可被其他用户读写"},
      {"group.key", std::string(32, 'k'), 0640, "可被其他用户读写"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.bytes);
    ASSERT_EQ(::chmod(dir.OsFile(c.name).c_str(), c.mode), 0);
    PasswordSeal seal(dir.OsFile(c.name));
    Text opened;
    EXPECT_TRUE(seal.Seal("pw", /*mayCreateKey=*/true).empty());
    EXPECT_FALSE(seal.Open("pmseal1:AAAA", opened));
    EXPECT_EQ(seal.State(), PasswordSeal::KeyState::Refused);
    const std::string problem = GbToUtf8(seal.Problem());
    EXPECT_NE(problem.find(c.why), std::string::npos) << problem;
    EXPECT_NE(problem.find(dir.OsFile(c.name)), std::string::npos) << problem;
    EXPECT_EQ(dir.Read(c.name), c.bytes);  // never replaced
  }
}

}  // namespace
}  // namespace pm
