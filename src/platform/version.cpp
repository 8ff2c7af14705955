/*
 * Returns the version text that the PRESSMILL_VERSION macro fixes at compile time.
 */
#include "platform/version.h"

namespace pm {

const char* ProgramVersion() { return PRESSMILL_VERSION; }

}  // namespace pm
