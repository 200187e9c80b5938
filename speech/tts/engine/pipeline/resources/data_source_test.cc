/*
 * Runs DataSource::Create over files in a scratch directory, both from the file system and through
 * a host asset manager rooted at that directory. The tests check the class of the resource made,
 * the joined path and the log, which is compared as a whole, so one changed word or extra line
 * fails them. The asset manager is a process-wide static, so it is installed only through a scoped
 * object that clears it again.
 */
#include "speech/tts/engine/pipeline/resources/data_source.h"

#include <android/host_asset_manager.h>
#include <android/host_log_sink.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "file/path.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/pipeline/resources/android_asset_file_resource.h"
#include "speech/tts/engine/pipeline/resources/android_asset_memory_file_resource.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ScratchDir;

// Installs an asset manager as the Java entry points do, and clears it.
class ScopedAssetManager {
 public:
  // `root` plays the part of the package: paths handed to Create are then looked up below it, so
  // "voices/en/data.bin" is found in the directory "voices" of `root`.
  explicit ScopedAssetManager(const std::string& root)
      : manager_(android_host::NewAssetManager(root)) {
    DataSource::android_assets_manager_ = manager_;
  }
  ~ScopedAssetManager() {
    // Cleared before the manager is deleted, so that the static never points at a deleted one and
    // later cases are back in file system mode.
    DataSource::android_assets_manager_ = nullptr;
    android_host::DeleteAssetManager(manager_);
  }

 private:
  AAssetManager* manager_;
};

// Sets the path even when it is empty, so that has_path() holds and Create has to refuse "" by its
// second condition.
DataSourceParams Params(const std::string& path, DataSourceParams::Type type) {
  DataSourceParams params;
  params.set_path(path);
  params.set_type(type);
  return params;
}

TEST(DataSourceTest, ChoosesTheResourceByAssetManagerAndType) {
  ScratchDir dir;
  dir.Write("voices/en/data.bin", "payload");
  struct Case {
    const char* what;
    bool assets;
    DataSourceParams::Type type;
    // A reference because type_info cannot be copied; the objects typeid yields last until the
    // program ends.
    const std::type_info& made;
    // The type name expected in the "(as: ...)" part of the log line.
    const char* as;
  };
  const Case kCases[] = {
      {"file", false, DataSourceParams::FILE, typeid(SimpleFileResource),
       "FILE"},
      {"mapped file", false, DataSourceParams::MEMORY,
       typeid(MmapFileResource), "MEMORY"},
      {"asset", true, DataSourceParams::FILE,
       typeid(AndroidAssetFileResource), "FILE"},
      {"asset buffer", true, DataSourceParams::MEMORY,
       typeid(AndroidAssetMemoryFileResource), "MEMORY"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Declared before `resource` and therefore destroyed after it: an asset is closed while its
    // manager still exists.
    std::unique_ptr<ScopedAssetManager> assets;
    // With assets the search path names a directory inside the package.
    std::string search_path = dir.Path("voices");
    if (c.assets) {
      assets = std::make_unique<ScopedAssetManager>(dir.path());
      search_path = "voices";
    }
    ScopedLogCapture capture;
    std::unique_ptr<FileResource> resource(
        DataSource::Create(search_path, Params("en/data.bin", c.type)));
    ASSERT_NE(resource, nullptr) << capture.Text();
    // Dereferencing gives typeid the dynamic type, so the class must match exactly; a class
    // derived from the expected one would fail.
    EXPECT_EQ(typeid(*resource), c.made);
    EXPECT_EQ(resource->filename(), search_path + "/en/data.bin");
    // Checked before ReadToString, which rewinds by itself and would hide a wrong starting
    // position.
    EXPECT_EQ(resource->Tell(), 0);
    std::string content;
    EXPECT_EQ(resource->ReadToString(&content, -1), 7);
    EXPECT_EQ(content, "payload");
    // The single INFO line also shows that opening and reading "payload" logged nothing else.
    EXPECT_EQ(capture.Text(), "INFO: Opening data source \"" + search_path +
                                  "/en/data.bin\" (as: " + c.as + ") ...");
  }
}

// Four ways to split one path must end in the same file name. Comparing the name and not just the
// success matters: the system would also open a path with a doubled slash, as from "dir/" and
// "/data.bin".
TEST(DataSourceTest, JoinsThePathOnce) {
  ScratchDir dir;
  const std::string absolute = dir.Write("data.bin", "x");
  struct Case {
    std::string search_path, path;
  };
  // An empty search path leaves the path as written; a path beginning with
  // '/' does not restart at the root.
  const Case kCases[] = {{"", absolute},
                         {dir.path(), "data.bin"},
                         {dir.path() + "/", "/data.bin"},
                         {dir.path(), "/data.bin"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.search_path + " + " + c.path);
    ScopedLogCapture capture;
    std::unique_ptr<FileResource> resource(DataSource::Create(
        c.search_path, Params(c.path, DataSourceParams::FILE)));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->filename(), absolute);
  }
}

TEST(DataSourceTest, FailuresSayWhy) {
  ScratchDir dir;
  struct Case {
    const char* what;
    DataSourceParams params;
    std::string log;
  };
  // Has a type but no path. Create returns before it makes a resource, so the expected log has no
  // INFO line.
  DataSourceParams no_path;
  no_path.set_type(DataSourceParams::MEMORY);
  const std::string missing = dir.Path("missing.bin");
  // Written only so that "voice" exists as a directory.
  dir.Write("voice/inside.bin", "x");
  const std::string directory = dir.Path("voice");
  // Climbing above the root stays at the root, so surplus ".." parts do no harm and the scratch
  // directory's exact depth need not be known.
  const std::string device = "../../../../../../../../../../dev/zero";
  // Joined by the same function that Create uses, so that the expected lines spell the path as
  // Create logs it.
  const std::string device_path = file::JoinPath(dir.path(), device);
  const Case kCases[] = {
      {"no path", no_path, "ERROR: No path specified for data resource!"},
      {"empty path", Params("", DataSourceParams::FILE),
       "ERROR: No path specified for data resource!"},
      {"missing file", Params("missing.bin", DataSourceParams::FILE),
       "INFO: Opening data source \"" + missing + "\" (as: FILE) ...\n"
       "ERROR: Failed to fopen path \"" + missing + "\"!\n"
       "ERROR: Failed to open data resource from \"" + missing + "\""},
      {"missing mapped file", Params("missing.bin", DataSourceParams::MEMORY),
       "INFO: Opening data source \"" + missing + "\" (as: MEMORY) ...\n"
       "ERROR: Can't find file \"" + missing + "\"\n"
       "ERROR: Failed to open data resource from \"" + missing + "\""},
      {"a directory", Params("voice", DataSourceParams::FILE),
       "INFO: Opening data source \"" + directory + "\" (as: FILE) ...\n"
       "ERROR: Data source \"" + directory + "\" is a directory\n"
       "ERROR: Failed to open data resource from \"" + directory + "\""},
      {"a directory mapped", Params("voice", DataSourceParams::MEMORY),
       "INFO: Opening data source \"" + directory + "\" (as: MEMORY) ...\n"
       "ERROR: Data source \"" + directory + "\" is a directory\n"
       "ERROR: Failed to open data resource from \"" + directory + "\""},
      // A path that climbs out of the search path to a character device.
      {"a device", Params(device, DataSourceParams::FILE),
       "INFO: Opening data source \"" + device_path + "\" (as: FILE) ...\n"
       "ERROR: Data source \"" + device_path + "\" is not a regular file\n"
       "ERROR: Failed to open data resource from \"" + device_path + "\""},
      {"a device mapped", Params(device, DataSourceParams::MEMORY),
       "INFO: Opening data source \"" + device_path + "\" (as: MEMORY) ...\n"
       "ERROR: Data source \"" + device_path + "\" is not a regular file\n"
       "ERROR: Failed to open data resource from \"" + device_path + "\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so that the text compared holds the lines of that case alone.
    ScopedLogCapture capture;
    EXPECT_EQ(DataSource::Create(dir.path(), c.params), nullptr);
    EXPECT_EQ(capture.Text(), c.log);
  }

  // Installed only after the loop, since the cases above need file system mode. With a manager
  // set, Create skips its directory and regular file checks, and the reason logged is that of the
  // asset resource.
  ScopedAssetManager assets(dir.path());
  ScopedLogCapture capture;
  EXPECT_EQ(DataSource::Create("voices",
                               Params("missing.bin", DataSourceParams::FILE)),
            nullptr);
  EXPECT_EQ(capture.Text(),
            "INFO: Opening data source \"voices/missing.bin\" (as: FILE) ...\n"
            "ERROR: Failed to obtain asset \"voices/missing.bin\"!\n"
            "ERROR: Failed to open data resource from \"voices/missing.bin\"");
}

}  // namespace
}  // namespace tts
}  // namespace speech
