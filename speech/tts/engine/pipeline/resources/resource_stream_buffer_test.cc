#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"

#include <android/host_log_sink.h>

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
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

// A large read takes what the block holds and the rest in one read of the
// resource; positions and bytes stay those of a byte-by-byte read, and a
// read past the end is short and fails the stream.
TEST(ResourceStreamBufferTest, LargeReadsGoStraightToTheResource) {
  ScratchDir dir;
  std::string content(3000, 0);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 256);
  dir.Write("c.bin", content);
  CountingFile file;
  ASSERT_TRUE(file.Get(dir.Path("c.bin"), FileResource::READ, FileResource::DEFAULT_HINT));
  ResourceStreamBuffer buffer(&file);
  std::istream in(&buffer);
  std::string head(10, 0), large(1500, 0), small(100, 0), rest(2000, 0);
  ASSERT_TRUE(in.read(&head[0], head.size()));
  ASSERT_TRUE(in.read(&large[0], large.size()));
  EXPECT_EQ(in.tellg(), 1510);
  ASSERT_TRUE(in.read(&small[0], small.size()));
  // A read of nothing, as an empty vector's data() gives it, copies nothing.
  ASSERT_TRUE(in.read(nullptr, 0));
  EXPECT_EQ(in.tellg(), 1610);
  EXPECT_EQ(head + large + small, content.substr(0, 1610));
  // 10 bytes from the first block, 502 more from it, then 998 straight.
  EXPECT_EQ(file.reads, (std::vector<int64_t>{512, 998, 512}));
  EXPECT_FALSE(in.read(&rest[0], rest.size()));
  EXPECT_EQ(in.gcount(), 3000 - 1610);
  EXPECT_EQ(rest.substr(0, 3000 - 1610), content.substr(1610));

  // A mapped file: the read past the end is cut quietly.
  std::unique_ptr<MmapFileResource> mapped(MmapFileResource::Open(dir.Path("c.bin"),
                                                                  FileResource::READ));
  ASSERT_NE(mapped, nullptr);
  ResourceStreamBuffer mapped_buffer(mapped.get());
  std::istream mapped_in(&mapped_buffer);
  ScopedLogCapture capture;
  ASSERT_TRUE(mapped_in.read(&head[0], head.size()));
  EXPECT_FALSE(mapped_in.read(&rest[0], rest.size()) && mapped_in.read(&large[0], large.size()));
  EXPECT_EQ(head + rest + large.substr(0, mapped_in.gcount()), content);
  EXPECT_EQ(capture.Text().find("ERROR"), std::string::npos) << capture.Text();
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
