/*
 * Hands out the build's VIGIL_VERSION, which the build-info metric reports.
 */
#include "Metrics/MetricsVersion.h"

namespace vigil {

const char* ProgramVersion() { return VIGIL_VERSION; }

}  // namespace vigil
