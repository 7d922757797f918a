// A headless kit started in a fresh temporary folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"

class HeadlessKit : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kit-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    UseHeadlessBackend(true);
    ASSERT_EQ(StartKit(), 0);
  }
  void TearDown() override {
    EndKit();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }
  static uint32_t Pixel(int x, int y) { return HeadlessBackBuffer()[y * KitScreenWidth + x]; }

  std::string folder;
  std::filesystem::path previous;
};
