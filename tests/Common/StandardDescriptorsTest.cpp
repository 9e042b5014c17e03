#include "Common/StandardDescriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigil {
namespace {

// Whether fd is open on /dev/null.
bool OnDevNull(int fd)
{
    struct stat open{}, null{};
    return ::fstat(fd, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
           open.st_rdev == null.st_rdev;
}

// In a child process, so that the test's own descriptors stay as they are:
// with 0 and 2 closed, the first file opened afterwards would be taken for
// input; after the call it gets a descriptor above 2.
TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndOpenOnesAreLeft)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(STDIN_FILENO);
        ::close(STDERR_FILENO);
        const bool outputWasNull = OnDevNull(STDOUT_FILENO);
        OpenClosedStandardDescriptors();
        const int next = ::open("/", O_RDONLY);
        const bool fine = OnDevNull(STDIN_FILENO) && OnDevNull(STDERR_FILENO) &&
                          OnDevNull(STDOUT_FILENO) == outputWasNull && next > STDERR_FILENO;
        ::_exit(fine ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace vigil
