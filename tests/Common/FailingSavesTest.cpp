/*
 * Drives FailingSaves through sequences of saves, where each save's callback throws IoError or
 * returns, and checks which failures reach the caller. A file's first failure must be thrown, and
 * its later failures are swallowed until a save of that file succeeds. Each file name keeps its
 * own state.
 */
#include "Common/FailingSaves.h"

#include "Common/Errors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vigil {
namespace {

// One save: its file, whether it fails, and whether its failure is thrown.
struct SaveStep {
    // file is the key that the failing state is kept under; thrown is what the caller must see,
    // not what the callback does.
    const char* file;
    bool fails;
    bool thrown;
};

struct SavesCase {
    const char* name;
    std::vector<SaveStep> steps;
};

// Lets gtest print a case by its name instead of dumping the vector of steps.
void PrintTo(const SavesCase& saves, std::ostream* out)
{
    *out << saves.name;
}

class SaveSequence : public testing::TestWithParam<SavesCase> {};

TEST_P(SaveSequence, ThrowsAFileFailureOnceUntilItsSaveSucceeds)
{
    FailingSaves saves;
    int index = 0;
    for (const SaveStep& step : GetParam().steps) {
        bool thrown = false;
        try {
            saves.Save(step.file, [&] {
                // This is the only error the callback throws, so the catch below can check that it
                // reaches the caller unchanged.
                if (step.fails) throw IoError(IoError::AccessDenied);
            });
        } catch (const IoError& e) {
            thrown = true;
            EXPECT_EQ(e.code(), IoError::AccessDenied) << "the save's own error";
        }
        EXPECT_EQ(thrown, step.thrown) << "save " << index << " of " << step.file;
        ++index;
    }
}

// Names for the step fields, so each step below reads as file, outcome and visibility.
constexpr bool Fails = true, Works = false, Thrown = true, Quiet = false;
// In EachFileOnItsOwn the success of Vigil.lst rearms only Vigil.lst, so its next failure is
// thrown. Vigil.his has had no success since its first failure, so it stays quiet.
INSTANTIATE_TEST_SUITE_P(Saves, SaveSequence, testing::Values(
    SavesCase{"KeepsFailing", {{"Vigil.his", Fails, Thrown}, {"Vigil.his", Fails, Quiet}, {"Vigil.his", Fails, Quiet}}},
    SavesCase{"FailsAgainAfterASuccess",
              {{"Vigil.his", Fails, Thrown}, {"Vigil.his", Fails, Quiet}, {"Vigil.his", Works, Quiet},
               {"Vigil.his", Fails, Thrown}, {"Vigil.his", Fails, Quiet}}},
    SavesCase{"EachFileOnItsOwn",
              {{"Vigil.his", Fails, Thrown}, {"Vigil.lst", Fails, Thrown}, {"Vigil.lst", Works, Quiet},
               {"Vigil.his", Fails, Quiet}, {"Vigil.lst", Fails, Thrown}, {"Vigil.his", Fails, Quiet}}},
    SavesCase{"SuccessesThrowNothing", {{"Vigil.his", Works, Quiet}, {"Vigil.his", Works, Quiet}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vigil
