// The game's own art packed into SYSTEM.DXA, with the plain folder gone, loads
// through the kit exactly as it did from the folder, in one load batch each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive_files.h"
#include "files/tests/dxa_writer.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/kit.h"

namespace {

namespace fs = std::filesystem;

// Gives the whole back buffer, so two loads are compared by what they draw and not by their
// handles.
std::vector<uint32_t> Rendered(int image) {
  SetDrawTarget(KitBackBuffer);
  ClearDrawTarget();
  DrawImage(0, 0, image, 0);
  return HeadlessBackBuffer();
}

// Every bitmap below folder, as the game names it ("system\card\dry.bmp").
std::vector<std::string> WindowsNamesBelow(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::string name = "system\\" + fs::relative(e.path(), folder).string();
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(name);
  }
  // Directory order is unspecified; sorting gives a stable list, which both loading passes then
  // share.
  std::sort(names.begin(), names.end());
  return names;
}

// Loads and draws inside a single batch. A failed load adds an empty entry, which keeps the
// results in step with the names.
std::vector<std::vector<uint32_t>> LoadedInOneBatch(const std::vector<std::string>& names) {
  std::vector<std::vector<uint32_t>> rendered;
  BeginLoadBatch();
  for (const std::string& name : names) {
    const int image = LoadImageFile(name.c_str(), 1);
    EXPECT_NE(image, -1) << name;
    rendered.push_back(image == -1 ? std::vector<uint32_t>{} : Rendered(image));
  }
  EndLoadBatch();
  return rendered;
}

TEST(KitArchiveImages, GameArtLoadsFromSystemDxaAsFromTheFolder) {
  const fs::path art = fs::path(VELTRANE_RUN_DIR) / "system";
  ASSERT_TRUE(fs::is_directory(art)) << "the art target draws " << art;
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/kit_archive_images_XXXXXX";
  const fs::path root = mkdtemp(pattern);
  const fs::path before = fs::current_path();
  fs::create_directories(root / "GAME");
  fs::copy(art, root / "GAME" / "system", fs::copy_options::recursive);
  const std::vector<std::string> names = WindowsNamesBelow(root / "GAME" / "system");
  // An exact count, so that an empty or half-filled folder cannot pass by comparing nothing with
  // nothing.
  ASSERT_EQ(names.size(), 49u);
  ResetDriveTable();
  MapDrive('C', root.c_str());
  fs::current_path(root / "GAME");

  UseHeadlessBackend(true);
  ASSERT_EQ(StartKit(), 0);
  // The reference pictures must be taken while the plain folder still exists.
  const auto fromFolder = LoadedInOneBatch(names);

  // The archive is packed from the folder before the folder is removed; after that the pixels can
  // come only from the archive.
  ASSERT_TRUE(WriteDxa((root / "GAME" / "SYSTEM.DXA").string(),
                       CollectFolder((root / "GAME" / "system").string())));
  fs::remove_all(root / "GAME" / "system");
  InitArchiveAccess();
  BindKitFileFunctions(ArchiveFileFunctions());
  // Compared as one truth value, since a failed EXPECT_EQ would try to print the pixel lists.
  EXPECT_TRUE(LoadedInOneBatch(names) == fromFolder);
  const ArchiveAccessCounts counts = CurrentArchiveAccessCounts();
  EXPECT_EQ(counts.openFiles, 0);  // the kit closed every handle
  EXPECT_EQ(counts.openArchives, 1);
  // One load of the archive has to serve all 49 names.
  EXPECT_EQ(counts.archiveLoads, 1);

  // The kit ends first, while the file functions it is bound to still work.
  EndKit();
  EndArchiveAccess();
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, 0);
  fs::current_path(before);
  ResetDriveTable();
  fs::remove_all(root);
}

}  // namespace
