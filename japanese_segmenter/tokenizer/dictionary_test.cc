#include "japanese_segmenter/tokenizer/dictionary.h"

#include <android/host_log_sink.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"

namespace ruzen {
namespace tokenizer {
namespace {

typedef std::tuple<std::string, std::string, int, int, int> Found;  // key, value, cost, lid, rid

class Collector : public Dictionary::Callback {
 public:
  ResultType OnKey(StringPiece key) override {
    keys.push_back(key.as_string());
    return key == skip_key ? TRAVERSE_NEXT_KEY : TRAVERSE_CONTINUE;
  }
  ResultType OnToken(StringPiece key, const Dictionary::Token& token) override {
    EXPECT_EQ(key, token.key);
    found.emplace_back(token.key, token.value, token.cost, token.lid, token.rid);
    return static_cast<int>(found.size()) == stop_after ? TRAVERSE_DONE : TRAVERSE_CONTINUE;
  }
  std::vector<std::string> keys;
  std::vector<Found> found;
  std::string skip_key = "\x01";
  int stop_after = -1;
};

std::string Expected(const DictionaryEntry& e) {
  return e.accent < 0 ? e.value : e.value + "_" + std::to_string(e.accent);
}

// Small hand-made entries with shared prefixes, several tokens per key,
// kana keys and readings of every kind, plus random ones from a small
// alphabet (so that prefixes and repeated POS pairs abound).
std::vector<DictionaryEntry> Entries() {
  std::vector<DictionaryEntry> entries = {
      {"東", "ひがし", 3000, 10, 10, -1},
      {"東京", "とーきょー", 2000, 11, 12, 0},
      {"東京都", "とーきょーと", 2500, 11, 12, 3},
      {"京都", "きょーと", 1800, 11, 12, -1},
      {"京都", "みやこ", 6000, 20, 21, 1},
      {"は", "わ", 100, 40, 40, -1},
      {"は", "は", 5000, 30, 31, -1},
      {"カタカナ", "かたかな", 4000, 4095, 4095, 7},
      {"ａｂｃ", "えーびーしー", 32767, 0, 0, -1},
      {"𠮷", "よし", 0, 3, 4, 2},
      {"空", "", 10, 5, 5, -1},
  };
  const std::vector<std::string> alphabet = {"あ", "い", "ア", "亜", "z", "ー"};
  std::mt19937 random(17);
  for (int i = 0; i < 400; ++i) {
    DictionaryEntry e;
    const int length = 1 + random() % 4;
    for (int k = 0; k < length; ++k) e.key += alphabet[random() % alphabet.size()];
    for (int k = 0; k < 1 + static_cast<int>(random() % 5); ++k) e.value += alphabet[random() % 3];
    e.cost = random() % 32768;
    e.lid = random() % 300;
    e.rid = random() % 2 ? e.lid : random() % 300;
    e.accent = static_cast<int>(random() % 9) - 1;
    entries.push_back(e);
  }
  return entries;
}

class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    entries_ = Entries();
    DictionaryBuilder builder(&codec_);
    for (const DictionaryEntry& e : entries_) builder.Add(e);
    ASSERT_TRUE(builder.Build(&image_));
    ASSERT_TRUE(dictionary_.Init(&codec_, image_.data(), image_.size(), 4096));
  }

  // What a scan of the entries finds at the start of `text`: keys shortest
  // first, the tokens of a key in the order they were added.
  std::vector<Found> Scan(const std::string& text) const {
    std::vector<Found> found;
    for (size_t length = 1; length <= text.size(); ++length) {
      for (const DictionaryEntry& e : entries_) {
        if (e.key == text.substr(0, length)) {
          found.emplace_back(e.key, Expected(e), e.cost, e.lid, e.rid);
        }
      }
    }
    return found;
  }

  tokenizer::ReverseDictionaryCodec codec_;
  std::vector<DictionaryEntry> entries_;
  std::string image_;
  Dictionary dictionary_;
};

TEST_F(DictionaryTest, LookupPrefixAgreesWithAScanAtEveryPosition) {
  std::string text = "東京都の京都はカタカナでａｂｃ𠮷空";
  std::mt19937 random(5);
  for (int i = 0; i < 10; ++i) text += entries_[11 + random() % 400].key + "あ";
  int total = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if ((static_cast<uint8_t>(text[pos]) & 0xC0) == 0x80) continue;  // not a character start
    Collector collector;
    dictionary_.LookupPrefix(StringPiece(text).substr(pos), &collector);
    const std::vector<Found> expected = Scan(text.substr(pos));
    EXPECT_EQ(expected, collector.found) << text.substr(pos);
    total += expected.size();
  }
  EXPECT_GT(total, 30);
}

TEST_F(DictionaryTest, EdgeCasesOfTheWalk) {
  {
    Collector collector;
    dictionary_.LookupPrefix("西東京", &collector);
    EXPECT_TRUE(collector.keys.empty()) << "first character not in the trie";
  }
  {
    Collector collector;
    dictionary_.LookupPrefix("東京都庁", &collector);
    EXPECT_EQ((std::vector<std::string>{"東", "東京", "東京都"}), collector.keys);
    ASSERT_EQ(3u, collector.found.size());
    EXPECT_EQ("とーきょーと_3", std::get<1>(collector.found[2])) << "accent type 3";
  }
  {
    Collector collector;
    collector.skip_key = "東京";
    dictionary_.LookupPrefix("東京都", &collector);
    EXPECT_EQ(3u, collector.keys.size());
    ASSERT_EQ(2u, collector.found.size()) << "a skipped key hides only its own tokens";
    EXPECT_EQ("東京都", std::get<0>(collector.found[1]));
  }
  {
    Collector collector;
    collector.stop_after = 1;
    dictionary_.LookupPrefix("京都", &collector);
    EXPECT_EQ(1u, collector.found.size()) << "stop after the first token";
  }
  {
    Collector collector;
    dictionary_.LookupExact("京都", &collector);
    EXPECT_EQ(Scan("京都"), collector.found);
    Collector none;
    dictionary_.LookupExact("京", &none);
    EXPECT_TRUE(none.found.empty());
  }
}

TEST_F(DictionaryTest, CorruptImagesFailInit) {
  const struct {
    const char* name;
    int pos_id_count;
    int cut;  // bytes removed from the end
    const char* error;
  } cases[] = {
      {"POS ids beyond the matrix", 4095, 0, "beyond 4095"},
      {"cut image", 4096, 9, "ERROR: Dictionary file"},
  };
  for (const auto& c : cases) {
    android_host::ScopedLogCapture capture;
    Dictionary dictionary;
    EXPECT_FALSE(dictionary.Init(&codec_, image_.data(), image_.size() - c.cut, c.pos_id_count))
        << c.name;
    EXPECT_NE(std::string::npos, capture.Text().find(c.error)) << c.name << ": " << capture.Text();
  }
  android_host::ScopedLogCapture capture;
  Dictionary dictionary;
  EXPECT_FALSE(dictionary.Init(nullptr, image_.data(), image_.size()));
  // Flipped bytes never crash Init with checking on; a lookup after a
  // successful Init stays inside the image.
  std::mt19937 random(9);
  for (int i = 0; i < 200; ++i) {
    std::string bad = image_;
    for (int k = 0; k < 3; ++k) bad[8 + random() % (bad.size() - 8)] ^= 1 << (random() % 8);
    Dictionary d;
    if (d.Init(&codec_, bad.data(), bad.size(), 4096)) {
      Collector collector;
      d.LookupPrefix("東京都", &collector);
    }
  }
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
