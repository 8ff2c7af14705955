#pragma once
// Sealing of the site passwords kept in the main configuration file.
//
// A sealed value is "pmseal1:" + base64 (URL-safe, no padding) of a random
// nonce and the secretbox (XSalsa20-Poly1305) of the password, under a 32-byte
// key that belongs to the user: a file of mode 0600 in the user's data
// directory. Only the same account (with that file) can open the value again.
// A stored value without the prefix is a plain password from before sealing
// (or from another installation) and is taken as it is.
//
// The key is made only when there is none and the caller says that no sealed
// value exists (a new key could open none of them, and a key that is merely
// out of reach must not be replaced). A key file that is not a regular file
// owned by the user with no rights for others, or that does not hold exactly
// one key, is refused: nothing is sealed or opened with it and it is left as
// it is. Problem() then says why, with the file's path.
#include <string>

#include "platform/text.h"

namespace pm {

class PasswordSeal {
 public:
  // Uses the key in `keyFile` (UTF-8 path).
  explicit PasswordSeal(std::string keyFile);

  // The seal of the current user, its key at UserKeyFile().
  static PasswordSeal& ForUser();
  // $XDG_DATA_HOME (absolute), else the home directory ($HOME, else the
  // account's) + "/.local/share", + "/Tovrik·Pressmill/password.key". With no
  // home directory at all: ".password.key" in the folder given to
  // SetFallbackDirectory (the program folder), never a shared folder.
  static std::string UserKeyFile();
  static void SetFallbackDirectory(const std::string& folder);

  // True when `stored` has the sealed form's prefix.
  static bool IsSealed(const Text& stored);

  // The sealed form of `plain`; empty when no key can be had. A missing key
  // is created first when `mayCreateKey` (no sealed value exists anywhere).
  Text Seal(const Text& plain, bool mayCreateKey = true);
  // Opens a sealed value. False when it is not sealed, damaged, sealed under
  // another key, or no usable key is there. Never creates a key.
  bool Open(const Text& stored, Text& plain);

  // Makes the missing key at the operator's request although sealed values
  // exist (a folder copied without its key): they stay as they are, and no
  // key can open them unless their own comes back. False when a key file is
  // there (usable or refused) or none could be made.
  bool MakeNewKey();

  enum class KeyState { Unknown, Ok, Missing, Refused };
  KeyState State();
  // Why no key could be used, for the operator (GB18030): the key file's path
  // and the reason; empty while the key is usable or not yet needed.
  Text Problem();
  // After Open failed with a usable key: the value was sealed under another
  // key (another account, another computer, a replaced key file).
  Text ForeignKeyReason() const;

 private:
  bool LoadKey(bool mayCreate);

  std::string keyFile_;
  std::string key_;  // empty until loaded
  KeyState state_ = KeyState::Unknown;
  Text problem_;
};

}  // namespace pm
