/*
 * Builds dictionary images in memory and checks that `Dictionary` finds in them what a plain scan
 * of the source entries finds, and that it refuses damaged ones. The fixture feeds `Entries()` to
 * a `DictionaryBuilder`, hands the image to `Init` and keeps the entries, so that `Scan` can work
 * out expected results without the trie. Lookups report to a `Collector`, whose return values also
 * steer the walk. A separate test assembles images from single sections, so that one section at a
 * time can be spoiled.
 */
#include "japanese_segmenter/tokenizer/dictionary.h"

#include <android/host_log_sink.h>

#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array_builder.h"
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"

namespace ruzen {
namespace tokenizer {
namespace {

typedef std::tuple<std::string, std::string, int, int, int> Found;  // key, value, cost, lid, rid

class Collector : public Dictionary::Callback {
 public:
  ResultType OnKey(StringPiece key) override {
    keys.push_back(key.as_string());
    // The key is recorded before this choice, so a skipped key still shows in `keys` while its
    // tokens stay out of `found`.
    return key == skip_key ? TRAVERSE_NEXT_KEY : TRAVERSE_CONTINUE;
  }
  ResultType OnToken(StringPiece key, const Dictionary::Token& token) override {
    EXPECT_EQ(key, token.key);
    found.emplace_back(token.key, token.value, token.cost, token.lid, token.rid);
    // Counts the token just added: with `stop_after` 1 the first token already ends the walk, and
    // the default -1 does not match a size.
    return static_cast<int>(found.size()) == stop_after ? TRAVERSE_DONE : TRAVERSE_CONTINUE;
  }
  std::vector<std::string> keys;
  std::vector<Found> found;
  std::string skip_key = "\x01";
  int stop_after = -1;
};

// A negative accent leaves the value bare; otherwise the type is appended, so "とーきょーと" with accent
// 3 becomes "とーきょーと_3".
std::string Expected(const DictionaryEntry& e) {
  return e.accent < 0 ? e.value : e.value + "_" + std::to_string(e.accent);
}

// Small hand-made entries with shared prefixes, several tokens per key,
// kana keys and readings of every kind, plus random ones from a small
// alphabet (so that prefixes and repeated POS pairs abound).
std::vector<DictionaryEntry> Entries() {
  // These eleven come first, and the prefix test relies on that when it picks random entries from
  // index 11 on. They also hold the limits: cost 0 and 32767, POS id 4095, an empty value, a
  // four-byte character.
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
    // The bound is drawn anew before each step: k = 0 always passes and k = 5 never does, so a
    // value has one to five characters, taken from the first three of the alphabet.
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
    // Lengths count bytes: for "東京都" the keys match at 3, 6 and 9, and a length that cuts a
    // character equals no key, since keys are whole characters.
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
    // UTF-8 continuation bytes have the top bits 10: of 東, E6 9D B1, only E6 passes.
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
    // 東京 is a key but starts at the second character, and a prefix lookup must not move ahead to
    // it.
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
    // 京都 has two tokens, so a single result shows that the stop works within the token list of a
    // key.
    dictionary_.LookupPrefix("京都", &collector);
    EXPECT_EQ(1u, collector.found.size()) << "stop after the first token";
  }
  {
    Collector collector;
    dictionary_.LookupExact("京都", &collector);
    // A prefix scan can serve as the expected result of an exact lookup here because no entry has
    // the key 京; only the two 京都 entries match.
    EXPECT_EQ(Scan("京都"), collector.found);
    Collector none;
    dictionary_.LookupExact("京", &none);
    EXPECT_TRUE(none.found.empty());
  }
}

TEST_F(DictionaryTest, CorruptImagesFailInit) {
  // The limit is exclusive: 4095 shuts out the カタカナ entry, whose ids are 4095, while `SetUp` loads
  // the same image with 4096.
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
    // A fresh capture per case keeps the text of one case from satisfying the next.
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
    // The first 8 bytes stay as they are; each of three draws flips one bit behind them. Either
    // result of `Init` is accepted, as the loop only looks for crashes.
    for (int k = 0; k < 3; ++k) bad[8 + random() % (bad.size() - 8)] ^= 1 << (random() % 8);
    Dictionary d;
    if (d.Init(&codec_, bad.data(), bad.size(), 4096)) {
      Collector collector;
      d.LookupPrefix("東京都", &collector);
    }
  }
}

// Images whose sections are made here one by one, each row damaging one of
// them in a way the section file cannot see: the dictionary must refuse
// them at Init, whether or not it is asked to check every token list.
TEST(DictionarySectionsTest, DamagedSectionsFailInit) {
  ReverseDictionaryCodec codec;
  auto trie = [](std::vector<std::string> keys) {
    storage::louds::LoudsTrieBuilder builder;
    for (const std::string& key : keys) builder.Add(key);
    builder.Build();
    return builder.image();
  };
  auto tokens = [&codec](int keys) {
    storage::louds::BitVectorBasedArrayBuilder builder;
    builder.SetSize(4, 1);
    for (int i = 0; i < keys; ++i) {
      dictionary::TokenInfo info;
      info.token.lid = info.token.rid = 1;
      info.id_in_value_trie = 0;
      std::string list;
      EXPECT_TRUE(codec.EncodeTokens({info}, &list));
      builder.Add(list);
    }
    EXPECT_TRUE(builder.Build());
    return builder.image();
  };
  // The keys あ and い (encoded 0x02 and 0x04), both read か.
  const std::string keys = trie({"\x02", "\x04"});
  const std::string values = trie({"\x0B"});
  const std::string both_lists = tokens(2);
  const std::string frequent_pos(4, '\0');
  // Each section is written with the length of the string passed in, so a shortened trie still
  // sits in a well-formed section file and only the trie's own header can tell.
  auto image = [&codec](const std::string& key, const std::string& value,
                        const std::string& token, const std::string& pos) {
    std::ostringstream out;
    EXPECT_TRUE(dictionary::DictionaryFileCodecFactory::GetCodec()->WriteSections(
        {{key.data(), static_cast<int>(key.size()), codec.GetSectionNameForKey()},
         {value.data(), static_cast<int>(value.size()), codec.GetSectionNameForValue()},
         {token.data(), static_cast<int>(token.size()), codec.GetSectionNameForTokens()},
         {pos.data(), static_cast<int>(pos.size()), codec.GetSectionNameForPos()}},
        &out));
    return out.str();
  };
  {
    // The undamaged image must load and answer first; otherwise the failures below could come from
    // the way the images are put together.
    Dictionary sound;
    const std::string bytes = image(keys, values, both_lists, frequent_pos);
    ASSERT_TRUE(sound.Init(&codec, bytes.data(), bytes.size()));
    Collector collector;
    sound.LookupPrefix("い", &collector);
    ASSERT_EQ(collector.found.size(), 1u);
    EXPECT_EQ(std::get<1>(collector.found[0]), "か");
  }
  // The key trie's louds bits 1 0 1 1 0 0 0 become 1 0 0 1 1 0 0 0: the root
  // without children, node 2 in its own child list.
  std::string own_parent = keys;
  // Bits count from the low end: 1 0 0 1 1 0 0 0 is 1 + 8 + 16 = 0x19, where the sound row gives 1
  // + 4 + 8 = 0x0D. The size stays the same, so only the shape of the tree is wrong.
  own_parent[16] = 0x19;
  const struct {
    const char* name;
    std::string image;
    const char* error;
  } cases[] = {
      {"a token array with a record for the first key only",
       image(keys, values, tokens(1), frequent_pos), "holds no tokens for key 1 of 2"},
      {"a key trie whose node is its own parent",
       image(own_parent, values, both_lists, frequent_pos),
       "do not describe a tree in breadth-first order"},
      {"a value trie cut short", image(keys, values.substr(0, values.size() - 1), both_lists,
                                       frequent_pos),
       "shorter than its header says"},
  };
  for (const auto& c : cases) {
    for (int pos_id_count : {0, 4096}) {
      android_host::ScopedLogCapture capture;
      Dictionary dictionary;
      EXPECT_FALSE(dictionary.Init(&codec, c.image.data(), c.image.size(), pos_id_count))
          << c.name << ", POS ids below " << pos_id_count;
      EXPECT_NE(std::string::npos, capture.Text().find(c.error))
          << c.name << ": " << capture.Text();
    }
  }
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
