// Fixtures of the kit's tests: a temporary folder, a started headless kit.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/headless.h"
#include "kit/kit.h"
#include "kit/tests/sjis_text.h"

inline std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
  }
  return text;
}

// Each test runs in a fresh temporary folder, where AppLog.txt lands.
class KitTestFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kit-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
  }

  std::string folder;
  std::filesystem::path previous;
};

// A headless kit started in a fresh temporary folder for each test.
class HeadlessKit : public KitTestFolder {
 protected:
  void SetUp() override {
    KitTestFolder::SetUp();
    UseHeadlessBackend(true);
    ASSERT_EQ(StartKit(), 0);
  }
  void TearDown() override {
    EndKit();
    KitTestFolder::TearDown();
  }
  static uint32_t Pixel(int x, int y) { return HeadlessBackBuffer()[y * KitScreenWidth + x]; }
};
