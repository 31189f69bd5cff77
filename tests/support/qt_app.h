/*
 * Registers a GoogleTest environment during static initialization that holds the application from
 * before the first test until after the last.
 */
#pragma once
// One QApplication for the whole test program.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

class TQtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "vantoview-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment);
