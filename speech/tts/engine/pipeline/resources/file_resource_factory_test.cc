/*
 * Runs one scenario over both factories: two created resources must be distinct, start out closed
 * and keep separate positions after opening the same file. It also checks that a missing file
 * fails to open and which factory's resources accept writing.
 */
#include "speech/tts/engine/pipeline/resources/file_resource_factory.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"

namespace speech {
namespace sonel {
namespace {

using tts::FileResource;

TEST(FileResourceFactoryTest, EachCreateIsANewUnopenedResource) {
  file::ScratchDir dir;
  const std::string path = dir.Write("data", "line one\nline two\n");
  struct Case {
    const char* what;
    std::unique_ptr<FileResourceFactoryBase> factory;
    bool memory_mapped;
    // Whether Get with WRITE succeeds on a resource from this factory; the mapped kind is read
    // only.
    bool writable;
  };
  Case cases[] = {
      {"plain", std::unique_ptr<FileResourceFactoryBase>(new PlainFileResourceFactory), false,
       true},
      {"mapped", std::unique_ptr<FileResourceFactoryBase>(new MmapFileResourceFactory), true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<FileResource> first(c.factory->Create());
    std::unique_ptr<FileResource> second(c.factory->Create());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first.get(), second.get());
    EXPECT_EQ(first->filename(), "");
    EXPECT_EQ(first->length(), 0);

    ASSERT_TRUE(first->Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
    EXPECT_EQ(first->is_memory_mapped(), c.memory_mapped);
    EXPECT_EQ(first->filename(), path);
    char line[32];
    ASSERT_NE(first->gets(line, sizeof(line)), nullptr);
    EXPECT_STREQ(line, "line one\n");
    // The second resource is independent of the first.
    ASSERT_TRUE(second->Get(path, FileResource::READ, FileResource::DEFAULT_HINT));
    EXPECT_EQ(second->Tell(), 0);

    std::unique_ptr<FileResource> missing(c.factory->Create());
    android_host::ScopedLogCapture log;
    EXPECT_FALSE(missing->Get(dir.Path("absent"), FileResource::READ, FileResource::DEFAULT_HINT));
    std::unique_ptr<FileResource> output(c.factory->Create());
    // The case name is part of the file name, so each factory tries an output file of its own.
    EXPECT_EQ(output->Get(dir.Path(std::string("out_") + c.what), FileResource::WRITE,
                          FileResource::DEFAULT_HINT),
              c.writable);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
