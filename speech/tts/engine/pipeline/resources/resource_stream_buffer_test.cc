#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

#include <android/host_log_sink.h>

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ReadFile;
using file::ScratchDir;

// A plain file that records the byte count each read returned.
class CountingFile : public SimpleFileResource {
 public:
  int64_t read(void* data, int64_t size, int64_t count) override {
    const int64_t n = SimpleFileResource::read(data, size, count);
    reads.push_back(n * size);
    return n;
  }
  std::vector<int64_t> reads;
};

TEST(ResourceStreamBufferTest, ReadsInBlocksOf512) {
  ScratchDir dir;
  const std::string content(1000, 'k');
  dir.Write("k.bin", content);
  CountingFile file;
  ASSERT_TRUE(file.Get(dir.Path("k.bin"), FileResource::READ,
                       FileResource::DEFAULT_HINT));
  ResourceStreamBuffer buffer(&file);
  std::istream in(&buffer);
  std::string all((std::istreambuf_iterator<char>(in)),
                  std::istreambuf_iterator<char>());
  EXPECT_EQ(all, content);
  EXPECT_EQ(file.reads, (std::vector<int64_t>{512, 488, 0}));
}

TEST(ResourceStreamBufferTest, WritesWithTheirPositionsAndFlushes) {
  ScratchDir dir;
  std::unique_ptr<SimpleFileResource> file(
      SimpleFileResource::Open(dir.Path("out.bin"), FileResource::WRITE));
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    ResourceStreamBuffer buffer(file.get());
    std::ostream out(&buffer);
    // 511 bytes fill the put area exactly, 512 take the overflow byte too.
    for (int chunk : {511, 1, 511, 512, 3}) {
      const std::string bytes(chunk, static_cast<char>('a' + chunk % 26));
      out.write(bytes.data(), chunk);
      expected += bytes;
      EXPECT_EQ(out.tellp(), static_cast<int64_t>(expected.size()));
      // Flushing, also with nothing pending, succeeds.
      ASSERT_TRUE(out.flush());
    }
    out << "tail";
    expected += "tail";
    EXPECT_EQ(out.tellp(), static_cast<int64_t>(expected.size()));
  }
  // The destructor wrote what was pending; the resource stays open.
  EXPECT_EQ(ReadFile(dir.Path("out.bin")), expected);
  EXPECT_EQ(file->Tell(), static_cast<int64_t>(expected.size()));
}

TEST(ResourceStreamBufferTest, WritingToAReadOnlyResourceFailsTheStream) {
  ScratchDir dir;
  dir.Write("in.bin", "abc");
  std::unique_ptr<SimpleFileResource> file(
      SimpleFileResource::Open(dir.Path("in.bin"), FileResource::READ));
  ASSERT_NE(file, nullptr);
  ResourceStreamBuffer buffer(file.get());
  std::ostream out(&buffer);
  ScopedLogCapture capture;
  out << "x";
  EXPECT_FALSE(out.flush());
  EXPECT_NE(capture.Text().find("Attempt to write to a read only resource"),
            std::string::npos);
  EXPECT_EQ(ReadFile(dir.Path("in.bin")), "abc");
}

TEST(ResourceStreamBufferTest, WithoutAResourceEverythingFails) {
  ResourceStreamBuffer buffer(nullptr);
  std::istream in(&buffer);
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  in.clear();
  EXPECT_EQ(in.tellg(), -1);
  std::ostream out(&buffer);
  out << "x";
  EXPECT_FALSE(out.flush());
}

}  // namespace
}  // namespace tts
}  // namespace speech
