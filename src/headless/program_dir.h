#pragma once
// The program directory: where the settings, logs, time points and the last
// failed login are kept. Chosen once at start-up and handed down from there.
//
// In order: the directory named by `--dir`; the executable's own directory
// when the program may write there and it is not a system folder (a
// portable copy); otherwise, for a copy
// installed under a system prefix, "Tovrik·Pressmill" in the user's data
// directory ($XDG_DATA_HOME when that is an absolute path, else
// $HOME/.local/share).
#include <string>

#include "platform/text.h"

namespace pm {

// What the choice depends on, so tests can pass their own.
struct ProgramDirSources {
  Text executableDir;  // directory of the running executable
  Text dirOption;      // `--dir`, empty when not given
  Text xdgDataHome;    // $XDG_DATA_HOME, empty when unset
  Text home;           // $HOME, empty when unset
};

// The folder of the running executable (/proc/self/exe, links resolved), as
// the system names it; empty when it cannot be read. Both executables of the
// program lie there.
std::string RunningExecutableNativeDir();

// The same folder as text; empty also when its name is not UTF-8.
Text RunningExecutableDir();

// The sources of this process: the executable's directory and the environment.
ProgramDirSources ProcessProgramDirSources(const Text& dirOption);

// The directory the sources name (absolute; a relative `--dir` is taken from
// the current directory). Looks at the disk only to test whether the
// executable's directory is writable. Empty when no directory can be named
// (installed copy and neither variable usable).
Text ChooseProgramDir(const ProgramDirSources& sources);

// True for the folders of installed programs (under /usr, /bin, /sbin): an
// executable there never keeps its files beside itself, even when it could.
bool IsSystemBinaryDir(const Text& dir);

// True when `dir` is a directory the program may create files in.
bool IsWritableDirectory(const Text& dir);

struct ProgramDir {
  Text path;          // empty on failure
  std::string error;  // why no directory could be used (UTF-8, for the operator)
};

// Chooses the directory and creates it when missing, as mkdir -p would but
// with mode 0700 for every folder it makes (it holds the site passwords). Fails when it cannot be created or written.
ProgramDir OpenProgramDir(const ProgramDirSources& sources);

// OpenProgramDir for this process, with `--dir` as the command line gave it
// (native bytes, empty when not given; a name that is not UTF-8 fails).
ProgramDir OpenProcessProgramDir(const std::string& dirOption);

}  // namespace pm
