/*
 * Checks that images survive a write and a read in both layouts, and pins the layouts down byte by
 * byte. Images are built in memory by the codecs or by hand, opened through DictionaryFile, and
 * looked up by plain name. Damaged images must fail with the expected log text and leave no
 * sections behind. One test goes through a real file and the factory's codec, which is
 * process-wide state that the test has to put back.
 */
#include "japanese_segmenter/dictionary/dictionary_file.h"

#include <android/host_log_sink.h>

#include <sstream>
#include <string>
#include <vector>

#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "japanese_segmenter/base/hash.h"
#include "japanese_segmenter/base/port.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"
#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace dictionary {
namespace {

class DictionaryFileTest : public ::testing::Test {
 protected:
  // The process-wide codec reseeds lrand48 when it is made: make it first.
  void SetUp() override { DictionaryFileCodecFactory::GetCodec(); }

  // A failed write is reported as a test failure but does not stop the caller, which still gets
  // whatever reached the stream.
  static std::string Write(DictionaryFileCodecInterface* codec,
                           const std::vector<DictionaryFileSection>& sections) {
    std::ostringstream out;
    EXPECT_TRUE(codec->WriteSections(sections, &out));
    return out.str();
  }

  // Four bytes, so no filler follows the data.
  const std::string key_ = "KEYS";
  const std::string value_ = "value";  // 5 bytes: 3 bytes of filler follow
  // The explicit length of 8 keeps the embedded NUL and what follows it; with the 0xFF byte this
  // shows that data is treated as raw bytes, not as text.
  const std::string tokens_ = std::string("tok\0ens\xFF", 8);
  std::vector<DictionaryFileSection> Sections() const {
    // The sections point into the fixture's strings, so they are valid only as long as the test
    // object.
    return {DictionaryFileSection(key_.data(), key_.size(), "key"),
            DictionaryFileSection(value_.data(), value_.size(), "value"),
            DictionaryFileSection(tokens_.data(), tokens_.size(), "tokens")};
  }
};

TEST_F(DictionaryFileTest, BothLayoutsRoundTrip) {
  RandomizedDictionaryFileCodec randomized;
  DictionaryFileCodec plain;
  for (DictionaryFileCodecInterface* codec :
       std::vector<DictionaryFileCodecInterface*>{&randomized, &plain}) {
    const std::string image = Write(codec, Sections());
    EXPECT_EQ(image.size() % 4, 0u);
    EXPECT_EQ(LoadUint32LE(image.data()), 0x0132DD6Du);
    EXPECT_EQ(LoadUint32LE(image.data() + image.size() - 4), 0u);
    DictionaryFile file(codec);
    ASSERT_TRUE(file.OpenFromImage(image.data(), image.size()));
    // Only the count is checked here. The randomized codec shuffles the sections, so the loop
    // below finds them by name and not by index.
    EXPECT_EQ(file.sections().size(), 3u);
    for (const auto& [name, data] : {std::make_pair("key", key_), std::make_pair("value", value_),
                                     std::make_pair("tokens", tokens_)}) {
      int size = -1;
      const char* section = file.GetSection(name, &size);
      ASSERT_NE(section, nullptr) << name;
      EXPECT_EQ(std::string(section, size), data);
      // Data lies at a multiple of 4 from the start of the image. The string's buffer may have any
      // alignment, hence the comparison of remainders rather than a test for 0.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(section) % 4,
                reinterpret_cast<uintptr_t>(image.data()) % 4);
    }
    // An arbitrary marker value that shows a failed lookup leaves the size alone.
    int size = 77;
    EXPECT_EQ(file.GetSection("freq_pos", &size), nullptr);
    EXPECT_EQ(size, 77);
  }
}

TEST_F(DictionaryFileTest, PlainLayoutIsReadable) {
  DictionaryFileCodec plain;
  const std::string image =
      Write(&plain, {DictionaryFileSection(value_.data(), value_.size(), "value")});
  // magic, length 5, "value\0" and 2 filler bytes, the 5 bytes and 3 filler
  // bytes, the end marker.
  ASSERT_EQ(image.size(), 4u + 4 + 8 + 8 + 4);
  // Offsets: the length at 4, the name at 8, the data at 8 + 6 + 2 = 16 and the end marker at 16 +
  // 5 + 3 = 24.
  EXPECT_EQ(LoadUint32LE(image.data() + 4), 5u);
  EXPECT_EQ(std::string(image.data() + 8, 6), std::string("value\0", 6));
  EXPECT_EQ(image.substr(16, 5), "value");
  EXPECT_EQ(LoadUint32LE(image.data() + 24), 0u);
}

TEST_F(DictionaryFileTest, RandomizedLayoutStoresFingerprints) {
  RandomizedDictionaryFileCodec codec;
  RandomizedDictionaryFileCodec again;
  EXPECT_EQ(codec.seed(), again.seed());  // a fixed first draw
  const std::string image =
      Write(&codec, {DictionaryFileSection(value_.data(), value_.size(), "value")});
  ASSERT_EQ(image.size(), 4u + 4 + 4 + 8 + 8 + 4);
  // Offsets: the seed at 4, the length at 8, the fingerprint at 12, the data at 20 and the end
  // marker at 20 + 5 + 3 = 28.
  EXPECT_EQ(LoadUint32LE(image.data() + 4), codec.seed());
  EXPECT_EQ(LoadUint32LE(image.data() + 8), 5u);
  const uint64_t fingerprint = Hash::FingerprintWithSeed("value", codec.seed());
  // The low half comes first because the fingerprint is stored least significant byte first.
  EXPECT_EQ(LoadUint32LE(image.data() + 12), static_cast<uint32_t>(fingerprint));
  EXPECT_EQ(LoadUint32LE(image.data() + 16), static_cast<uint32_t>(fingerprint >> 32));
  EXPECT_EQ(image.substr(20, 5), "value");
  EXPECT_EQ(LoadUint32LE(image.data() + 28), 0u);
  std::string escaped;
  // The raw bytes in the image, once escaped, must equal the name that lookups search for.
  Util::Escape(image.substr(12, 8), &escaped);
  EXPECT_EQ(codec.GetSectionName("value"), escaped);
  // The same sections give the same bytes again.
  EXPECT_EQ(Write(&again, {DictionaryFileSection(value_.data(), value_.size(), "value")}), image);
}

TEST_F(DictionaryFileTest, ReadingTakesTheFilesSeed) {
  RandomizedDictionaryFileCodec codec;
  std::string image;
  // The smallest valid randomized image: magic, seed and end marker, 12 bytes without a section.
  for (uint32_t word : {0x0132DD6Du, 12345u, 0u}) AppendUint32LE(word, &image);
  // Taken before the open, which replaces the codec's seed and with it the stored form of every
  // name.
  const std::string before = codec.GetSectionName("key");
  DictionaryFile file(&codec);
  ASSERT_TRUE(file.OpenFromImage(image.data(), image.size()));
  EXPECT_TRUE(file.sections().empty());
  int size;
  EXPECT_EQ(file.GetSection("key", &size), nullptr);
  EXPECT_EQ(codec.seed(), 12345u);
  EXPECT_NE(codec.GetSectionName("key"), before);
  // Written with the file's seed, read back.
  const std::string written = Write(&codec, Sections());
  // The writer uses the seed taken from the file, not the one drawn when the codec was made.
  EXPECT_EQ(LoadUint32LE(written.data() + 4), 12345u);
  ASSERT_TRUE(file.OpenFromImage(written.data(), written.size()));
  EXPECT_NE(file.GetSection("tokens", &size), nullptr);
}

TEST_F(DictionaryFileTest, BadImagesFailWithAnError) {
  RandomizedDictionaryFileCodec randomized;
  DictionaryFileCodec plain;
  const std::string good_randomized = Write(&randomized, Sections());
  const std::string good_plain = Write(&plain, Sections());
  std::string bad_magic = good_randomized;
  // One flipped bit in the lowest byte of the magic is enough to refuse the image.
  bad_magic[0] ^= 1;
  std::string negative = good_plain;
  // Byte 7 is the high byte of the first length, which starts at 4. Setting its top bit turns 4
  // into -2147483644.
  negative[7] = '\x80';
  std::string empty_name;
  for (uint32_t word : {0x0132DD6Du, 4u}) AppendUint32LE(word, &empty_name);
  // An empty name (a NUL and 3 filler bytes), 4 bytes of data and the end marker: apart from the
  // name, the image is well formed.
  empty_name += std::string("\0\0\0\0" "data" "\0\0\0\0", 12);
  std::string unterminated_name;
  for (uint32_t word : {0x0132DD6Du, 4u}) AppendUint32LE(word, &unterminated_name);
  // The image ends right after these four letters, so the search for the NUL runs out of bytes.
  unterminated_name += "name";
  // The cuts hit different checks. Six bytes hold the magic but not the whole seed; 22 bytes of
  // the plain image end inside the second section's name; dropping 2 bytes leaves half an end
  // marker.
  struct Case {
    const char* name;
    DictionaryFileCodecInterface* codec;
    std::string image;
    const char* error;
  } cases[] = {
      {"empty", &randomized, "", "wrong magic"},
      {"wrong magic", &randomized, bad_magic, "wrong magic"},
      {"wrong magic, plain", &plain, bad_magic, "wrong magic"},
      {"no seed", &randomized, good_randomized.substr(0, 6), "runs past"},
      {"no end marker", &randomized, good_randomized.substr(0, good_randomized.size() - 4),
       "runs past"},
      {"cut section", &randomized, good_randomized.substr(0, 30), "runs past"},
      {"cut section, plain", &plain, good_plain.substr(0, 22), "runs past"},
      {"no end marker, plain", &plain, good_plain.substr(0, good_plain.size() - 2), "runs past"},
      {"negative length", &plain, negative, "runs past"},
      {"empty name", &plain, empty_name, "empty name"},
      {"unterminated name", &plain, unterminated_name, "runs past"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so that a message logged by an earlier case cannot satisfy the
    // checks of a later one.
    android_host::ScopedLogCapture capture;
    DictionaryFile file(c.codec);
    EXPECT_FALSE(file.OpenFromImage(c.image.data(), c.image.size())) << c.name;
    // The plain image cut at 22 bytes has already yielded "key" when it fails, so this also checks
    // that OpenFromImage discards a partial list.
    EXPECT_TRUE(file.sections().empty()) << c.name;
    EXPECT_NE(capture.Text().find(std::string("ERROR: Dictionary file: ") + ""), std::string::npos)
        << c.name;
    EXPECT_NE(capture.Text().find(c.error), std::string::npos) << c.name << ": " << capture.Text();
  }
}

TEST_F(DictionaryFileTest, WritersRefuseSectionsWithoutBytesOrName) {
  android_host::ScopedLogCapture capture;
  RandomizedDictionaryFileCodec randomized;
  DictionaryFileCodec plain;
  for (DictionaryFileCodecInterface* codec :
       std::vector<DictionaryFileCodecInterface*>{&randomized, &plain}) {
    // One case for each refusal: no bytes, no name, and a null pointer with a positive length.
    for (const DictionaryFileSection& section :
         {DictionaryFileSection(key_.data(), 0, "key"), DictionaryFileSection(key_.data(), 4, ""),
          DictionaryFileSection(nullptr, 4, "key")}) {
      std::ostringstream out;
      EXPECT_FALSE(codec->WriteSections({section}, &out));
      // Sections are checked before anything is built, so the stream stays untouched.
      EXPECT_TRUE(out.str().empty());
    }
  }
  EXPECT_NE(capture.Text().find("ERROR: Dictionary file: cannot write section"), std::string::npos);
}

TEST_F(DictionaryFileTest, OpensMappedFilesThroughTheFactoryCodec) {
  file::ScratchDir dir;
  const std::string path =
      dir.Write("dictionary", Write(DictionaryFileCodecFactory::GetCodec(), Sections()));
  // Without a codec of its own, the file asks the factory for one and gets the object that wrote
  // the image.
  DictionaryFile file;
  ASSERT_TRUE(file.OpenFromFile(path));
  int size = 0;
  const char* tokens = file.GetSection("tokens", &size);
  ASSERT_NE(tokens, nullptr);
  EXPECT_EQ(std::string(tokens, size), tokens_);

  DictionaryFileCodec plain;
  DictionaryFileCodecFactory::SetCodec(&plain);
  EXPECT_EQ(DictionaryFileCodecFactory::GetCodec(), &plain);
  // The factory does not own the codec, and plain is a local: left set, it would dangle for later
  // tests. It also returns file to the codec that knows its seed, which the last lookup needs.
  DictionaryFileCodecFactory::SetCodec(nullptr);
  EXPECT_NE(DictionaryFileCodecFactory::GetCodec(), &plain);

  android_host::ScopedLogCapture capture;
  EXPECT_FALSE(file.OpenFromFile(dir.Path("missing")));
  EXPECT_NE(capture.Text().find("ERROR: Dictionary file: cannot map"), std::string::npos);
  // The sections of the earlier file stay usable.
  EXPECT_NE(file.GetSection("tokens", &size), nullptr);
}

}  // namespace
}  // namespace dictionary
}  // namespace ruzen
