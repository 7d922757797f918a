// A temporary folder mapped as drive C: and made the current directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "files/files.h"

class DriveFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/archive_test_XXXXXX";
    root_ = mkdtemp(pattern);
    before_ = std::filesystem::current_path();
    ResetDriveTable();
    MapDrive('C', root_.c_str());
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(before_);
    ResetDriveTable();
    std::filesystem::remove_all(root_);
  }
  // Host path of a path relative to the drive's root, with its folders made.
  std::string Host(const std::string& relative) {
    const std::filesystem::path p = root_ / relative;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }
  std::filesystem::path root_, before_;
};
