// What the two asset resources do beyond the shared table of cases.
#include "speech/tts/engine/pipeline/resources/android_asset_file_resource.h"

#include <android/host_asset_manager.h>
#include <android/host_log_sink.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/android_asset_memory_file_resource.h"
#include "file/testing/scratch_dir.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ScratchDir;

// Serves a scratch directory as the application's package: a file written to the directory is an
// asset that can be opened by its name.
class AndroidAssetFileResourceTest : public ::testing::Test {
 protected:
  AndroidAssetFileResourceTest()
      : manager_(android_host::NewAssetManager(dir_.path())) {
    dir_.Write("ten.bin", "0123456789");
    dir_.Write("empty.bin", "");
  }
  ~AndroidAssetFileResourceTest() override {
    // Runs before the members are destroyed, so the directory still exists when the manager goes.
    // The resources are locals of the test bodies and have closed their assets by then.
    android_host::DeleteAssetManager(manager_);
  }

  // Must stay declared before `manager_`, whose initializer uses its path.
  ScratchDir dir_;
  AAssetManager* manager_;
};

TEST_F(AndroidAssetFileResourceTest, OnlyReadingIsAllowed) {
  AndroidAssetFileResource stream(manager_);
  AndroidAssetMemoryFileResource memory(manager_);
  for (FileResource* resource :
       std::initializer_list<FileResource*>{&stream, &memory}) {
    // A new capture for each resource, so each must log the message exactly once.
    ScopedLogCapture capture;
    EXPECT_FALSE(resource->Get("ten.bin", FileResource::WRITE,
                               FileResource::DEFAULT_HINT));
    EXPECT_EQ(capture.Text(),
              "ERROR: Android resources can only be opened for reading");
    // The name is recorded even though the open was refused.
    EXPECT_EQ(resource->filename(), "ten.bin");
    EXPECT_EQ(resource->length(), 0);
    EXPECT_TRUE(resource->eof());
  }
}

TEST_F(AndroidAssetFileResourceTest, StreamReadConsumesATrailingPartialItem) {
  AndroidAssetFileResource asset(manager_);
  ASSERT_TRUE(
      asset.Get("ten.bin", FileResource::READ, FileResource::DEFAULT_HINT));
  EXPECT_EQ(asset.un_get_char('x'), -1);  // the asset refuses the seek
  EXPECT_EQ(asset.Tell(), 0);
  char data[12];
  // 12 bytes are asked for and 10 exist: two whole items are counted, and the last 2 bytes are
  // consumed too, which is why Tell gives 10 and not 8.
  EXPECT_EQ(asset.read(data, 4, 3), 2);
  EXPECT_EQ(asset.Tell(), 10);
  EXPECT_TRUE(asset.eof());
  // The step back moves from 10 to 9. The 'x' is echoed but not kept, so the next read gives the
  // asset's own '9'.
  EXPECT_EQ(asset.un_get_char('x'), 'x');
  EXPECT_EQ(asset.get_char(), '9');  // read again from the asset
}

TEST_F(AndroidAssetFileResourceTest, ClonesAndTheirFailures) {
  AndroidAssetFileResource asset(manager_);
  ASSERT_TRUE(
      asset.Get("ten.bin", FileResource::READ, FileResource::DEFAULT_HINT));
  // A position other than 0 shows that the clone starts afresh and does not take over the
  // original's position.
  ASSERT_TRUE(asset.Seek(FileResource::FROM_START, 5));
  std::unique_ptr<FileResource> clone(asset.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Tell(), 0);
  EXPECT_EQ(asset.Tell(), 5);

  // The asset is gone from the package (here: from its directory).
  ASSERT_EQ(unlink(dir_.Path("ten.bin").c_str()), 0);
  ScopedLogCapture capture;
  // Clone opens the asset by name again, so it fails once the file is gone, with Get's message
  // first and its own second.
  EXPECT_EQ(asset.Clone(), nullptr);
  EXPECT_EQ(capture.Text(),
            "ERROR: Failed to obtain asset \"ten.bin\"!\n"
            "ERROR: Failed to clone AndroidAssetFileResource \"ten.bin\"!");
  EXPECT_EQ(asset.get_char(), '5');  // the open asset is still readable
}

TEST_F(AndroidAssetFileResourceTest, MemoryAssetMessagesAndNames) {
  ScopedLogCapture capture;
  AndroidAssetMemoryFileResource missing(manager_);
  EXPECT_FALSE(missing.Get("missing.bin", FileResource::READ,
                           FileResource::DEFAULT_HINT));
  AndroidAssetMemoryFileResource empty(manager_);
  EXPECT_FALSE(
      empty.Get("empty.bin", FileResource::READ, FileResource::DEFAULT_HINT));
  // An empty asset is an error for the memory resource, unlike a missing one only in its message.
  EXPECT_EQ(capture.Text(),
            "ERROR: Failed to obtain asset \"missing.bin\"\n"
            "ERROR: Asset \"empty.bin\": Invalid length of asset");

  auto asset = std::make_unique<AndroidAssetMemoryFileResource>(manager_);
  ASSERT_TRUE(
      asset->Get("ten.bin", FileResource::READ, FileResource::DEFAULT_HINT));
  EXPECT_EQ(asset->filename(), "ten.bin");
  std::unique_ptr<FileResource> clone(asset->Clone());
  EXPECT_EQ(clone->filename(), "ten.bin");
  // The same address shows that the clone shares the bytes and has not copied them.
  EXPECT_EQ(clone->BufferPtr(), asset->BufferPtr());
  // Destroying the clone first checks that it does not release the buffer it shares.
  clone.reset();
  EXPECT_EQ(std::string(asset->BufferPtr(), 10), "0123456789");
}

}  // namespace
}  // namespace tts
}  // namespace speech
