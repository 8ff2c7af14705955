#pragma once
// A command line that asks for a mode without a window is carried out by the
// headless executable beside this one, which links no window code. The
// process becomes it (same pid, same arguments) before anything of Qt is up,
// so a service manager's or a test's signals still reach the run.
#include <string>

namespace pm {

// The headless executable of this installation: beside the running one.
std::string HeadlessExecutablePath();

// Replaces the process with the headless executable, passing `argv` as it
// is. Returns only when that failed, with the reason (UTF-8, for the operator).
std::string HandOverToHeadless(char** argv);

}  // namespace pm
