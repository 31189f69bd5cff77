// SPDX-License-Identifier: GPL-3.0-or-later
// The main() of every test program that needs Qt: one application object, of the kind the
// program links (VV_TEST_APP: QCoreApplication, QGuiApplication or QApplication), for all its
// tests.
#include <gtest/gtest.h>

#include VV_TEST_APP_HEADER

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  VV_TEST_APP app(argc, argv);
  return RUN_ALL_TESTS();
}
