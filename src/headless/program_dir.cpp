/*
 * Settles which folder the program keeps its files in, creates it and tests that it can be
 * written. ProcessProgramDirSources gathers the candidates, ChooseProgramDir picks one by order of
 * preference, and OpenProgramDir makes and checks it. Failure passes upward as an empty path,
 * which the two Open functions turn into a message. Once a candidate is picked, no later one is
 * tried if it cannot be used.
 */
#include "headless/program_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/filesystem.h"

namespace pm {

namespace {

Text EnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? Text() : fs::FromNativePath(value);
}

// Folds "." and ".." by text alone, so /a/b/../c becomes /a/c even where b is a link.
Text Absolute(const Text& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(fs::NativePath(path), error);
  return error ? Text() : fs::FromNativePath(absolute.lexically_normal().string());
}

// Creates every missing folder down to `dir` with `mode`.
bool MakeDirsWithMode(const std::string& native, mode_t mode) {
  if (native.empty()) return false;
  // Searching from one past the last slash skips the root: /a/b makes /a, then finds no further
  // slash and makes /a/b itself.
  for (std::size_t pos = 0;;) {
    pos = native.find('/', pos + 1);
    const std::string prefix = native.substr(0, pos);  // the whole path at the end
    if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  // mkdir reports EEXIST for a plain file too, so the end of the path must still prove to be a
  // folder.
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string RunningExecutableNativeDir() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

Text RunningExecutableDir() {
  const std::string native = RunningExecutableNativeDir();
  return native.empty() ? Text() : fs::FromNativePath(native);
}

ProgramDirSources ProcessProgramDirSources(const Text& dirOption) {
  return ProgramDirSources{RunningExecutableDir(), dirOption, EnvironmentPath("XDG_DATA_HOME"), EnvironmentPath("HOME")};
}

bool IsWritableDirectory(const Text& dir) {
  const std::string native = fs::NativePath(dir);
  return !native.empty() && fs::IsDirectory(dir) && ::access(native.c_str(), W_OK | X_OK) == 0;
}

// The slash in each prefix keeps a name such as /usrdata from counting as /usr.
bool IsSystemBinaryDir(const Text& dir) {
  return dir == "/bin" || dir == "/sbin" || dir == "/usr" || dir.starts_with("/usr/") || dir.starts_with("/bin/") ||
         dir.starts_with("/sbin/");
}

Text ChooseProgramDir(const ProgramDirSources& sources) {
  if (!sources.dirOption.empty()) return Absolute(sources.dirOption);
  // An installed copy run by root (sudo, a root cron job) may write in
  // /usr/bin too; its settings still belong in the user's data directory.
  if (!sources.executableDir.empty() && !IsSystemBinaryDir(sources.executableDir) &&
      IsWritableDirectory(sources.executableDir)) {
    return sources.executableDir;
  }
  // A relative $XDG_DATA_HOME is to be ignored, as the base directory rules say.
  Text dataHome = sources.xdgDataHome;
  if (dataHome.empty() || dataHome.front() != '/') {
    if (sources.home.empty() || sources.home.front() != '/') return Text();
    dataHome = fs::JoinPath(fs::JoinPath(sources.home, ".local"), "share");
  }
  return fs::JoinPath(dataHome, Gb("Tovrik·Pressmill"));
}

ProgramDir OpenProgramDir(const ProgramDirSources& sources) {
  const Text dir = ChooseProgramDir(sources);
  if (dir.empty()) {
    return {Text(),
            "no program directory: the executable's directory is not writable and "
            "neither XDG_DATA_HOME nor HOME names a directory (use --dir)"};
  }
  const std::string native = fs::NativePath(dir);
  // A folder made here holds the settings with their passwords: 0700.
  const bool made = MakeDirsWithMode(native, 0700);
  if (!made) return {Text(), "cannot create the program directory " + native};
  // A folder that was there already keeps its own mode and owner, so it may still refuse writes.
  if (!IsWritableDirectory(dir)) return {Text(), "cannot write in the program directory " + native};
  return {dir, std::string()};
}

ProgramDir OpenProcessProgramDir(const std::string& dirOption) {
  const Text dir = fs::FromNativePath(dirOption);
  // An empty result from non-empty bytes means the conversion failed; passed on, it would look
  // like no --dir and select a default folder.
  if (dir.empty() && !dirOption.empty()) return {Text(), "--dir is not a UTF-8 path"};
  return OpenProgramDir(ProcessProgramDirSources(dir));
}

}  // namespace pm
