#pragma once
// What a fuzz target does when the code under test breaks a promise: say
// which one and abort, so libFuzzer keeps the input and the replay test fails.

#include <cstdio>
#include <cstdlib>

namespace ostrivane::fuzz {

[[noreturn]] inline void FailFuzzCheck(const char* file, int line, const char* condition) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
  std::abort();
}

}  // namespace ostrivane::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::ostrivane::fuzz::FailFuzzCheck(__FILE__, __LINE__, #condition))
