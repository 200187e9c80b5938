/*
 * Exercises the trie wrapper on one small key set: id lookup and restoration, prefix search,
 * longest match, and the round trip through an image. Each test builds its own trie, so no state
 * passes between them. Ids are compared only with each other or through Restore, because the
 * library chooses them. The failure tests check that library errors come back as plain return
 * values, and that bad images also leave log lines.
 */
#include "base/packed/marisa_trie.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "android/host_log_sink.h"
#include "gtest/gtest.h"

namespace speech {
namespace {

// The keys nest ("a", "app", "apple"), branch ("apple", "apply") and include the empty string.
// They hold no duplicates, so NumKeys() must equal the list's size.
const std::vector<std::string> kKeys = {"a", "app", "apple", "apply", "banana", "band", ""};

std::unique_ptr<MarisaTrie> Built() {
  return std::unique_ptr<MarisaTrie>(
      MarisaTrie::BuildFromSymbols(kKeys, MarisaTrie::kMaximumCompression));
}

TEST(MarisaTrieTest, LooksUpAndRestoresEveryKey) {
  auto trie = Built();
  ASSERT_NE(trie, nullptr);
  EXPECT_EQ(trie->NumKeys(), kKeys.size());
  std::vector<uint32_t> ids;
  for (const std::string& key : kKeys) {
    const uint32_t id = trie->Lookup(key);
    ASSERT_NE(id, MarisaTrie::NotFound()) << key;
    EXPECT_EQ(trie->Restore(id), key);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  // After sorting, equal ids would be neighbours and std::unique would return an earlier end; the
  // seven keys must have seven different ids.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  // "ap" is only an inner part of keys and "bananas" runs one letter past a key; neither may count
  // as found.
  EXPECT_EQ(trie->Lookup("ap"), MarisaTrie::NotFound());
  EXPECT_EQ(trie->Lookup("bananas"), MarisaTrie::NotFound());
}

TEST(MarisaTrieTest, OutOfRangeIdsAndUnbuiltTriesAnswerEmpty) {
  auto trie = Built();
  // Ids run from 0 to 6, so 7 is the first one outside. The next line feeds back the answer of a
  // failed Lookup.
  EXPECT_EQ(trie->Restore(kKeys.size()), "");
  EXPECT_EQ(trie->Restore(MarisaTrie::NotFound()), "");
  std::unique_ptr<MarisaTrie> empty(MarisaTrie::Create());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->NumKeys(), 0u);
  EXPECT_EQ(empty->Lookup("a"), MarisaTrie::NotFound());
  EXPECT_EQ(empty->Restore(0), "");
  std::vector<uint32_t> ids;
  EXPECT_EQ(empty->Predict("a", &ids, nullptr), 0);
  std::string match;
  EXPECT_FALSE(empty->LongestMatch("abc", &match));
  std::string image;
  EXPECT_FALSE(empty->WriteToString(&image));
}

TEST(MarisaTrieTest, PredictAndLongestMatch) {
  auto trie = Built();
  std::vector<uint32_t> ids;
  std::vector<std::string> keys;
  EXPECT_EQ(trie->Predict("app", &ids, &keys), 3);
  // The order of Predict's results is not relied on. Sorting the keys breaks their pairing with
  // ids, so the ids are checked through Restore instead.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "apple", "apply"}));
  ASSERT_EQ(ids.size(), 3u);
  for (uint32_t id : ids) EXPECT_EQ(trie->Restore(id).compare(0, 3, "app"), 0);
  EXPECT_EQ(trie->Predict("c", &ids, &keys), 0);

  struct Case {
    const char* text;
    bool found;
    const char* match;
  } cases[] = {{"applesauce", true, "apple"}, {"ap", true, "a"}, {"bandana", true, "band"},
               {"xyz", true, ""}, {"", true, ""}};
  // The empty key is a prefix of every text, which is why found is true even for "xyz".
  // LongestMatch keeps the last hit: "bandana" passes "" before it ends at "band".
  for (const Case& c : cases) {
    std::string match = "unchanged";
    EXPECT_EQ(trie->LongestMatch(c.text, &match), c.found) << c.text;
    EXPECT_EQ(match, c.match) << c.text;
  }
  // Without the empty key, "a" matches nothing, and *match must keep its old value.
  std::unique_ptr<MarisaTrie> no_empty(MarisaTrie::BuildFromSymbols({"ab", "abc"}));
  std::string match = "unchanged";
  EXPECT_FALSE(no_empty->LongestMatch("a", &match));
  EXPECT_EQ(match, "unchanged");
}

TEST(MarisaTrieTest, ImagesReadAndMapBack) {
  auto trie = Built();
  std::string image;
  ASSERT_TRUE(trie->WriteToString(&image));
  std::unique_ptr<MarisaTrie> read(MarisaTrie::CreateFromBlob(image));
  ASSERT_NE(read, nullptr);
  // Mapped at an address that is 4 bytes off an 8-byte boundary, as inside a
  // dictionary record.
  std::vector<uint64_t> storage(image.size() / 8 + 2);
  // The two spare words leave at least 9 bytes beyond the image, enough for this shift of 4. The
  // storage is declared before the mapped trie and so outlives it, as Map requires.
  char* place = reinterpret_cast<char*>(storage.data()) + 4;
  std::memcpy(place, image.data(), image.size());
  std::unique_ptr<MarisaTrie> mapped(MarisaTrie::Map(place, image.size()));
  ASSERT_NE(mapped, nullptr);
  for (const std::string& key : kKeys) {
    EXPECT_EQ(read->Lookup(key), trie->Lookup(key));
    EXPECT_EQ(mapped->Lookup(key), trie->Lookup(key));
  }
}

TEST(MarisaTrieTest, BadImagesFailWithAnErrorLine) {
  auto trie = Built();
  std::string image;
  ASSERT_TRUE(trie->WriteToString(&image));
  std::string damaged = image;
  damaged[0] ^= 0x55;
  // The byte size of the first array, after the 16-byte header, made 2 TiB.
  std::string huge_size = image;
  const uint64_t kHugeSize = uint64_t{1} << 41;
  std::memcpy(&huge_size[16], &kHugeSize, sizeof(kHugeSize));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"truncated", image.substr(0, image.size() / 2)},
               {"bad header", damaged},
               {"array size beyond the image", huge_size},
               // The library stops reading where the image ends: bytes
               // after it mean that a size inside was changed.
               {"bytes after the image", image + std::string(8, '\0')},
               {"empty", ""}};
  for (const Case& c : cases) {
    // A fresh capture per case keeps one case's lines from satisfying the checks of the next.
    android_host::ScopedLogCapture capture;
    EXPECT_EQ(MarisaTrie::CreateFromBlob(c.bytes), nullptr) << c.what;
    EXPECT_EQ(MarisaTrie::Map(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    const std::string text = capture.Text();
    EXPECT_NE(text.find("] MARISA_ALPHA_"), std::string::npos) << text;
    EXPECT_NE(text.find(": failed to read from stream"), std::string::npos) << text;
    EXPECT_NE(text.find(": failed to read from map"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace speech
