// The suites' main: each runs as a host whose settings turn the png folder off, so that
// listings hold the container's own entries; the suites of the png folder turn it on.
#include <gtest/gtest.h>

#include "reading/settings.h"

int main(int argc, char** argv) {
  zeb::Settings settings;
  settings.PngFolder = false;
  zeb::UseSettings(settings);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
