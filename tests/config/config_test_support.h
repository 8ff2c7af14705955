#pragma once
// Small helpers of the configuration tests: raw file access.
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
#include "support/temp_program_dir.h"

namespace pm::test {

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
