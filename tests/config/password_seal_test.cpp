// Sealing of stored passwords under a per-user key file.
#include "config/password_seal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace pm
