#pragma once
// Screen images and ANSI art made by other people live beside the checkout,
// not in it: a clone with nothing beside it skips the tests that need them,
// each with the same reason, so the test command can list them together.

#include <filesystem>

#include <gtest/gtest.h>

#define SKIP_WITHOUT_PEER_TESTDATA()                                                     \
  do {                                                                                   \
    if (!std::filesystem::is_directory(OSTRIVANE_PEER_TESTDATA))                         \
      GTEST_SKIP() << "no peer test data at " << OSTRIVANE_PEER_TESTDATA                 \
                   << " (the shared test data is not beside this checkout)";             \
  } while (false)
