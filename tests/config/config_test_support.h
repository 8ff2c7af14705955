#pragma once
// Small helpers of the configuration tests: a temporary folder and raw file access.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/charset.h"
#include "platform/text.h"

namespace pm::test {

class ConfigTempDir {
 public:
  ConfigTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pm-config-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ConfigTempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ConfigTempDir(const ConfigTempDir&) = delete;
  ConfigTempDir& operator=(const ConfigTempDir&) = delete;

  const std::string& Path() const { return path_; }  // ASCII, so also a valid GB18030 text
  // A file in the folder: its GB18030 name for the store, its UTF-8 name on disk.
  Text GbFile(const char* utf8Name) const { return Utf8ToGb(path_ + "/" + utf8Name); }
  std::string OsFile(const char* utf8Name) const { return path_ + "/" + utf8Name; }

 private:
  std::string path_;
};

inline std::string ReadOsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteOsFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool OsFileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Identity of a file version: replaced or rewritten files change it.
inline std::string FileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "missing";
  std::ostringstream out;
  out << st.st_ino << ':' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec << ':' << st.st_size;
  return out.str();
}

// GB18030 bytes shown as UTF-8 in failure messages.
inline std::string Show(const std::string& gb) { return GbToUtf8(gb); }

}  // namespace pm::test
