/*
 * Checks what differs between the file resources or needs exact text: log messages, return values
 * on odd arguments, the behavior of closed resources, and writing. The tests write files in a
 * scratch directory, through a resource or directly, then read them back through a resource or
 * with ReadFile. Expected errors are collected by a ScopedLogCapture that has to be alive before
 * the failing call. Messages are compared in full, so rewording one in an implementation means
 * changing it here too.
 */
#include "speech/tts/engine/pipeline/resources/file_resource.h"

#include <android/host_log_sink.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ReadFile;
using file::ScratchDir;

class FileResourceTest : public ::testing::Test {
 protected:
  // Creates the file in the scratch directory; null when it cannot be opened. Tests reset the
  // returned pointer before reading the file back, because stdio may hold written bytes in its
  // buffer until the file is closed.
  std::unique_ptr<SimpleFileResource> OpenForWriting(const std::string& name) {
    return std::unique_ptr<SimpleFileResource>(
        SimpleFileResource::Open(dir_.Path(name), FileResource::WRITE));
  }

  ScratchDir dir_;
};

// Bad or empty requests return 0 and must leave the file alone, so at the end it holds only the
// four bytes of the last write. That write returns 2, the number of two-byte items, not the number
// of bytes.
TEST_F(FileResourceTest, WriteChecksInOrder) {
  auto file = OpenForWriting("out.bin");
  ASSERT_NE(file, nullptr);
  ScopedLogCapture capture;
  EXPECT_EQ(file->write(nullptr, 1, 1), 0);
  EXPECT_EQ(file->write("abcd", 4, 0), 0);
  EXPECT_EQ(file->write("abcd", 0, 4), 0);
  EXPECT_EQ(file->write("abcd", -1, 4), 0);
  EXPECT_EQ(file->write("abcd", 2, 2), 2);
  file.reset();
  EXPECT_EQ(ReadFile(dir_.Path("out.bin")), "abcd");
  // The null pointer was the first call made, so its message is the first line captured.
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Data pointer is NULL on write to \"" +
                dir_.Path("out.bin") + "\"");

  dir_.Write("in.bin", "xyz");
  std::unique_ptr<MmapFileResource> mapped(
      MmapFileResource::Open(dir_.Path("in.bin"), FileResource::READ));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->write("a", 1, 1), 0);
  EXPECT_EQ(capture.lines().back().text,
            "ERROR: Attempt to write to a read only resource " +
                dir_.Path("in.bin"));
}

TEST_F(FileResourceTest, CharacterAndFormattedOutput) {
  auto file = OpenForWriting("out.txt");
  ASSERT_NE(file, nullptr);
  // Returns the value it was given, not the byte written: 0x141 comes back whole while 0x41, an
  // 'A', goes to the file.
  EXPECT_EQ(file->fputc(0x141), 0x141);  // the low byte is written
  EXPECT_EQ(file->fputs("bc"), 1);
  // The result of fputs means success and not a length, so the empty string gives 1 too. fprintf
  // in contrast returns the number of characters written.
  EXPECT_EQ(file->fputs(""), 1);
  EXPECT_EQ(file->fprintf("%d%s", 7, "x"), 2);
  // Long formatted output must arrive complete and not be cut to some buffer size.
  EXPECT_EQ(file->fprintf("%s", std::string(5000, 'z').c_str()), 5000);
  EXPECT_TRUE(file->flush());
  file.reset();
  EXPECT_EQ(ReadFile(dir_.Path("out.txt")),
            "Abc7x" + std::string(5000, 'z'));
}

// A string is stored as a 4-byte count followed by its bytes without a terminator, so "a\0b" keeps
// its inner zero. The three strings take 7 + 4 + 7 = 18 bytes. A fourth read finds no count and
// fails.
TEST_F(FileResourceTest, CountedStringsRoundTrip) {
  auto file = OpenForWriting("strings.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteString("abc", file.get()));
  EXPECT_TRUE(WriteString("", file.get()));
  EXPECT_TRUE(WriteString(std::string("a\0b", 3), file.get()));
  file.reset();
  // The length is passed explicitly because the data contains zero bytes. The literal is split
  // after each count because a hex escape takes in all hex digits that follow, and "\x00" directly
  // before "abc" would absorb the letters.
  EXPECT_EQ(ReadFile(dir_.Path("strings.bin")),
            std::string("\x03\x00\x00\x00"
                        "abc"
                        "\x00\x00\x00\x00"
                        "\x03\x00\x00\x00"
                        "a\0b",
                        18));

  std::unique_ptr<SimpleFileResource> in(
      SimpleFileResource::Open(dir_.Path("strings.bin"), FileResource::READ));
  ASSERT_NE(in, nullptr);
  std::string text;
  EXPECT_TRUE(ReadString(in.get(), &text));
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(ReadString(in.get(), &text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(ReadString(in.get(), &text));
  EXPECT_EQ(text, std::string("a\0b", 3));
  EXPECT_FALSE(ReadString(in.get(), &text));
}

TEST_F(FileResourceTest, CorruptStringLengthIsRefusedWithAMessage) {
  // In decimal this is 2147483632, the number in the message. After the count only the three bytes
  // of "abc" remain, so the read is refused and the caller's string keeps its old value.
  const int32_t huge = 0x7FFFFFF0;
  dir_.Write("corrupt.bin",
             std::string(reinterpret_cast<const char*>(&huge), 4) + "abc");
  std::unique_ptr<SimpleFileResource> in(
      SimpleFileResource::Open(dir_.Path("corrupt.bin"), FileResource::READ));
  ASSERT_NE(in, nullptr);
  ScopedLogCapture capture;
  std::string text = "kept";
  EXPECT_FALSE(ReadString(in.get(), &text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(capture.Text(),
            "ERROR: String length 2147483632 exceeds the 3 bytes left in \"" +
                dir_.Path("corrupt.bin") + "\"");
}

TEST_F(FileResourceTest, PlainFileOpenFailuresNameThePathAndMode) {
  ScopedLogCapture capture;
  // The parent directory does not exist either, so opening for writing fails as well; with an
  // existing directory fopen would create the file.
  const std::string missing = dir_.Path("no/such/file");
  EXPECT_EQ(SimpleFileResource::Open(missing, FileResource::READ), nullptr);
  EXPECT_EQ(SimpleFileResource::Open(missing, FileResource::WRITE), nullptr);
  // Each failed Open logs two lines, first the fopen failure and then the mode, so the lines at 1
  // and 3 carry the mode. ASSERT stops the test before the indexing if lines are missing.
  ASSERT_EQ(capture.lines().size(), 4u);
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Failed to fopen path \"" + missing + "\"!");
  EXPECT_EQ(capture.lines()[1].text,
            "ERROR: Failed to open \"" + missing + "\" for reading");
  EXPECT_EQ(capture.lines()[3].text,
            "ERROR: Failed to open \"" + missing + "\" for writing");
}

// Calls on a resource that was never opened must return and not crash. The kinds differ in Tell():
// a closed plain file answers -1, the memory kinds 0, as if they held an empty buffer.
TEST_F(FileResourceTest, ClosedResourcesAnswerAsEmpty) {
  SimpleFileResource plain;
  MmapFileResource mapped;
  MemoryFileResourceImpl<SimpleFileResource> memory;
  char buffer[4];
  ScopedLogCapture capture;
  EXPECT_EQ(plain.Tell(), -1);
  EXPECT_EQ(plain.length(), 0);
  EXPECT_TRUE(plain.eof());
  EXPECT_EQ(plain.read(buffer, 1, 4), 0);
  EXPECT_EQ(plain.get_char(), -1);
  EXPECT_EQ(plain.gets(buffer, 4), nullptr);
  EXPECT_FALSE(plain.Seek(FileResource::FROM_START, 0));
  EXPECT_FALSE(plain.flush());
  plain.rewind();
  EXPECT_EQ(plain.filename(), "");
  EXPECT_EQ(plain.Clone(), nullptr);
  for (FileResource* resource :
       std::initializer_list<FileResource*>{&mapped, &memory}) {
    EXPECT_EQ(resource->Tell(), 0);
    EXPECT_EQ(resource->length(), 0);
    EXPECT_TRUE(resource->eof());
    EXPECT_EQ(resource->read(buffer, 1, 4), 0);
    EXPECT_EQ(resource->get_char(), -1);
    resource->rewind();
  }
}

TEST_F(FileResourceTest, MappedAndMemorySeekMessages) {
  dir_.Write("ten.bin", "0123456789");
  MmapFileResource mapped;
  MemoryFileResourceImpl<SimpleFileResource> memory;
  ASSERT_TRUE(mapped.Get(dir_.Path("ten.bin"), FileResource::READ,
                         FileResource::DEFAULT_HINT));
  ASSERT_TRUE(memory.Get(dir_.Path("ten.bin"), FileResource::READ,
                         FileResource::DEFAULT_HINT));
  ScopedLogCapture capture;
  EXPECT_TRUE(mapped.Seek(FileResource::FROM_END, 0));
  // Standing at the end is enough for eof() here, without a read that fails first.
  EXPECT_TRUE(mapped.eof());
  EXPECT_FALSE(mapped.Seek(FileResource::FROM_END, 1));
  EXPECT_FALSE(mapped.Seek(FileResource::FROM_START, -3));
  EXPECT_FALSE(memory.Seek(FileResource::FROM_START, -3));
  // Both refused seeks leave the mapped resource at the end, where the successful one had put it.
  EXPECT_EQ(mapped.Tell(), 10);
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Attempt to seek beyond buffer end (by 1 bytes)!");
  EXPECT_EQ(capture.lines()[1].text,
            "ERROR: Attempt to seek before buffer start (by3 bytes)!");
  EXPECT_EQ(capture.lines()[2].text,
            "ERROR: Attempt to seek before buffer start (by 3 bytes)!");
}

// From position 4 six bytes are left, so two items of 4 bytes are cut to one and the position
// becomes 8. The next read finds two bytes, not enough for an item, and logs a second line besides
// the truncation notice. The notice differs by kind in level and punctuation.
TEST_F(FileResourceTest, MappedAndMemoryReadTruncationMessages) {
  dir_.Write("ten.bin", "0123456789");
  struct Case {
    const char* what;
    std::unique_ptr<FileResource> resource;
    const char* notice;
  };
  Case cases[] = {
      {"mapped", std::unique_ptr<FileResource>(new MmapFileResource),
       "WARNING: Attempt to read over buffer boundary, truncating read"},
      {"memory",
       std::unique_ptr<FileResource>(
           new MemoryFileResourceImpl<SimpleFileResource>),
       "ERROR: Attempt to read over buffer boundary, truncating read!"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.resource->Get(dir_.Path("ten.bin"), FileResource::READ,
                                FileResource::DEFAULT_HINT));
    char data[8];
    ScopedLogCapture capture;
    ASSERT_TRUE(c.resource->Seek(FileResource::FROM_START, 4));
    EXPECT_EQ(c.resource->read(data, 4, 2), 1);
    EXPECT_EQ(capture.Text(), c.notice);
    // A new capture, so that its text holds only the messages of the second read.
    ScopedLogCapture second;
    EXPECT_EQ(c.resource->read(data, 4, 2), 0);
    EXPECT_EQ(second.Text(),
              std::string(c.notice) +
                  "\nERROR: Attempt to read beyond buffer, length = 10, "
                  "cur_pos_ = 8, sizeof_element = 4, count = 2");
    EXPECT_EQ(c.resource->Tell(), 8);
    // A corrupt count never multiplies into a small size.
    EXPECT_EQ(c.resource->read(data, 4, INT64_MAX / 2), -1);
    EXPECT_EQ(c.resource->read(data, 1, -1), -1);
    EXPECT_EQ(c.resource->Tell(), 8);
  }
}

// An empty file cannot be mapped, because mmap refuses a length of zero. Reading logs the mapping
// failure and then the general line, writing only the general line, which makes three in all.
TEST_F(FileResourceTest, MappedFileOpenFailures) {
  dir_.Write("empty.bin", "");
  ScopedLogCapture capture;
  const std::string empty = dir_.Path("empty.bin");
  EXPECT_EQ(MmapFileResource::Open(empty, FileResource::READ), nullptr);
  EXPECT_EQ(MmapFileResource::Open(empty, FileResource::WRITE), nullptr);
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].text,
            "ERROR: Can't mmap file \"" + empty + "\"");
  EXPECT_EQ(capture.lines()[1].text,
            "ERROR: Failed to open \"" + empty + "\" for reading");
  // A write mode fails on its own without a message.
  EXPECT_EQ(capture.lines()[2].text,
            "ERROR: Failed to open \"" + empty + "\" for reading");
}

TEST_F(FileResourceTest, MemoryUnGetCharAndCloneLifetime) {
  dir_.Write("ab.bin", "ab");
  auto memory = std::make_unique<MemoryFileResourceImpl<SimpleFileResource>>();
  ASSERT_TRUE(memory->Get(dir_.Path("ab.bin"), FileResource::READ,
                          FileResource::DEFAULT_HINT));
  // At the start there is nothing to step back over: the character is returned, but the position
  // stays 0.
  EXPECT_EQ(memory->un_get_char('q'), 'q');
  EXPECT_EQ(memory->Tell(), 0);
  EXPECT_EQ(memory->get_char(), 'a');
  // Only moves the position back by one. The character passed in is not stored, so the next read
  // gives the byte of the file again.
  EXPECT_EQ(memory->un_get_char('q'), 'q');
  EXPECT_EQ(memory->get_char(), 'a');  // the data is not changed
  std::unique_ptr<FileResource> clone(memory->Clone());
  EXPECT_TRUE(clone->is_memory_mapped());
  // BufferPtr() points at the current position. The original has read one byte and the clone none,
  // so the difference of one shows that both use the same bytes. The original must therefore
  // outlive the clone.
  EXPECT_EQ(clone->BufferPtr(), memory->BufferPtr() - 1);
  clone.reset();  // does not free the bytes of the original
  EXPECT_EQ(memory->get_char(), 'b');
  EXPECT_EQ(memory->Get(dir_.Path("ab.bin"), FileResource::WRITE,
                        FileResource::DEFAULT_HINT),
            false);
}

TEST_F(FileResourceTest, PlainFileWritesAndReadsBack) {
  auto file = OpenForWriting("round.bin");
  ASSERT_NE(file, nullptr);
  const short values[3] = {1, -2, 300};
  EXPECT_EQ(file->write(values, sizeof(short), 3), 3);
  EXPECT_EQ(file->Tell(), 6);
  // Asking for the length of a file being written must not move the position, which is why Tell()
  // is checked again afterwards.
  EXPECT_EQ(file->length(), 6);
  EXPECT_EQ(file->Tell(), 6);
  file.reset();
  std::unique_ptr<FileResource> in(
      SimpleFileResource::Open(dir_.Path("round.bin"), FileResource::READ));
  ASSERT_NE(in, nullptr);
  short back[3] = {0, 0, 0};
  EXPECT_EQ(in->SafeRead(back, 3, false), 3);
  EXPECT_EQ(back[1], -2);
  EXPECT_EQ(back[2], 300);
  in->rewind();
  // The first value is stored as the bytes 01 00, so swapping gives 0x0100 on a little-endian
  // host.
  EXPECT_EQ(in->SafeRead(back, 1, true), 1);
  EXPECT_EQ(back[0], 0x0100);
  // A plain file does return the character pushed back, even if the file holds another one there;
  // the memory kinds only step back.
  EXPECT_EQ(in->un_get_char('Z'), 'Z');
  EXPECT_EQ(in->get_char(), 'Z');
}

// A string resource appends, lets a writer seek back to patch what it wrote
// (a header's size field), and refuses a position beyond either end.
TEST(StringFileResourceTest, AppendsAndPatchesWithinWhatItWrote) {
  std::string bytes;
  // The resource writes into the caller's string, whose content is compared below while the
  // resource still exists. The string has to outlive it.
  StringFileResource out(&bytes, "image");
  EXPECT_EQ(out.filename(), "image");
  EXPECT_EQ(out.write("abcdef", 1, 6), 6);
  EXPECT_TRUE(out.Seek(FileResource::FROM_START, 1));
  // One item of two bytes replaces "bc" in place, so the string stays six bytes long and the
  // position moves to 3.
  EXPECT_EQ(out.write("XY", 2, 1), 1);
  EXPECT_EQ(out.Tell(), 3);
  // Needed before appending: a write at position 3 would replace the 'd'.
  EXPECT_TRUE(out.Seek(FileResource::FROM_END, 0));
  EXPECT_EQ(out.write("g", 1, 1), 1);
  EXPECT_EQ(bytes, "aXYdefg");
  EXPECT_FALSE(out.Seek(FileResource::FROM_END, 1));
  EXPECT_FALSE(out.Seek(FileResource::FROM_START, -1));
  char buffer[4];
  // The resource is for writing only, so a read gives no items.
  EXPECT_EQ(out.read(buffer, 1, 4), 0);
}

}  // namespace
}  // namespace tts
}  // namespace speech
