#pragma once
// Sealing of the site passwords kept in the main configuration file.
//
// A sealed value is "pmseal1:" + base64 (URL-safe, no padding) of a random
// nonce and the secretbox (XSalsa20-Poly1305) of the password, under a 32-byte
// key that belongs to the user: a file of mode 0600 in the user's data
// directory, created on first use. Only the same account (with that file) can
// open the value again. A stored value without the prefix is a plain password
// from before sealing (or from another installation) and is taken as it is.
#include <string>

#include "platform/text.h"

namespace pm {

class PasswordSeal {
 public:
  // Uses (and creates when missing) the key in `keyFile` (UTF-8 path).
  explicit PasswordSeal(std::string keyFile);

  // The seal of the current user: $XDG_DATA_HOME (or ~/.local/share) +
  // "/Tovrik·Pressmill/password.key".
  static PasswordSeal& ForUser();
  static std::string UserKeyFile();

  // True when `stored` has the sealed form's prefix.
  static bool IsSealed(const Text& stored);

  // The sealed form of `plain`; empty when no key could be had (the caller
  // then stores nothing it cannot read back).
  Text Seal(const Text& plain);
  // Opens a sealed value. False when it is not sealed, damaged, or sealed
  // under another key.
  bool Open(const Text& stored, Text& plain);

 private:
  bool LoadKey();

  std::string keyFile_;
  std::string key_;  // empty until loaded
  bool tried_ = false;
};

}  // namespace pm
