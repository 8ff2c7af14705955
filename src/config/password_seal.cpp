/*
 * Encrypts passwords with a libsodium secretbox under a key file of the user's and stores the
 * result as prefixed base64. Seal and Open both start at LoadKey, which reads the key file and
 * remembers the outcome in state_, so a usable or refused key is not read again by the same
 * object. A missing key is created only by a call that permits it, through a temporary file linked
 * into place and then read back under the usual checks.
 */
#include "config/password_seal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/filesystem.h"
#include "platform/gbtext.h"
#include "twcms/admin_session.h"

namespace pm {
namespace {

constexpr std::string_view kPrefix = kSealedPasswordPrefix;
// Seal and Open must share this variant; a change can make values already stored undecodable.
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string& FallbackDirectory() {
  static std::string folder;
  return folder;
}

// Missing is kept apart from Refused because only a missing key may be created.
enum class KeyRead { Ok, Missing, Refused };

// Reads the key, refusing a file anyone but its owner (the user) could read
// or replace; `why` tells the operator what is wrong.
KeyRead ReadKeyFile(const std::string& path, std::string& key, Text& why) {
  // O_NOFOLLOW makes a symbolic link as the last path component fail with ELOOP. The checks below
  // use the open descriptor, so they describe the very file that is read, even if the path is
  // replaced meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return KeyRead::Missing;
    why = Gb(errno == ELOOP ? "密钥文件是一个符号链接" : "密钥文件无法读取：") +
          (errno == ELOOP ? Text() : Text(std::strerror(errno)));
    return KeyRead::Refused;
  }
  struct stat st {};
  KeyRead result = KeyRead::Refused;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = Gb("密钥文件不是普通文件");
  } else if (st.st_uid != ::geteuid()) {
    why = Gb("密钥文件不属于当前用户");
  } else if ((st.st_mode & 077) != 0) {
    // The mask covers the group and other bits: 0640 & 077 leaves 040 and is refused, while 0600
    // and 0400 leave 0.
    why = Gb("密钥文件可被其他用户读写（权限应为 0600）");
  } else {
    // One byte more than a key is requested, so that a file that is too long shows up as a wrong
    // count.
    std::string bytes(crypto_secretbox_KEYBYTES + 1, '\0');
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    if (n == static_cast<ssize_t>(crypto_secretbox_KEYBYTES)) {
      bytes.resize(crypto_secretbox_KEYBYTES);
      key = std::move(bytes);
      result = KeyRead::Ok;
    } else {
      sodium_memzero(bytes.data(), bytes.size());
      why = Gb("密钥文件已损坏（长度不对）");
    }
  }
  ::close(fd);
  return result;
}

// Creates the folders of `path` (mode 0700 for new ones).
void MakeParents(const std::string& path) {
  // The search starts after the root slash, and the last component is not created: "/a/b/key"
  // makes "/a" and "/a/b". Results are ignored because existing folders fail too; a folder that is
  // really absent makes the later open fail.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// Writes a new random key; exclusive create so two processes agree on one key.
bool CreateKeyFile(const std::string& path) {
  MakeParents(path);
  const std::string temp = path + ".new" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  unsigned char key[crypto_secretbox_KEYBYTES];
  crypto_secretbox_keygen(key);
  // The key is complete and synced before link() gives it its final name, so no reader finds a
  // partial key there.
  const bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  ::close(fd);
  // link() fails when another process made the key first; its key is used then.
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  // errno still belongs to link() here; the unlink below could overwrite it.
  const bool taken = written && !linked && errno == EEXIST;
  ::unlink(temp.c_str());
  return linked || taken;
}

bool IsDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PasswordSeal::PasswordSeal(std::string keyFile) : keyFile_(std::move(keyFile)) {}

void PasswordSeal::SetFallbackDirectory(const std::string& folder) { FallbackDirectory() = folder; }

// A relative path in either variable is skipped. The variables' folders need not exist yet, since
// MakeParents creates them, but the account's home must be an existing directory.
std::string PasswordSeal::UserKeyFile() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr && IsDirectory(account->pw_dir)) {
    base = std::string(account->pw_dir) + "/.local/share";
  } else {
    // No home at all: beside the settings, in the program folder (mode
    // 0700), not in a folder every account can reach.
    const std::string& folder = FallbackDirectory();
    return (folder.empty() ? std::string(".") : folder) + "/.password.key";
  }
  return base + "/Tovrik·Pressmill/password.key";
}

PasswordSeal& PasswordSeal::ForUser() {
  // The path is fixed at the first call, so SetFallbackDirectory has to run before it to have an
  // effect.
  static PasswordSeal seal(UserKeyFile());
  return seal;
}

// Looks at the prefix alone: a damaged value still counts as sealed and fails only in Open.
bool PasswordSeal::IsSealed(const Text& stored) { return stored.starts_with(kPrefix); }

PasswordSeal::KeyState PasswordSeal::State() {
  LoadKey(false);
  return state_;
}

Text PasswordSeal::Problem() {
  LoadKey(false);
  if (state_ == KeyState::Ok) return Text();
  const Text file = fs::FromNativePath(keyFile_);
  if (state_ == KeyState::Missing) return Gb("密钥文件不存在：") + file;
  return problem_ + Gb("：") + file;
}

Text PasswordSeal::ForeignKeyReason() const {
  return Gb("密码是用另一个密钥加密的（其他账户、其他电脑或已更换的密钥文件）：") + fs::FromNativePath(keyFile_);
}

// Ok and Refused are final for this object. Missing is final only while creation is not allowed;
// with `mayCreate` the file is read again first, so a key that has turned up since is used.
bool PasswordSeal::LoadKey(bool mayCreate) {
  if (state_ == KeyState::Ok) return true;
  if (state_ == KeyState::Refused) return false;
  if (state_ == KeyState::Missing && !mayCreate) return false;
  // sodium_init returns 1 when already initialised, so only a negative result is a failure.
  if (sodium_init() < 0) {
    state_ = KeyState::Refused;
    problem_ = Gb("加密库无法初始化");
    return false;
  }
  switch (ReadKeyFile(keyFile_, key_, problem_)) {
    case KeyRead::Ok: state_ = KeyState::Ok; return true;
    case KeyRead::Refused: state_ = KeyState::Refused; return false;
    case KeyRead::Missing: break;
  }
  state_ = KeyState::Missing;
  // A failed creation leaves the state Missing, so a later call may try again.
  if (!mayCreate || !CreateKeyFile(keyFile_)) return false;
  // The file may be another process's key, so it is read back rather than assumed.
  if (ReadKeyFile(keyFile_, key_, problem_) != KeyRead::Ok) {
    state_ = KeyState::Refused;
    return false;
  }
  state_ = KeyState::Ok;
  return true;
}

// State() comes first because LoadKey(true) alone would also succeed with an existing key.
bool PasswordSeal::MakeNewKey() { return State() == KeyState::Missing && LoadKey(true); }

Text PasswordSeal::Seal(const Text& plain, bool mayCreateKey) {
  if (!LoadKey(mayCreateKey)) return Text();
  // Layout: nonce (24 bytes), tag (16), ciphertext as long as the password. Eight characters give
  // 48 bytes, which become 64 base64 characters after the prefix.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  // A nonce must not repeat under one key; a fresh random one also makes equal passwords seal to
  // different texts.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
  std::string encoded(sodium_base64_ENCODED_LEN(box.size(), kBase64), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), box.data(), box.size(), kBase64);
  encoded.resize(encoded.size() - 1);  // the terminating zero
  return Text(kPrefix) + encoded;
}

bool PasswordSeal::Open(const Text& stored, Text& plain) {
  if (!IsSealed(stored) || !LoadKey(false)) return false;
  const std::string_view encoded = std::string_view(stored).substr(kPrefix.size());
  // Nothing after the prefix cannot hold a nonce and a tag; an empty buffer
  // would also hand the decoder a null pointer.
  if (encoded.empty()) return false;
  // Decoded data is shorter than its base64 text, so this size is enough.
  std::vector<unsigned char> box(encoded.size());
  std::size_t length = 0;
  if (sodium_base642bin(box.data(), box.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr, kBase64) !=
          0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  const unsigned char* nonce = box.data();
  // The length test above keeps this subtraction and the next from wrapping below zero: 48 bytes
  // leave 24 here and 8 for the password.
  const std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
  std::string out(cipherLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cipherLength, nonce, reinterpret_cast<const unsigned char*>(key_.data())) != 0)
    return false;
  // Assigned only after the tag has verified, so `plain` is unchanged on every failure.
  plain = std::move(out);
  return true;
}

}  // namespace pm
