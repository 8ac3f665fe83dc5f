// The fatal path when several threads fail at once.
#include "core/fatal.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

namespace {

// Both workers fail together (as two allocation failures under a memory
// limit): exactly one message, status 1, whichever thread came first.
[[noreturn]] void fail_in_two_threads() {
  std::barrier start(2);
  auto fail = [&](const char* name) {
    start.arrive_and_wait();
    allocation_error(name, "CreateKeyList()");
  };
  std::thread forward(fail, "first");
  std::thread reverse(fail, "listcompress");
  forward.join();
  reverse.join();
  std::abort();  // unreachable: the first failure ends the process
}

TEST(FatalPath, TwoThreadsFailingAtOncePrintOneMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int round = 0; round < 30; round++)
    EXPECT_EXIT(fail_in_two_threads(), ::testing::ExitedWithCode(1),
                "^\\* Allocation Error :\"(first|listcompress)\", function \"CreateKeyList\\(\\)\"\n$")
        << "round " << round;
}

}  // namespace
