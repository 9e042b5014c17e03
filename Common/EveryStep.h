#pragma once

#include <functional>
#include <initializer_list>

namespace vigil {

// Runs every step, also after one has failed, so that a failing save does
// not cost the saves after it. Then throws the failure: a single one as it
// was thrown, several as one Error whose message has a line for each.
void RunEveryStep(std::initializer_list<std::function<void()>> steps);

}  // namespace vigil
