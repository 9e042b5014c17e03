/*
 * Feeds one QueryThread a blocking look and then more looks and tasks, and checks that while a
 * look runs each newer look replaces the one still waiting, while every task runs in the order it
 * was given.
 */
#include "Results/QueryThread.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace vigil {
namespace {

TEST(QueryThreadTest, ANewerLookReplacesOneNotBegunAndEveryTaskRuns)
{
    std::promise<void> release;
    std::promise<void> busy;
    std::promise<void> done;
    std::vector<std::string> ran;  // written by the thread only, read after done
    {
        QueryThread thread;
        thread.Look([&] {
            busy.set_value();
            release.get_future().wait();
            ran.push_back("first look");
        });
        // Waiting here makes sure the first look has begun, so a newer look cannot replace it.
        busy.get_future().wait();
        thread.Look([&] { ran.push_back("an older look"); });
        thread.Task([&] { ran.push_back("export 1"); });
        thread.Look([&] { ran.push_back("a second look replaced"); });
        thread.Task([&] { ran.push_back("export 2"); });
        // This look replaces the second one, so of all the looks only the first and this one run.
        thread.Look([&] { done.set_value(); });
        release.set_value();
        done.get_future().wait();
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"first look", "export 1", "export 2"}));
}

}  // namespace
}  // namespace vigil
