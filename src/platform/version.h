#pragma once
// The program's version, as the build names it (project() in CMakeLists.txt,
// the one place it is written).
namespace pm {

const char* ProgramVersion();  // "1.1.2.0"

}  // namespace pm
