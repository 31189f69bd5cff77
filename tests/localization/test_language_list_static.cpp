// SPDX-License-Identifier: GPL-3.0-or-later
// The offered language codes: order kept, case-insensitive look-up, list errors.
#include <gtest/gtest.h>

#include "framework/list_errors.h"
#include "localization/language_list_static.h"

namespace {

// Checks the code list through its look-up, its indexed access and the exceptions it throws. The
// look-up returns a flag and writes the position through a reference, so each row gives both
// results; the error tests compare exact message texts.
struct TFindCase {
  QStringList Codes;
  const char* Code;
  bool Found;
  int Index;  // expected index; -7 (the value going in) when not found
};

class LanguageListFind : public testing::TestWithParam<TFindCase> {};

TEST_P(LanguageListFind, FindsPositionOrLeavesIndexAlone) {
  const TLanguageListStatic list(GetParam().Codes);
  // A value no position can have, so a look-up that fails but still writes 0 or -1 is noticed.
  int index = -7;
  EXPECT_EQ(list.FindCode(QString::fromLatin1(GetParam().Code), index), GetParam().Found);
  EXPECT_EQ(index, GetParam().Index);
}

// Case is ignored whichever side has the capitals, but the whole code must match: "ru_RU" does not
// find "ru". An empty code in an empty list is simply not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageListFind,
    testing::Values(TFindCase{{"en", "ru"}, "RU", true, 1}, TFindCase{{"en", "ru"}, "en", true, 0},
                    TFindCase{{"en", "ru"}, "de", false, -7},
                    TFindCase{{"en", "ru"}, "ru_RU", false, -7},
                    TFindCase{{"ru", "de", "en"}, "en", true, 2}, TFindCase{{"RU"}, "ru", true, 0},
                    TFindCase{{}, "en", false, -7}, TFindCase{{}, "", false, -7}));

TEST(LanguageList, KeepsConstructorOrderAndCase) {
  const TLanguageListStatic list({"en", "de", "RU"});
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetCode(0), "en");
  EXPECT_EQ(list.GetCode(1), "de");
  EXPECT_EQ(list.GetCode(2), "RU");
}

TEST(LanguageList, EmptyList) {
  const TLanguageListStatic list({});
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(LanguageList, IndexOutOfBounds) {
  const TLanguageListStatic list({"en", "de", "ru"});
  const TLanguageListStatic empty({});
  struct TCase {
    const TLanguageListStatic& List;
    int Index;
    const char* Message;
  };
  for (const TCase& c : {TCase{list, 3, "List index out of bounds (3)"},
                         TCase{list, -1, "List index out of bounds (-1)"},
                         TCase{empty, 0, "List index out of bounds (0)"}}) {
    try {
      c.List.GetCode(c.Index);
      // Reached only when GetCode returns; otherwise the exception has already left the block.
      ADD_FAILURE() << "no error for " << c.Index;
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(LanguageList, RefusesDuplicates) {
  // The second list shows that duplicates are judged without case, "en" against "EN", even when
  // they are not neighbours. The constructor throws, so no list object comes into being.
  for (const QStringList& codes : {QStringList{"en", "en"}, QStringList{"en", "ru", "EN"}}) {
    try {
      TLanguageListStatic list(codes);
      ADD_FAILURE() << "duplicates accepted: " << codes.join(',').toStdString();
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
  }
}

}  // namespace
