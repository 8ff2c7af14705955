#include "config/password_seal.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace pm {
namespace {

constexpr std::string_view kPrefix = "pmseal1:";
constexpr int kBase64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

bool ReadKeyFile(const std::string& path, std::string& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string bytes(crypto_secretbox_KEYBYTES + 1, '\0');
  const ssize_t n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (n != static_cast<ssize_t>(crypto_secretbox_KEYBYTES)) return false;
  bytes.resize(crypto_secretbox_KEYBYTES);
  key = std::move(bytes);
  return true;
}

// Creates the folders of `path` (mode 0700 for new ones).
void MakeParents(const std::string& path) {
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
  const bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
  sodium_memzero(key, sizeof key);
  ::close(fd);
  // link() fails when another process made the key first; its key is used then.
  const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
  const bool taken = written && !linked && errno == EEXIST;
  ::unlink(temp.c_str());
  return linked || taken;
}

}  // namespace

PasswordSeal::PasswordSeal(std::string keyFile) : keyFile_(std::move(keyFile)) {}

std::string PasswordSeal::UserKeyFile() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/Tovrik·Pressmill/password.key";
}

PasswordSeal& PasswordSeal::ForUser() {
  static PasswordSeal seal(UserKeyFile());
  return seal;
}

bool PasswordSeal::IsSealed(const Text& stored) { return stored.starts_with(kPrefix); }

bool PasswordSeal::LoadKey() {
  if (!key_.empty()) return true;
  if (tried_) return false;
  tried_ = true;
  if (sodium_init() < 0) return false;
  if (!ReadKeyFile(keyFile_, key_) && !(CreateKeyFile(keyFile_) && ReadKeyFile(keyFile_, key_))) return false;
  return true;
}

Text PasswordSeal::Seal(const Text& plain) {
  if (!LoadKey()) return Text();
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, reinterpret_cast<const unsigned char*>(key_.data()));
  std::string encoded(sodium_base64_ENCODED_LEN(box.size(), kBase64), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), box.data(), box.size(), kBase64);
  encoded.resize(encoded.size() - 1);  // the terminating zero
  return Text(kPrefix) + encoded;
}

bool PasswordSeal::Open(const Text& stored, Text& plain) {
  if (!IsSealed(stored) || !LoadKey()) return false;
  const std::string_view encoded = std::string_view(stored).substr(kPrefix.size());
  // Nothing after the prefix cannot hold a nonce and a tag; an empty buffer
  // would also hand the decoder a null pointer.
  if (encoded.empty()) return false;
  std::vector<unsigned char> box(encoded.size());
  std::size_t length = 0;
  if (sodium_base642bin(box.data(), box.size(), encoded.data(), encoded.size(), nullptr, &length, nullptr, kBase64) !=
          0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  const unsigned char* nonce = box.data();
  const std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
  std::string out(cipherLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 cipherLength, nonce, reinterpret_cast<const unsigned char*>(key_.data())) != 0)
    return false;
  plain = std::move(out);
  return true;
}

}  // namespace pm
