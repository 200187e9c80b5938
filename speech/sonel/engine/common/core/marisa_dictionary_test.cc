#include "speech/sonel/engine/common/core/marisa_dictionary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/packed/checksum.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"

namespace speech {
namespace sonel {
namespace {

using testing_util::kAllKinds;
using testing_util::KindName;
using testing_util::ReadKind;
using testing_util::ScopedSonelLog;
using testing_util::StoredFile;

class MarisaDictionaryTest : public testing::Test {
 protected:
  static void Fill(MarisaDictionary* dictionary) {
    for (const char* key : {"cat", "car", "cart", "dog", "do", "zebra"}) dictionary->Add(key);
    ASSERT_TRUE(dictionary->Build(MarisaDictionary::MAXIMUM));
  }
  ScopedSonelLog log_;
};

TEST_F(MarisaDictionaryTest, QueriesAfterBuild) {
  MarisaDictionary dictionary;
  unsigned int id = 7;
  EXPECT_FALSE(dictionary.Lookup("cat", &id));
  EXPECT_EQ(id, 7u);
  Fill(&dictionary);
  EXPECT_EQ(dictionary.NumKeys(), 6u);
  ASSERT_TRUE(dictionary.Lookup("cart", &id));
  std::string key;
  ASSERT_TRUE(dictionary.RestoreKey(id, &key));
  EXPECT_EQ(key, "cart");
  EXPECT_FALSE(dictionary.Lookup("ca", &id));
  EXPECT_EQ(id, MarisaTrie::NotFound());
  EXPECT_FALSE(dictionary.RestoreKey(6, &key));
  EXPECT_TRUE(dictionary.HasKey("do"));

  std::vector<std::string> keys = {"stale"};
  std::vector<unsigned int> ids = {99};
  EXPECT_EQ(dictionary.PrefixSearch("car", &keys, &ids), 2);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"car", "cart"}));
  EXPECT_EQ(ids.size(), 2u);
  std::string match;
  ASSERT_TRUE(dictionary.LongestMatch("dogma", &match));
  EXPECT_EQ(match, "dog");
  EXPECT_FALSE(dictionary.LongestMatch("emu", &match));

  // Keys added after Build wait for the next Build.
  dictionary.Add("emu");
  EXPECT_FALSE(dictionary.HasKey("emu"));
  ASSERT_TRUE(dictionary.Build(MarisaDictionary::MAXIMUM));
  EXPECT_TRUE(dictionary.HasKey("emu"));
  EXPECT_EQ(dictionary.NumKeys(), 7u);
  dictionary.Clear();
  EXPECT_EQ(dictionary.NumKeys(), 0u);
  EXPECT_FALSE(dictionary.HasKey("emu"));
}

TEST_F(MarisaDictionaryTest, SavedDictionariesLoadEveryWay) {
  MarisaDictionary dictionary;
  Fill(&dictionary);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) {
    return dictionary.Save(r) && r->write("next", 1, 4) == 4;
  }));
  const std::string bytes = file.Bytes();
  ASSERT_EQ(bytes.size(), dictionary.SizeInBytes() + 4);
  EXPECT_EQ(bytes.size() % 4, 0u);
  for (ReadKind kind : kAllKinds) {
    auto resource = file.Open(kind);
    MarisaDictionary loaded;
    ASSERT_TRUE(loaded.Load(resource.get())) << KindName(kind);
    EXPECT_EQ(resource->Tell(), static_cast<int64_t>(dictionary.SizeInBytes()));
    EXPECT_EQ(loaded.NumKeys(), 6u);
    for (const char* key : {"cat", "car", "cart", "dog", "do", "zebra"}) {
      unsigned int expected, got;
      ASSERT_TRUE(dictionary.Lookup(key, &expected));
      ASSERT_TRUE(loaded.Lookup(key, &got)) << key;
      EXPECT_EQ(got, expected);
    }
  }
}

TEST_F(MarisaDictionaryTest, EmptyDictionaryReplacesAUsedOne) {
  MarisaDictionary empty;
  ASSERT_TRUE(empty.Build(MarisaDictionary::MAXIMUM));
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return empty.Save(r); }));
  EXPECT_EQ(file.Bytes(), std::string(4, '\0'));
  MarisaDictionary used;
  Fill(&used);
  used.Clear();
  Fill(&used);
  auto resource = file.Open(ReadKind::kMemory);
  ASSERT_TRUE(used.Load(resource.get()));
  EXPECT_FALSE(used.HasKey("cat"));
}

// The stored block with its checksum made to match its image again (the
// image of the dictionary at `at`), as damage that hit both would be.
std::string Resealed(std::string bytes, size_t at) {
  uint32_t size = 0;
  memcpy(&size, bytes.data() + at, 4);
  const std::string sum = EncodeChecksum(Checksum::Of(bytes.data() + at + 12, size));
  bytes.replace(at + 4, 8, sum);
  return bytes;
}

// Any changed byte of a stored image is refused before the trie library
// reads it (a damaged image can send its lookups out of bounds or, in a
// key restoration, round for ever), whichever way the file is read.
TEST_F(MarisaDictionaryTest, ChangedImageBytesAreRefusedByTheChecksum) {
  MarisaDictionary dictionary;
  Fill(&dictionary);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return dictionary.Save(r); }));
  const std::string good = file.Bytes();
  uint32_t image_size = 0;
  memcpy(&image_size, good.data(), 4);
  // Every byte of the checksum and the image (the zero padding after them
  // is skipped unread).
  for (size_t at = 4; at < 12 + image_size; ++at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    file.SetBytes(bytes);
    for (ReadKind kind : kAllKinds) {
      log_.Reset();
      auto resource = file.Open(kind);
      MarisaDictionary loaded;
      EXPECT_FALSE(loaded.Load(resource.get())) << "byte " << at << " " << KindName(kind);
      EXPECT_TRUE(log_.Has("its checksum does not match")) << "byte " << at;
    }
  }
}

// A damaged trie image (the library checks only its sizes) can make a
// lookup reach a key id the trie does not hold: such keys are not found, so
// the per-key values are never read past their end. The two bit flips below
// are such damage for this trie (found by flipping every bit of it); the
// checksum is made to match them.
TEST_F(MarisaDictionaryTest, DamagedImagesNeverAnswerOutsideTheirKeys) {
  MarisaKeyValueTrie<unsigned int> trie;
  const std::vector<std::string> keys = {"cat", "car", "cart", "dog", "do", "zebra", "zebu"};
  for (size_t i = 0; i < keys.size(); ++i) trie.Add(keys[i], static_cast<unsigned int>(7 * i));
  ASSERT_TRUE(trie.Build(MarisaDictionary::MAXIMUM));
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return trie.Save(r); }));
  const std::string good = file.Bytes();
  const struct {
    size_t byte;
    int bit;
  } kFlips[] = {{128, 0}, {140, 1}};
  for (const auto& flip : kFlips) {
    SCOPED_TRACE(testing::Message() << "byte " << flip.byte << " bit " << flip.bit);
    ASSERT_LT(flip.byte, good.size());
    std::string bytes = good;
    bytes[flip.byte] = static_cast<char>(bytes[flip.byte] ^ (1 << flip.bit));
    file.SetBytes(Resealed(bytes, 4));
    auto resource = file.Open(ReadKind::kMapped);
    MarisaKeyValueTrie<unsigned int> damaged;
    if (!damaged.Load(resource.get())) continue;
    for (const std::string& key : keys) {
      unsigned int id = 0, value = 0;
      if (damaged.dictionary().Lookup(key, &id)) EXPECT_LT(id, damaged.NumKeys()) << key;
      if (damaged.Lookup(key, &value)) EXPECT_EQ(value % 7, 0u) << key;
      std::vector<std::string> found;
      std::vector<unsigned int> ids;
      damaged.dictionary().PrefixSearch(key.substr(0, 1), &found, &ids);
      for (unsigned int other : ids) EXPECT_LT(other, damaged.NumKeys()) << key;
    }
  }
}

TEST_F(MarisaDictionaryTest, DamagedFilesFailWithTheirMessage) {
  MarisaDictionary dictionary;
  Fill(&dictionary);
  StoredFile file;
  ASSERT_TRUE(file.Write([&](tts::FileResource* r) { return dictionary.Save(r); }));
  const std::string good = file.Bytes();
  std::string bad_image = good;
  for (size_t i = 12; i < 28; ++i) bad_image[i] = 'x';
  // The image's own size field says more bytes than the block holds.
  std::string long_image = good;
  long_image[0] = static_cast<char>(long_image[0] + 4);
  long_image += std::string(4, '\0');
  std::string huge = good;
  huge[3] = 0x70;
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {{"no size", good.substr(0, 2), "Failed to read trie size"},
               {"truncated image", good.substr(0, good.size() - 5), "runs past the end"},
               {"huge size", huge, "runs past the end"},
               {"changed image", bad_image, "its checksum does not match"},
               {"bad image, checksum matching", Resealed(bad_image, 0),
                "Failed to memory map the trie"},
               {"image shorter than its block", Resealed(long_image, 0),
                "Failed to memory map the trie"}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      log_.Reset();
      auto resource = file.Open(kind);
      MarisaDictionary loaded;
      Fill(&loaded);
      EXPECT_FALSE(loaded.Load(resource.get())) << c.what << " " << KindName(kind);
      EXPECT_TRUE(log_.Has(c.message)) << c.what << " " << KindName(kind);
      EXPECT_TRUE(log_.Has("[marisa_dictionary.cc:")) << c.what;
      EXPECT_FALSE(loaded.HasKey("cat"));
    }
  }
  file.SetBytes(good);
  testing_util::ExpectEveryTruncationFails(
      &file, [](tts::FileResource* r) { return MarisaDictionary().Load(r); }, "Load");
}

}  // namespace
}  // namespace sonel
}  // namespace speech
