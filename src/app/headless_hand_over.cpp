#include "app/headless_hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pm {

std::string HeadlessExecutablePath() {
  // Links resolved, as the program directory takes the executable's folder:
  // both executables then name the same one.
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return (exe.parent_path() / PRESSMILL_HEADLESS_EXECUTABLE).string();
}

std::string HandOverToHeadless(char** argv) {
  const std::string path = HeadlessExecutablePath();
  if (path.empty()) return "cannot tell the folder of the running executable (/proc/self/exe)";
  ::execv(path.c_str(), argv);
  if (errno == ENOENT) return "the headless executable " + path + " is missing; reinstall the program";
  return "cannot start the headless executable " + path + ": " + std::strerror(errno);
}

}  // namespace pm
