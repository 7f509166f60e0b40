/*
 * Encodes a Synorama's start-up settings into a string with EncodeRearmOptions and reads them back
 * with ApplyRearmOptions. Every field set on from must reach to, and encoding to again must give
 * the very same string. A string cut short must make Apply fail without touching its target.
 */
#include "synorama/rearm_options.h"

#include <gtest/gtest.h>

namespace {

// A later start's options arm the relay's program as that start was set up.
TEST(RearmOptions, RoundTripAndTooShortChangesNothing) {
  Synorama from;
  from.noColor = true;
  from.config.titleColors = {14, 1};
  // Colours outside any usual range, -1 and 300, must come back exactly as given.
  from.config.windowColors = {-1, 300};
  from.config.monoColors = {7, 0};
  from.config.hotKey = 0x0458;
  from.config.hotKeyText.fill('x');
  from.hotKeyText = "Control - F12";
  from.dataDirectory = "/data/with\\0odd bytes/";
  std::string options = EncodeRearmOptions(from);
  Synorama to;
  ASSERT_TRUE(ApplyRearmOptions(options, to));
  EXPECT_TRUE(to.noColor);
  EXPECT_EQ(to.config.titleColors.foreground, 14);
  EXPECT_EQ(to.config.windowColors.foreground, -1);
  EXPECT_EQ(to.config.windowColors.background, 300);
  EXPECT_EQ(to.config.hotKey, 0x0458);
  EXPECT_EQ(to.config.hotKeyText, from.config.hotKeyText);
  EXPECT_EQ(to.hotKeyText, from.hotKeyText);
  EXPECT_EQ(to.dataDirectory, from.dataDirectory);
  EXPECT_EQ(EncodeRearmOptions(to), options);

  Synorama untouched;
  untouched.hotKeyText = "kept";
  // The cut removes the data directory, the hot key text and two more bytes from the end.
  EXPECT_FALSE(ApplyRearmOptions(options.substr(0, options.size() - from.dataDirectory.size() -
                                                from.hotKeyText.size() - 2),
                                 untouched));
  EXPECT_EQ(untouched.hotKeyText, "kept");
}

}  // namespace
