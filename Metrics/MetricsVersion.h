#pragma once

namespace vigil {

// The version that vigil_build_info names.
const char* ProgramVersion();

}  // namespace vigil
