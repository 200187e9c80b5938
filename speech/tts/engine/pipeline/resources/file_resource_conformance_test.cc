// The same table of cases run over every FileResource implementation, with
// the differences of each (stdio seeks past the end, memory resources stop
// reading at whole items) spelled out in its traits.
#include <android/host_asset_manager.h>
#include <android/host_log_sink.h>

#include <cstring>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/android_asset_file_resource.h"
#include "speech/tts/engine/pipeline/resources/android_asset_memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/resource_stream_buffer.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace tts {
namespace {

using android_host::ScopedLogCapture;
using file::ScratchDir;

// One row of the parameter table. The tests branch on these flags and not on the name, so a new
// implementation needs a row whose flags describe it truly. `name` becomes the suffix of the test
// name, which gtest requires to be unique and made of letters and digits.
struct Implementation {
  const char* name;
  // A closed resource of this kind for files under `root`.
  std::function<FileResource*(const std::string& root)> make;
  // Assets are named relative to their root; files by their full path.
  bool relative_names;
  // Stands for several promises at once: is_memory_mapped() is true, BufferPtr() is not null, a
  // refused seek logs "Attempt to seek", and a seek with an unknown whence succeeds without
  // moving.
  bool memory_backed;
  // C library stream rules: seeking past the end succeeds, an unknown
  // whence fails, eof() only after a read went past the end.
  bool stdio;
  // A read that ends inside an item consumes the partial item.
  bool consumes_partial_items;
  // When false, Get on a file of zero bytes must fail and log an ERROR line, so Open() returns
  // null.
  bool opens_empty_files;
  // Part of the ERROR line for a missing file.
  const char* missing_message;
};

// The values after each maker are positional: relative_names, memory_backed, stdio,
// consumes_partial_items, opens_empty_files. The flags vary independently: Asset refuses seeks
// past the end like the memory kinds, yet consumes partial items like Plain.
const Implementation kImplementations[] = {
    {"Plain", [](const std::string&) { return new SimpleFileResource; },
     false, false, true, true, true, "Failed to fopen path \""},
    {"Mapped", [](const std::string&) { return new MmapFileResource; },
     false, true, false, false, false, "Can't find file \""},
    {"Memory",
     [](const std::string&) {
       // The bytes are loaded through the resource named as template argument, so a missing file
       // is reported with the same text as in the Plain row.
       return new MemoryFileResourceImpl<SimpleFileResource>;
     },
     false, true, false, false, true, "Failed to fopen path \""},
    {"Asset",
     [](const std::string& root) {
       return new AndroidAssetFileResource(
           android_host::SharedAssetManager(root));
     },
     true, false, false, true, true, "Failed to obtain asset \""},
    {"AssetMemory",
     [](const std::string& root) {
       return new AndroidAssetMemoryFileResource(
           android_host::SharedAssetManager(root));
     },
     true, true, false, false, false, "Failed to obtain asset \""},
};

// gtest builds a new fixture for each pair of test and row, so every run has its own scratch
// directory and no file is left over from another implementation.
class FileResourceConformanceTest
    : public ::testing::TestWithParam<Implementation> {
 protected:
  const Implementation& impl() const { return GetParam(); }

  // The name to pass to Get, and the one filename() must give back. For "data.bin" the asset kinds
  // get "data.bin" itself, the others the full path inside the scratch directory.
  std::string NameOf(const std::string& name) const {
    return impl().relative_names ? name : dir_.Path(name);
  }

  // A resource of this kind opened on a new file holding `content`; null
  // when it does not open.
  std::unique_ptr<FileResource> Open(const std::string& content,
                                     const std::string& name = "data.bin") {
    // The file has to exist before Get runs. A second call with the same name rewrites that file,
    // so a test that still holds an open resource passes another name.
    dir_.Write(name, content);
    std::unique_ptr<FileResource> resource(impl().make(dir_.path()));
    if (!resource->Get(NameOf(name), FileResource::READ,
                       FileResource::DEFAULT_HINT)) {
      return nullptr;
    }
    return resource;
  }

  // Destroyed after the locals of the test body, so resources opened in a test are closed before
  // the directory object goes away.
  ScratchDir dir_;
};

TEST_P(FileResourceConformanceTest, OpensAtTheStartWithTheFileName) {
  auto resource = Open("0123456789");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->Tell(), 0);
  EXPECT_EQ(resource->length(), 10);
  EXPECT_EQ(resource->filename(), NameOf("data.bin"));
  EXPECT_EQ(resource->is_memory_mapped(), impl().memory_backed);
  EXPECT_EQ(resource->BufferPtr() != nullptr, impl().memory_backed);
  if (impl().memory_backed) {
    EXPECT_EQ(std::string(resource->BufferPtr(), 10), "0123456789");
  }
}

// Each case starts from position 4 of a ten-byte file, so the FROM_CURRENT targets are 4 plus the
// offset: 3 leads to 7, -4 to 0, and -5 would be -1 and is refused. With INT64_MAX the sum does
// not fit in 64 bits and must be refused, not wrapped to a negative position.
TEST_P(FileResourceConformanceTest, Seeks) {
  struct Case {
    const char* what;
    FileResource::SeekWhence whence;
    int64_t offset;
    bool ok;        // everything but a plain file
    bool ok_stdio;  // a plain file
    // Absolute position after a successful seek. It is ignored when the seek is refused, since the
    // position must then still be 4.
    int64_t target;
  };
  const Case kCases[] = {
      {"from the start", FileResource::FROM_START, 2, true, true, 2},
      {"forward", FileResource::FROM_CURRENT, 3, true, true, 7},
      {"back to the start", FileResource::FROM_CURRENT, -4, true, true, 0},
      {"to the end", FileResource::FROM_END, 0, true, true, 10},
      {"before the end", FileResource::FROM_END, -1, true, true, 9},
      {"past the end", FileResource::FROM_END, 1, false, true, 11},
      {"far past the end", FileResource::FROM_CURRENT, 1000, false, true,
       1004},
      {"before the start", FileResource::FROM_START, -3, false, false, 0},
      {"back before the start", FileResource::FROM_CURRENT, -5, false, false,
       0},
      {"overflowing", FileResource::FROM_CURRENT, INT64_MAX, false, false, 0},
  };
  auto resource = Open("0123456789");
  ASSERT_NE(resource, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Puts the position back for every case, because the one before may have left it past the end
    // or moved it on by reading a character.
    ASSERT_TRUE(resource->Seek(FileResource::FROM_START, 4));
    ScopedLogCapture capture;
    const bool ok = impl().stdio ? c.ok_stdio : c.ok;
    EXPECT_EQ(resource->Seek(c.whence, c.offset), ok);
    EXPECT_EQ(resource->Tell(), ok ? c.target : 4);
    // Each byte of the content is the digit of its own index, so reading at 7 must give '7'. This
    // shows that the data position moved, not just the number Tell() reports. At 10 and beyond
    // there is nothing to read.
    if (ok && c.target < 10) {
      EXPECT_EQ(resource->get_char(), '0' + c.target);
    }
    if (!ok && impl().memory_backed) {
      EXPECT_NE(capture.Text().find("Attempt to seek"), std::string::npos);
    }
  }
  // An unknown whence: memory resources stay put and succeed.
  ASSERT_TRUE(resource->Seek(FileResource::FROM_START, 4));
  // The asset file is not memory backed, so it must refuse this just as the plain file does,
  // although it differs from stdio in other seeks.
  EXPECT_EQ(resource->Seek(static_cast<FileResource::SeekWhence>(7), 0),
            impl().memory_backed);
  EXPECT_EQ(resource->Tell(), 4);
}

// read() returns whole items, not bytes. Asking for three items of 4 bytes from ten bytes gives 2:
// a reader that keeps partial items unread stops at 8, while one that consumes them runs on to 10.
TEST_P(FileResourceConformanceTest, ShortReads) {
  struct Case {
    const char* what;
    int64_t start, size, count;
    int64_t items;
    int64_t position_after;  // a reader that keeps partial items unread
  };
  const Case kCases[] = {
      {"all bytes", 0, 1, 10, 10, 10},
      {"three items, two whole ones left", 0, 4, 3, 2, 8},
      {"two items, one left", 4, 4, 2, 1, 8},
      {"only a partial item left", 8, 4, 2, 0, 8},
      {"at the end", 10, 1, 1, 0, 10},
      {"no items", 3, 2, 0, 0, 3},
      {"items of no size", 3, 0, 5, 0, 3},
  };
  const std::string content = "0123456789";
  auto resource = Open(content);
  ASSERT_NE(resource, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(resource->Seek(FileResource::FROM_START, c.start));
    // Sixteen bytes hold the largest request of the table, 3 * 4 = 12, and the '#' filling shows
    // which bytes a read has touched.
    std::string out(16, '#');
    ScopedLogCapture capture;
    EXPECT_EQ(resource->read(&out[0], c.size, c.count), c.items);
    EXPECT_EQ(out.substr(0, c.items * c.size),
              content.substr(c.start, c.items * c.size));
    // Items of size zero are left out: that read returns 0 of 5 items, but it did not run into the
    // end of the data and must not move the position from 3.
    const bool short_read = c.items < c.count && c.size > 0;
    const int64_t expected_position =
        short_read && impl().consumes_partial_items ? 10 : c.position_after;
    EXPECT_EQ(resource->Tell(), expected_position);
    if (!impl().consumes_partial_items) {
      // Nothing past the whole items is touched.
      EXPECT_EQ(out[c.items * c.size], '#');
    }
  }
}

// SafeRead takes the item size from the pointer type and reverses the bytes of each item when
// asked. The bytes 01 02 give 0x0102 swapped and 0x0201 as stored, so the expected values hold on
// a little-endian host. Six bytes hold one whole 32-bit item and no 64-bit one.
TEST_P(FileResourceConformanceTest, TypedReadsAtTheEnd) {
  struct Case {
    const char* what;
    int64_t start;
    int item_size;
    int64_t count;
    bool swap;
    // The items expected, widened to 64 bits so that one table serves all sizes. Their number is
    // also the expected return value.
    std::vector<uint64_t> values;
  };
  const Case kCases[] = {
      {"16-bit swapped", 0, 2, 3, true, {0x0102, 0x0304, 0x0506}},
      {"16-bit as stored", 0, 2, 3, false, {0x0201, 0x0403, 0x0605}},
      {"32-bit, one whole item left", 0, 4, 2, true, {0x01020304}},
      {"64-bit, no whole item left", 0, 8, 1, true, {}},
      {"16-bit at the last byte", 5, 2, 1, true, {}},
      {"bytes are never swapped", 4, 1, 4, true, {0x05, 0x06}},
  };
  auto resource = Open(std::string("\x01\x02\x03\x04\x05\x06", 6));
  ASSERT_NE(resource, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(resource->Seek(FileResource::FROM_START, c.start));
    ScopedLogCapture capture;
    std::vector<uint64_t> values;
    int64_t n = 0;
    // The argument only carries a type: `T` is deduced from it, which selects the SafeRead call
    // for that item width. The results go out through `n` and `values`.
    auto read_as = [&](auto sample) {
      using T = decltype(sample);
      std::vector<T> items(c.count, T(0x5A));
      n = resource->SafeRead(items.data(), c.count, c.swap);
      for (int64_t i = 0; i < n; ++i) values.push_back(items[i]);
      // Items not read stay as they were (a stdio read may have filled
      // part of the next one).
      if (impl().consumes_partial_items) return;
      // The lower bound keeps the index valid if SafeRead returns a negative number; the
      // comparison of `n` after the switch then reports it.
      for (int64_t i = std::max<int64_t>(n, 0); i < c.count; ++i) {
        EXPECT_EQ(items[i], T(0x5A));
      }
    };
    switch (c.item_size) {
      case 1: read_as(uint8_t()); break;
      case 2: read_as(uint16_t()); break;
      case 4: read_as(uint32_t()); break;
      case 8: read_as(uint64_t()); break;
    }
    EXPECT_EQ(n, static_cast<int64_t>(c.values.size()));
    EXPECT_EQ(values, c.values);
  }
}

// The content is 5 * 8 + 3 = 43 bytes, so of seven requested items five are whole and three bytes
// remain. Byte i has the value i, so the fifth item covers bytes 32 to 39 and reads
// 0x2021222324252627 after swapping.
TEST_P(FileResourceConformanceTest, EightByteItemsWhenFiveRemain) {
  std::string content;
  for (int i = 0; i < 5 * 8 + 3; ++i) content.push_back(static_cast<char>(i));
  auto resource = Open(content);
  ASSERT_NE(resource, nullptr);
  ScopedLogCapture capture;
  // On platforms where uint64_t is unsigned long this is a distinct type of the same width, which
  // the typed table does not cover. The 42 in the last slot is a guard: even a copied partial item
  // can only reach the slot before it.
  unsigned long long items[7] = {0, 0, 0, 0, 0, 0, 42};  // NOLINT: the type
  EXPECT_EQ(resource->SafeRead(items, 7, true), 5);
  EXPECT_EQ(items[0], 0x0001020304050607ull);
  EXPECT_EQ(items[4], 0x2021222324252627ull);
  // A stdio read may have copied the partial sixth item; nothing goes
  // further.
  if (!impl().consumes_partial_items) {
    EXPECT_EQ(items[5], 0u);
  }
  EXPECT_EQ(items[6], 42u);
}

TEST_P(FileResourceConformanceTest, EmptyFile) {
  // Has to exist before Open, because the kinds that refuse empty files log their error while
  // opening.
  ScopedLogCapture capture;
  auto resource = Open("");
  if (!impl().opens_empty_files) {
    EXPECT_EQ(resource, nullptr);
    EXPECT_NE(capture.Text().find("ERROR: "), std::string::npos);
    return;
  }
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->length(), 0);
  char buffer[8] = "x";
  // Either 0 or a negative result is accepted here; what matters is that no item is reported as
  // read.
  EXPECT_LE(resource->read(buffer, 1, 4), 0);
  EXPECT_EQ(resource->get_char(), -1);
  EXPECT_EQ(resource->gets(buffer, sizeof(buffer)), nullptr);
  EXPECT_TRUE(resource->eof());
  EXPECT_TRUE(resource->Seek(FileResource::FROM_END, 0));
  // The old text shows that ReadToString replaces the content of the string even when there is
  // nothing to read.
  std::string out = "old";
  EXPECT_EQ(resource->ReadToString(&out, -1), 0);
  EXPECT_EQ(out, "");
}

TEST_P(FileResourceConformanceTest, EofAtTheLastByte) {
  auto resource = Open("ab");
  ASSERT_NE(resource, nullptr);
  EXPECT_FALSE(resource->eof());
  EXPECT_EQ(resource->get_char(), 'a');
  EXPECT_EQ(resource->get_char(), 'b');
  // Memory resources know at once; stdio only after a read past the end.
  EXPECT_EQ(resource->eof(), !impl().stdio);
  EXPECT_EQ(resource->get_char(), -1);
  EXPECT_TRUE(resource->eof());
}

// gets() stores at most size - 1 characters plus the terminator and keeps the newline. With eight
// bytes, "longer line here\n" comes out as "longer ", "line he" and "re\n". The last line has no
// newline and is still returned.
TEST_P(FileResourceConformanceTest, GetsSplitsLinesAtTheBufferSize) {
  auto resource = Open("alpha\nbe\n\nlonger line here\nlast");
  ASSERT_NE(resource, nullptr);
  // A buffer of one byte has room for the terminator only, so gets() succeeds with an empty string
  // and consumes nothing. The 'z' shows that the terminator is really written.
  char one[1] = {'z'};
  EXPECT_EQ(resource->gets(one, 1), one);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(resource->Tell(), 0);

  std::vector<std::string> lines;
  char buffer[8];
  while (resource->gets(buffer, sizeof(buffer)) != nullptr) {
    lines.push_back(buffer);
  }
  const std::vector<std::string> expected = {
      "alpha\n", "be\n", "\n", "longer ", "line he", "re\n", "last"};
  EXPECT_EQ(lines, expected);
}

// The position is moved first to show that ReadToString ignores it. The content repeats every 26
// bytes and 1234 % 26 is 12, so a read from the current position would begin with 'm' and not with
// 'a'. A size of -1 asks for everything.
TEST_P(FileResourceConformanceTest, ReadToStringReadsFromTheStart) {
  std::string content(10000, 'x');
  for (size_t i = 0; i < content.size(); ++i) content[i] = 'a' + i % 26;
  auto resource = Open(content);
  ASSERT_NE(resource, nullptr);
  ASSERT_TRUE(resource->Seek(FileResource::FROM_START, 1234));
  std::string out;
  EXPECT_EQ(resource->ReadToString(&out, -1), 10000);
  EXPECT_EQ(out, content);
  // The call before has read the whole file, so this one also has to go back to the start by
  // itself.
  EXPECT_EQ(resource->ReadToString(&out, 5000), 5000);
  EXPECT_EQ(out, content.substr(0, 5000));
  EXPECT_EQ(resource->ReadToString(&out, 0), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(resource->ReadToString(nullptr, -1), -1);

  // Uses another name because Open rewrites the file it is given, and `resource` is still open on
  // data.bin.
  auto small = Open("abcd", "small.bin");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->ReadToString(&out, 10), 4);
  EXPECT_EQ(out, "abcd");
}

// The caller owns the clone. It starts at 0 although the original stands at 5, and neither reading
// from it nor destroying it may move or close the original, which goes on with '5'.
TEST_P(FileResourceConformanceTest, CloneStartsAtZeroAndIsIndependent) {
  auto resource = Open("0123456789");
  ASSERT_NE(resource, nullptr);
  ASSERT_TRUE(resource->Seek(FileResource::FROM_START, 5));
  std::unique_ptr<FileResource> clone(resource->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Tell(), 0);
  EXPECT_EQ(clone->filename(), resource->filename());
  EXPECT_EQ(clone->get_char(), '0');
  clone.reset();
  EXPECT_EQ(resource->get_char(), '5');
}

TEST_P(FileResourceConformanceTest, ReadStringOfTruncatedAndCorruptInput) {
  // Builds the stored form of a string: a 4-byte count in host byte order, then the bytes. The
  // count need not match what follows, which is how the broken inputs are made.
  auto with_length = [](int32_t n, const std::string& rest) {
    return std::string(reinterpret_cast<const char*>(&n), 4) + rest;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    std::string text;
  };
  const Case kCases[] = {
      {"a counted string", with_length(3, "abcXYZ"), true, "abc"},
      {"an empty string", with_length(0, ""), true, ""},
      {"ends after the length", with_length(3, ""), false, ""},
      {"ends inside the string", with_length(5, "ab"), false, ""},
      {"ends inside the length", std::string("\x03\x00", 2), false, ""},
      {"negative length", with_length(-1, "abc"), false, ""},
      {"corrupt huge length", with_length(0x7FFFFFFF, "abc"), false, ""},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A file name for each case, string0, string1 and so on, so no case rewrites the file of
    // another.
    auto resource = Open(c.bytes, "string" + std::to_string(index++));
    if (resource == nullptr) {
      // Mapped files cannot hold the empty input; nothing else fails here.
      ASSERT_TRUE(c.bytes.empty());
      continue;
    }
    std::string text;
    // The text is compared only on success, since this table promises nothing about its content
    // after a failed read.
    ScopedLogCapture capture;
    EXPECT_EQ(ReadString(resource.get(), &text), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    }
  }
}

// Only the bare file name is looked for in the log, because the asset kinds know the file by its
// relative name and the others by its full path.
TEST_P(FileResourceConformanceTest, MissingFileFailsWithItsName) {
  std::unique_ptr<FileResource> resource(impl().make(dir_.path()));
  ScopedLogCapture capture;
  EXPECT_FALSE(resource->Get(NameOf("missing.bin"), FileResource::READ,
                             FileResource::DEFAULT_HINT));
  const std::string text = capture.Text();
  EXPECT_NE(text.find(std::string("ERROR: ") + impl().missing_message),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("missing.bin"), std::string::npos) << text;
}

// A refused write returns 0 items, which is also the answer to a request for no items. WriteString
// turns the refusal into false.
TEST_P(FileResourceConformanceTest, WriteIsRefusedOnAReadResource) {
  auto resource = Open("0123456789");
  ASSERT_NE(resource, nullptr);
  ScopedLogCapture capture;
  EXPECT_EQ(resource->write("ab", 1, 2), 0);
  EXPECT_EQ(resource->write("ab", 0, 0), 0);
  EXPECT_FALSE(WriteString("abc", resource.get()));
  EXPECT_NE(capture.Text().find("ERROR: Attempt to write to a read only "
                                "resource " +
                                resource->filename()),
            std::string::npos);
}

// The line at index 5 covers bytes 500 to 599 and so spans the block boundary at 512. tellg() must
// count what the stream has consumed, not how far the resource was read ahead. The content ends in
// a newline, so the last getline does not set eofbit and tellg() still answers 3000.
TEST_P(FileResourceConformanceTest, StreamBufferReadsLinesAcrossBlocks) {
  // Lines of 100 bytes cross the 512-byte blocks of the stream buffer.
  std::string content;
  for (int i = 0; i < 30; ++i) {
    content += std::string(99, static_cast<char>('a' + i % 26)) + "\n";
  }
  auto resource = Open(content);
  ASSERT_NE(resource, nullptr);
  ResourceStreamBuffer buffer(resource.get());
  std::istream in(&buffer);
  std::string line;
  int count = 0;
  ScopedLogCapture capture;
  while (std::getline(in, line)) {
    EXPECT_EQ(line, std::string(99, static_cast<char>('a' + count % 26)));
    EXPECT_EQ(in.tellg(), (count + 1) * 100);
    ++count;
  }
  EXPECT_EQ(count, 30);
  // Reaching the end of the data is not an error.
  EXPECT_EQ(capture.Text().find("ERROR"), std::string::npos)
      << capture.Text();
}

// The byte values repeat every 251 positions, which does not divide the block size: being off by
// one block of 512 changes the value by 10 modulo 251, so a wrong block cannot pass unnoticed.
TEST_P(FileResourceConformanceTest, StreamBufferSeeksToLogicalPositions) {
  std::string content;
  for (int i = 0; i < 2000; ++i) content.push_back(static_cast<char>(i % 251));
  auto resource = Open(content);
  ASSERT_NE(resource, nullptr);
  ResourceStreamBuffer buffer(resource.get());
  std::istream in(&buffer);
  char bytes[10];
  ASSERT_TRUE(in.read(bytes, 10));
  EXPECT_EQ(in.tellg(), 10);
  // Relative to what the stream consumed, not to the resource.
  ASSERT_TRUE(in.seekg(5, std::ios_base::cur));
  EXPECT_EQ(in.tellg(), 15);
  EXPECT_EQ(in.get(), 15);
  ASSERT_TRUE(in.seekg(600));
  EXPECT_EQ(in.tellg(), 600);
  EXPECT_EQ(in.get(), 600 % 251);
  ASSERT_TRUE(in.seekg(-1, std::ios_base::end));
  EXPECT_EQ(in.tellg(), 1999);
  EXPECT_EQ(in.get(), 1999 % 251);
  EXPECT_EQ(in.get(), std::char_traits<char>::eof());
  // Reading past the end set failbit as well as eofbit, and seekg does nothing on a failed stream.
  // After clearing, the position is the end, 2000, so going back 100 lands on 1900.
  in.clear();
  ASSERT_TRUE(in.seekg(-100, std::ios_base::cur));
  EXPECT_EQ(in.tellg(), 1900);
  EXPECT_EQ(in.get(), 1900 % 251);
  // A failed seek fails the stream.
  ScopedLogCapture capture;
  // The stream stands at 1901, so the target would be far before the start.
  in.seekg(-5000, std::ios_base::cur);
  EXPECT_TRUE(in.fail());
}

TEST_P(FileResourceConformanceTest, StreamBufferCarriesFstsBothWays) {
  // Two aligned const FSTs back to back: the writer pads by tellp() and the
  // reader skips the padding by tellg(), so both rely on true positions.
  fst::StdVectorFst a;
  a.AddState();
  a.AddState();
  a.SetStart(0);
  a.SetFinal(1, fst::TropicalWeight::One());
  a.AddArc(0, fst::StdArc(1, 2, 0.5, 1));
  // A copy with one more arc, so the two FSTs differ and reading the first one twice would be
  // noticed. Changing the copy leaves `a` as it was.
  fst::StdVectorFst b = a;
  b.AddArc(1, fst::StdArc(3, 3, 1.5, 0));
  const fst::FstWriteOptions write_options("fsts", true, true, true);
  {
    // Written through a plain file in every row; only the reading side varies. The stream buffer
    // works on a raw pointer to the resource, so the resource is declared first and destroyed
    // last. The block ends before the file is read back, so that it is closed and complete.
    std::unique_ptr<SimpleFileResource> out(SimpleFileResource::Open(
        dir_.Path("fsts.bin"), FileResource::WRITE));
    ASSERT_NE(out, nullptr);
    ResourceStreamBuffer buffer(out.get());
    std::ostream stream(&buffer);
    ASSERT_TRUE(fst::StdConstFst(a).Write(stream, write_options));
    ASSERT_TRUE(fst::StdConstFst(b).Write(stream, write_options));
  }
  // Stores the bytes again through Open(), which makes them readable by the implementation under
  // test, whether it takes paths or asset names.
  const std::string bytes = file::ReadFile(dir_.Path("fsts.bin"));
  auto resource = Open(bytes, "copy.bin");
  ASSERT_NE(resource, nullptr);
  ResourceStreamBuffer buffer(resource.get());
  std::istream stream(&buffer);
  fst::FstReadOptions read_options("fsts");
  std::unique_ptr<fst::StdConstFst> first(
      fst::StdConstFst::Read(stream, read_options));
  ASSERT_NE(first, nullptr);
  // Continues on the same stream where the first Read stopped, so it succeeds only if that Read
  // consumed exactly its own FST and the padding is skipped correctly.
  std::unique_ptr<fst::StdConstFst> second(
      fst::StdConstFst::Read(stream, read_options));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(fst::Equal(*first, a));
  EXPECT_TRUE(fst::Equal(*second, b));
}

// Runs each TEST_P once per row, under names such as
// AllImplementations/FileResourceConformanceTest.Seeks/Mapped, so a failure tells which
// implementation broke.
INSTANTIATE_TEST_SUITE_P(
    AllImplementations, FileResourceConformanceTest,
    ::testing::ValuesIn(kImplementations),
    [](const ::testing::TestParamInfo<Implementation>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tts
}  // namespace speech
