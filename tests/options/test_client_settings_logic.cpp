// SPDX-License-Identifier: GPL-3.0-or-later
// The client's own settings without widgets: what leaving the list bound box stores.
#include <gtest/gtest.h>

#include "config/config.h"
#include "options/client_settings_logic.h"

namespace {

// Text is what the user leaves in the box; Bound is expected both as the return value and in
// conf.ReqBufLen, so the two cannot drift apart.
struct TBoundCase {
  const char* Text;
  int Bound;
};

class BoundText : public ::testing::TestWithParam<TBoundCase> {};

TEST_P(BoundText, TextGivesTheBound) {
  TGUIConf conf;
  TClientSettingsLogic logic(conf);
  EXPECT_EQ(logic.LeaveReqBufLen(QString::fromLatin1(GetParam().Text)), GetParam().Bound);
  EXPECT_EQ(conf.ReqBufLen, GetParam().Bound);
}

// Text with no usable number and numbers below 100 both give 100. Blanks around the digits are
// ignored, and "$1F4" is read as hexadecimal: 256 + 240 + 4 = 500.
INSTANTIATE_TEST_SUITE_P(Texts, BoundText,
                         ::testing::Values(TBoundCase{"abc", 100}, TBoundCase{"50", 100},
                                           TBoundCase{" 250 ", 250}, TBoundCase{"", 100},
                                           TBoundCase{"-5", 100}, TBoundCase{"99999999999", 100},
                                           TBoundCase{"$1F4", 500}, TBoundCase{"100", 100},
                                           TBoundCase{"20000", 20000}));

}  // namespace
