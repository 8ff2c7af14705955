#include "app/headless_hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "headless/program_dir.h"

namespace pm {

std::string HeadlessExecutablePath() {
  // The folder the program directory is chosen from, so both executables
  // name the same one; native bytes, so a folder whose name is not UTF-8
  // still works.
  const std::string dir = RunningExecutableNativeDir();
  return dir.empty() ? std::string() : dir + "/" PRESSMILL_HEADLESS_EXECUTABLE;
}

std::string HandOverToHeadless(char** argv) {
  const std::string path = HeadlessExecutablePath();
  if (path.empty()) return "cannot tell the folder of the running executable (/proc/self/exe)";
  ::execv(path.c_str(), argv);
  if (errno == ENOENT) return "the headless executable " + path + " is missing; reinstall the program";
  return "cannot start the headless executable " + path + ": " + std::strerror(errno);
}

}  // namespace pm
