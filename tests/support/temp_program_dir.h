#pragma once
// A fresh temporary folder that stands in for the program directory (or any
// folder a test writes), removed with everything in it afterwards. Its path is
// ASCII, so it is also a valid GB18030 text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "platform/charset.h"
#include "platform/text.h"

namespace pm::test {

class TempProgramDir {
 public:
  explicit TempProgramDir(const char* prefix = "pm-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempProgramDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    // A test may have taken permissions away; give them back so all goes.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempProgramDir(const TempProgramDir&) = delete;
  TempProgramDir& operator=(const TempProgramDir&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // A file in the folder: its GB18030 name for the program, its UTF-8 name on disk.
  Text GbFile(std::string_view utf8Name) const { return Utf8ToGb(OsFile(utf8Name)); }
  std::string OsFile(std::string_view utf8Name) const { return path_ + "/" + std::string(utf8Name); }

  std::string Read(std::string_view utf8Name) const {
    std::ifstream in(OsFile(utf8Name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Write(std::string_view utf8Name, std::string_view bytes) const {
    std::ofstream out(OsFile(utf8Name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  bool Exists(std::string_view utf8Name) const {
    struct stat st {};
    return ::stat(OsFile(utf8Name).c_str(), &st) == 0;
  }
  // Every file under the folder with its content, every folder as "<dir>":
  // two snapshots compare equal when nothing on disk changed.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()] =
          entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<dir>");
    }
    return files;
  }
  void Remove(std::string_view utf8Name) const {
    std::error_code ignored;
    std::filesystem::remove_all(OsFile(utf8Name), ignored);
  }

 private:
  std::string path_;
};

}  // namespace pm::test
