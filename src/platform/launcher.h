#pragma once
// Starting another program. The user-facing ways of opening a folder or an
// address go through the toolkit facade (Ui().Ask()); this is the raw start.
#include "platform/text.h"

namespace pm {

// Starts `program` detached with `arguments`, each handed over as it is (no
// shell, so no argument is ever interpreted). `workingDir` empty: the current
// folder. False when the program could not be started.
bool StartProgram(const Text& program, const TextList& arguments, const Text& workingDir = Text());

}  // namespace pm
