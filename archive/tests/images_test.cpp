// The game's own art packed into SYSTEM.DXA, with the plain folder gone, loads
// through the kit exactly as it did from the folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "archive/archive_files.h"
#include "archive/tests/dxa_writer.h"
#include "game/images.h"
#include "kit/files.h"
#include "kit/headless.h"
#include "kit/kit.h"

namespace {

namespace fs = std::filesystem;

// Draws one image at the top left of a freshly cleared back buffer and returns the pixels, so
// nothing left from the image before can enter the comparison.
std::vector<uint32_t> Rendered(int image) {
  SetDrawTarget(KitBackBuffer);
  ClearDrawTarget();
  DrawImage(0, 0, image, 0);
  return HeadlessBackBuffer();
}

TEST(ArchiveImages, GameArtLoadsFromSystemDxa) {
  const fs::path art = fs::path(VELTRANE_RUN_DIR) / "system";
  ASSERT_TRUE(fs::is_directory(art)) << "the art target draws " << art;
  // mkdtemp overwrites the X's with the name it picks, so this must be a writable array.
  char pattern[] = "/tmp/archive_images_XXXXXX";
  const fs::path root = mkdtemp(pattern);
  const fs::path before = fs::current_path();
  fs::create_directories(root / "GAME");
  fs::copy(art, root / "GAME" / "system", fs::copy_options::recursive);
  ResetDriveTable();
  MapDrive('C', root.c_str());
  fs::current_path(root / "GAME");

  UseHeadlessBackend(true);
  ASSERT_EQ(StartKit(), 0);
  // The pixels of each image as read from the plain folder, by image index: the reference for the
  // second pass.
  std::vector<std::vector<uint32_t>> fromFolder;
  for (int i = 0; i < GameImageCount; ++i) {
    const int image = LoadImageFile(GameImagePath(i), 1);
    ASSERT_NE(image, -1) << GameImagePath(i);
    fromFolder.push_back(Rendered(image));
  }

  ASSERT_TRUE(WriteDxa((root / "GAME" / "SYSTEM.DXA").string(),
                       CollectFolder((root / "GAME" / "system").string())));
  // The folder may go only after CollectFolder has read it; with it gone, the second pass can't
  // quietly fall back to the loose files.
  fs::remove_all(root / "GAME" / "system");
  InitArchiveAccess();
  BindKitFileFunctions(ArchiveFileFunctions());
  for (int i = 0; i < GameImageCount; ++i) {
    const int image = LoadImageFile(GameImagePath(i), 1);
    ASSERT_NE(image, -1) << GameImagePath(i);
    EXPECT_TRUE(Rendered(image) == fromFolder[i]) << GameImagePath(i);
  }
  const ArchiveAccessCounts counts = CurrentArchiveAccessCounts();
  EXPECT_EQ(counts.openFiles, 0);  // the kit closed every handle
  // However many images were loaded, the archive was read in once and stays open until
  // EndArchiveAccess.
  EXPECT_EQ(counts.openArchives, 1);
  EXPECT_EQ(counts.archiveLoads, 1);

  EndKit();
  EndArchiveAccess();
  EXPECT_EQ(CurrentArchiveAccessCounts().openArchives, 0);
  // Leave the temporary tree before deleting it, so the process isn't left in a folder that no
  // longer exists.
  fs::current_path(before);
  ResetDriveTable();
  fs::remove_all(root);
}

}  // namespace
