#include "speech/sonel/engine/common/core/marisa_dictionary.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "base/packed/checksum.h"
#include "gtest/gtest.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel/engine/common/core/marisa_key_value_trie.h"
#include "speech/sonel/engine/common/core/stored_test_util.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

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
  // The stored block of Fill's dictionary.
  static std::string FilledBlock() {
    MarisaDictionary dictionary;
    Fill(&dictionary);
    std::string bytes;
    tts::StringFileResource writer(&bytes);
    EXPECT_TRUE(dictionary.Save(&writer));
    return bytes;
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

// The block of an earlier writer: the image's checksum between the size and
// the image.
std::string WithEarlierChecksum(const std::string& block) {
  uint32_t size = 0;
  memcpy(&size, block.data(), 4);
  return block.substr(0, 4) + EncodeChecksum(Checksum::Of(block.data() + 4, size)) +
         block.substr(4);
}

// The block laid out byte by byte: size, the library's image, zero padding
// to a multiple of 4, then whatever the file holds next.
TEST_F(MarisaDictionaryTest, BlocksLaidOutByHandLoad) {
  std::unique_ptr<MarisaTrie> trie(
      MarisaTrie::BuildFromSymbols({"cat", "car", "cart", "dog", "do", "zebra"}, 5));
  ASSERT_NE(trie, nullptr);
  std::string image;
  ASSERT_TRUE(trie->WriteToString(&image));
  const uint32_t size = static_cast<uint32_t>(image.size());
  const std::string block = std::string(reinterpret_cast<const char*>(&size), 4) + image +
                            std::string((4 - size % 4) % 4, '\0');
  StoredFile file;
  const struct {
    const char* what;
    std::string bytes;
    size_t end;  // where the block ends
  } cases[] = {{"laid out as stored", block + "next", block.size()},
               {"of an earlier writer", WithEarlierChecksum(block) + "next", block.size() + 8},
               {"no keys", std::string(4, '\0') + "next", 4}};
  for (const auto& c : cases) {
    file.SetBytes(c.bytes);
    for (ReadKind kind : kAllKinds) {
      auto resource = file.Open(kind);
      MarisaDictionary loaded;
      ASSERT_TRUE(loaded.Load(resource.get())) << c.what << " " << KindName(kind);
      EXPECT_EQ(resource->Tell(), static_cast<int64_t>(c.end)) << c.what;
      EXPECT_EQ(loaded.NumKeys(), c.end == 4 ? 0u : 6u) << c.what;
      unsigned int id = 0;
      if (c.end != 4) {
        ASSERT_TRUE(loaded.Lookup("cart", &id)) << c.what;
        EXPECT_EQ(id, trie->Lookup("cart"));
      }
    }
  }
}

// Any changed byte of an earlier writer's block is refused by its checksum,
// whichever way the file is read.
TEST_F(MarisaDictionaryTest, ChangedBytesOfEarlierBlocksAreRefusedByTheirChecksum) {
  const std::string good = WithEarlierChecksum(FilledBlock());
  StoredFile file;
  uint32_t image_size = 0;
  memcpy(&image_size, good.data(), 4);
  // The bytes of the checksum (but the first, which tells the layouts apart)
  // and the image after its header.
  for (size_t at = 5; at < 12 + image_size; at += (at == 11 ? 17 : 1)) {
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

// Every single-bit change of a stored image without a checksum either fails
// the load or leaves a trie whose lookups, restorations and prefix searches
// stay within it (run under the sanitizers to see a stray read).
TEST_F(MarisaDictionaryTest, DamagedImagesAreRefusedOrWalkedSafely) {
  const std::string good = FilledBlock();
  StoredFile file;
  int refused = 0;
  for (size_t at = 4; at < good.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = good;
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
      file.SetBytes(bytes);
      auto resource = file.Open(ReadKind::kMapped);
      MarisaDictionary damaged;
      if (!damaged.Load(resource.get())) {
        ++refused;
        continue;
      }
      for (const char* key : {"cat", "car", "cart", "dog", "do", "zebra", "z", ""}) {
        unsigned int id = 0;
        if (damaged.Lookup(key, &id)) EXPECT_LT(id, damaged.NumKeys());
        std::string match;
        damaged.LongestMatch(key, &match);
        std::vector<std::string> keys;
        std::vector<unsigned int> ids;
        damaged.PrefixSearch(key, &keys, &ids);
        EXPECT_LE(keys.size(), damaged.NumKeys());
      }
      for (unsigned int id = 0; id < damaged.NumKeys(); ++id) {
        std::string key;
        damaged.RestoreKey(id, &key);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// A damaged trie image (the library checks only its sizes) can make a
// lookup reach a key id the trie does not hold: such keys are not found, so
// the per-key values are never read past their end. The two bit flips below
// were such damage for this trie (found by flipping every bit of it).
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
    file.SetBytes(bytes);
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
  for (size_t i = 24; i < 40; ++i) bad_image[i] = 'x';
  // The image's own size field says more bytes than the block holds.
  std::string long_image = good;
  long_image[0] = static_cast<char>(long_image[0] + 4);
  long_image += std::string(4, '\0');
  std::string huge = good;
  huge[3] = 0x70;
  // An earlier writer's block whose image changed after its checksum.
  std::string earlier_changed = WithEarlierChecksum(good);
  for (size_t i = 32; i < 48; ++i) earlier_changed[i] = 'x';
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {{"no size", good.substr(0, 2), "Failed to read trie size"},
               {"truncated image", good.substr(0, good.size() - 5), "runs past the end"},
               {"huge size", huge, "runs past the end"},
               {"changed image", bad_image, "Failed to memory map the trie"},
               {"earlier block, changed image", earlier_changed, "its checksum does not match"},
               {"image shorter than its block", long_image, "Failed to memory map the trie"}};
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
