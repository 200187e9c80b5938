/*
 * Checks the entry codec from two sides: pinned cases fix the exact bytes of chosen keys, values
 * and one token, while random cases encode generated data, decode it and compare. Token tests pass
 * TokenBounds to the decoder, so ids past a section can be told apart from bytes cut short.
 * Refusals are covered too: malformed text, truncated tokens and fields the layout has no room
 * for. The tests share no state, and fixed seeds make a failing random case repeat.
 */
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"

#include <android/host_log_sink.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace tokenizer {
namespace {

using dictionary::TokenBounds;
using dictionary::TokenInfo;

std::string Utf8(char32 c) {
  std::string s;
  Util::UCS4ToUTF8Append(c, &s);
  return s;
}

TEST(ReverseDictionaryCodecTest, SectionNames) {
  ReverseDictionaryCodec codec;
  EXPECT_EQ(codec.GetSectionNameForKey(), "key");
  EXPECT_EQ(codec.GetSectionNameForValue(), "value");
  EXPECT_EQ(codec.GetSectionNameForTokens(), "tokens");
  EXPECT_EQ(codec.GetSectionNameForPos(), "freq_pos");
  EXPECT_EQ(codec.GetTokensTerminationFlag(), 255);
  EXPECT_EQ(ReverseDictionaryCodec::GetCrammedAccentMax(), 7);
}

// One case or more for each row of the key layout, mostly at its edges. For 日 (U+65E5) the high
// byte gives 0x65 + 99 = 200 = 0xC8 and the low byte E5 follows. Both length functions are held to
// the same table, so they must agree with the bytes really produced.
TEST(ReverseDictionaryCodecTest, PinnedKeys) {
  struct Case {
    char32 code;
    std::string bytes;
  } cases[] = {
      {0x304B, "\x0B"},                // か
      {0x3041, "\x01"},                // ぁ
      {0x3094, "\x54"},                // ゔ
      {0x30AB, "\x5F"},                // カ
      {0x30A1, "\x55"},                // ァ
      {0x30FC, "\xB0"},                // ー
      {0x65E5, "\xC8\xE5"},            // 日
      {0x4E01, "\xB1\x01"},            // 丁
      {0x97FF, "\xFA\xFF"},            // the last kanji of the pair rows
      {'A', "\xFC\x41"},
      {0x3000, "\xFD\x30"},
      {0x4E00, "\xFD\x4E"},            // 一: low byte 0 comes first
      {0x3040, "\xFE\x30\x40"},
      {0x9999, "\xFE\x99\x99"},
      {0x20000, "\xFF\xC2"},           // plane 2, middle and low bytes 0
      {0x1F600, "\xFF\x41\xF6"},
      {0x10001, "\xFF\x81\x01"},
      {0x10FFFF, "\xFF\x10\xFF\xFF"},
  };
  ReverseDictionaryCodec codec;
  for (const Case& c : cases) {
    std::string encoded;
    EXPECT_TRUE(codec.EncodeKey(Utf8(c.code), &encoded));
    EXPECT_EQ(encoded, c.bytes) << std::hex << c.code;
    std::string decoded;
    codec.DecodeKey(encoded, &decoded);
    EXPECT_EQ(decoded, Utf8(c.code)) << std::hex << c.code;
    EXPECT_EQ(codec.GetEncodedKeyLength(Utf8(c.code)), c.bytes.size());
    EXPECT_EQ(codec.GetDecodedKeyLength(encoded), Utf8(c.code).size());
  }
}

// Random strings of one to six characters, drawn from ranges that together reach all the key rows.
TEST(ReverseDictionaryCodecTest, KeysRoundTripAndDecodingStaysInBounds) {
  std::mt19937 random(5);
  ReverseDictionaryCodec codec;
  const char32 ranges[][2] = {{1, 0xFF}, {0x3041, 0x30FF}, {0x4E00, 0x9FFF}, {0x100, 0xFFFF},
                              {0x10000, 0x10FFFF}};
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int j = 0; j < 1 + i % 6; ++j) {
      const auto& range = ranges[random() % 5];
      char32 c = range[0] + random() % (range[1] - range[0] + 1);
      // Surrogates are not valid in UTF-8, so the encoder could not be expected to take them; a
      // hiragana stands in for each.
      if (c >= 0xD800 && c <= 0xDFFF) c = 0x3042;
      text += Utf8(c);
    }
    std::string encoded, decoded;
    ASSERT_TRUE(codec.EncodeKey(text, &encoded));
    // The drawn code points start at 1, and the layout moves zero low or middle bytes into the
    // prefix, so no encoded key may contain a zero byte.
    EXPECT_EQ(encoded.find('\0'), std::string::npos);
    codec.DecodeKey(encoded, &decoded);
    ASSERT_EQ(decoded, text);
    // Every prefix of the bytes decodes without reading past it.
    for (size_t n = 0; n <= encoded.size(); ++n) {
      // A cut may fall inside a multi-byte code. The decoder must then drop the unfinished
      // character, so what it returns is still a prefix of the text.
      const std::string prefix = encoded.substr(0, n);
      codec.DecodeKey(prefix, &decoded);
      EXPECT_LE(decoded.size(), text.size());
      EXPECT_EQ(text.compare(0, decoded.size(), decoded), 0);
    }
  }
  std::string decoded;
  // The explicit length 3 is needed: built from the literal alone, the string would end at its
  // first zero byte.
  codec.DecodeKey(std::string("\0\x0B\0", 3), &decoded);
  EXPECT_EQ(decoded, "か");  // zero bytes are skipped
  std::string encoded;
  // The byte FF cannot occur in UTF-8. The encoder fails there but leaves the code of か, 0x0B,
  // which came before it.
  EXPECT_FALSE(codec.EncodeKey("か\xFF", &encoded));
  EXPECT_EQ(encoded, "\x0B");
  // One past U+1FFFFF, the end of the last key row.
  EXPECT_FALSE(codec.EncodeKey(Utf8(0x200000), &encoded));
}

// Encoding and decoding a value are the same swap, so EncodeValue alone can be tested in both
// directions.
TEST(ReverseDictionaryCodecTest, ValuesSwapKanaWithOneByteCharacters) {
  ReverseDictionaryCodec codec;
  std::string encoded, decoded;
  ASSERT_TRUE(codec.EncodeValue("かな", &encoded));
  // か is U+304B, which maps to 0x0B; な is U+306A, 10 past U+3060, which maps to 64 + 10 = 0x4A.
  EXPECT_EQ(encoded, "\x0B\x4A");
  codec.DecodeValue(encoded, &decoded);
  EXPECT_EQ(decoded, "かな");
  struct Case {
    char32 a;
    char32 b;
  } pairs[] = {{1, 0x3041},  {31, 0x305F}, {64, 0x3060}, {79, 0x306F}, {96, 0x3070},
               {127, 0x308F}, {80, 0x3090}, {94, 0x309E}, {35, 0x30FB}, {36, 0x30FC},
               {37, 0xFF5E}};
  // The pairs are the two ends of each swapped range, where an offset wrong by one would show.
  for (const Case& c : pairs) {
    codec.EncodeValue(Utf8(c.a), &encoded);
    EXPECT_EQ(encoded, Utf8(c.b)) << c.a;
    codec.EncodeValue(Utf8(c.b), &encoded);
    EXPECT_EQ(encoded, Utf8(c.a)) << c.a;
  }
  // An involution that keeps everything outside the ranges.
  for (char32 c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    codec.EncodeValue(Utf8(c), &encoded);
    codec.DecodeValue(encoded, &decoded);
    ASSERT_EQ(decoded, Utf8(c)) << c;
    // The one-byte side has gaps: 32..34, 38..63 and 95 stay as they are. The kana side
    // U+3041..U+309E has none, because its four ranges adjoin. A character outside the ranges must
    // come back unchanged even from the encoder.
    const bool moved = (c >= 1 && c <= 31) || (c >= 35 && c <= 37) || (c >= 64 && c <= 94) ||
                       (c >= 96 && c <= 127) || (c >= 0x3041 && c <= 0x309E) || c == 0x30FB ||
                       c == 0x30FC || c == 0xFF5E;
    EXPECT_EQ(encoded != Utf8(c), moved) << c;
  }
}

// Fixes one token byte by byte, then narrows the bounds and the input until decoding must fail.
TEST(ReverseDictionaryCodecTest, PinnedToken) {
  ReverseDictionaryCodec codec;
  // Last, 3-byte value id, frequent POS, accent 3; cost 0x81 -> 256; POS
  // index 5; value id 0x030201.
  const std::string bytes("\x83\x81\x05\x01\x02\x03", 6);
  TokenInfo info;
  int read = 0;
  // Starts as true so that the check below proves the call cleared it.
  bool more = true;
  // The bounds are counts, so the largest value id they admit is 0x030201 and the largest POS
  // index is 5, exactly what this token holds. Lowering either count by one must turn success into
  // refusal.
  ASSERT_TRUE(codec.DecodeToken(bytes, TokenBounds(0x030202, 6), &info, &read, &more));
  // One flag byte, one cost byte, one POS index and three value id bytes.
  EXPECT_EQ(read, 6);
  EXPECT_FALSE(more);
  EXPECT_EQ(info.token.cost, 256);
  EXPECT_EQ(info.cost_type, TokenInfo::CAN_USE_SMALL_ENCODING);
  EXPECT_TRUE(info.accent_flag);
  EXPECT_EQ(info.accent_type, 3);
  EXPECT_EQ(info.pos_type, TokenInfo::FREQUENT_POS);
  EXPECT_EQ(info.id_in_frequent_pos_map, 5);
  EXPECT_EQ(info.id_in_value_trie, 0x030201);
  EXPECT_EQ(info.value_type, TokenInfo::DEFAULT_VALUE);
  // Ids beyond the sections are refused before anything uses them.
  EXPECT_FALSE(codec.DecodeToken(bytes, TokenBounds(0x030201, 6), &info, &read, &more));
  EXPECT_FALSE(codec.DecodeToken(bytes, TokenBounds(0x030202, 5), &info, &read, &more));
  // So is every truncation.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // These bounds admit any id the layout can hold, so the refusal can only come from the missing
    // bytes.
    EXPECT_FALSE(codec.DecodeToken(bytes.substr(0, n), TokenBounds(1 << 24, 256), &info, &read,
                                   &more));
  }
  int value_id;
  EXPECT_FALSE(codec.ReadTokenForReverseLookup(bytes, &value_id, &read));
}

// Lists of one to four tokens that mix the POS forms, both cost forms, both value id widths and
// tokens with and without an accent.
TEST(ReverseDictionaryCodecTest, RandomTokenListsRoundTrip) {
  std::mt19937 random(9);
  ReverseDictionaryCodec codec;
  const TokenBounds bounds(1 << 24, 256);
  for (int list = 0; list < 2000; ++list) {
    std::vector<TokenInfo> tokens(1 + random() % 4);
    for (size_t i = 0; i < tokens.size(); ++i) {
      TokenInfo& t = tokens[i];
      t.token.lid = random() % 4096;
      // Equal ids in at least a third of the draws exercise the form that stores one id for both.
      // It is still DEFAULT_POS to the caller, so pos_type must survive the trip.
      t.token.rid = random() % 3 == 0 ? t.token.lid : random() % 4096;
      t.cost_type = random() % 3 == 0 ? TokenInfo::CAN_USE_SMALL_ENCODING : TokenInfo::DEFAULT_COST;
      // The small encoding drops the low byte, so only multiples of 256 come back exact; the
      // largest here is 127 * 256 = 32512.
      t.token.cost = t.cost_type == TokenInfo::CAN_USE_SMALL_ENCODING ? (random() % 128) * 256
                                                                      : random() % 32768;
      t.accent_flag = random() % 4 != 0;
      // Without the flag no accent is stored, and the comparison below expects the decoder to give
      // 0.
      t.accent_type = t.accent_flag ? random() % 8 : 0;
      // Half of the draws stay below 65536, where a value id fits in two bytes.
      t.id_in_value_trie = random() % 2 ? random() % 65536 : random() % (1 << 24);
      const int pos = random() % 3;
      if (pos == 1) {
        t.pos_type = TokenInfo::FREQUENT_POS;
        t.id_in_frequent_pos_map = random() % 256;
        // A frequent-POS token stores only its index, so its lid and rid cannot come back. They
        // are zeroed because a following SAME_AS_PREV_POS token copies them and is compared on
        // them.
        t.token.lid = t.token.rid = 0;
      } else if (pos == 2 && i > 0) {
        // Never chosen for the first token, which has nothing to copy.
        t.pos_type = TokenInfo::SAME_AS_PREV_POS;
        t.token.lid = tokens[i - 1].token.lid;
        t.token.rid = tokens[i - 1].token.rid;
      }
    }
    std::string bytes;
    ASSERT_TRUE(codec.EncodeTokens(tokens, &bytes));
    // 0xFF would need both POS form bits set, meaning "same as the previous token", and the first
    // token of a list cannot have that form.
    EXPECT_NE(static_cast<uint8_t>(bytes[0]), codec.GetTokensTerminationFlag());
    // Decoding has to stop at the last-token bit and not at the end of the bytes.
    bytes += "trailing";
    std::vector<TokenInfo> decoded;
    ASSERT_TRUE(codec.DecodeTokens(bytes, bounds, &decoded));
    ASSERT_EQ(decoded.size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
      const TokenInfo& a = tokens[i];
      const TokenInfo& b = decoded[i];
      EXPECT_EQ(b.token.cost, a.token.cost);
      EXPECT_EQ(b.cost_type, a.cost_type);
      EXPECT_EQ(b.accent_flag, a.accent_flag);
      EXPECT_EQ(b.accent_type, a.accent_type);
      EXPECT_EQ(b.id_in_value_trie, a.id_in_value_trie);
      EXPECT_EQ(b.pos_type, a.pos_type);
      // Only the ids that the POS form stores or copies are compared.
      if (a.pos_type == TokenInfo::FREQUENT_POS) {
        EXPECT_EQ(b.id_in_frequent_pos_map, a.id_in_frequent_pos_map);
      } else {
        EXPECT_EQ(b.token.lid, a.token.lid);
        EXPECT_EQ(b.token.rid, a.token.rid);
      }
    }
  }
}

// Each case takes a token that encodes and spoils a single field, mostly by one step past its
// limit, so a refusal points at that field.
TEST(ReverseDictionaryCodecTest, EncoderRefusesWhatTheLayoutCannotStore) {
  auto base = [] {
    TokenInfo t;
    t.token.key = "日";
    t.token.lid = 10;
    t.token.rid = 20;
    t.token.cost = 1000;
    t.id_in_value_trie = 7;
    return t;
  };
  struct Case {
    const char* name;
    TokenInfo token;
  };
  std::vector<Case> cases;
  cases.push_back({"lid", base()});
  cases.back().token.token.lid = 4096;
  cases.push_back({"rid", base()});
  cases.back().token.token.rid = 4096;
  cases.push_back({"cost", base()});
  cases.back().token.token.cost = 32768;
  cases.push_back({"negative cost", base()});
  cases.back().token.token.cost = -1;
  cases.push_back({"accent", base()});
  cases.back().token.accent_flag = true;
  cases.back().token.accent_type = 8;
  cases.push_back({"value id", base()});
  cases.back().token.id_in_value_trie = 1 << 24;
  cases.push_back({"no value id", base()});
  cases.back().token.id_in_value_trie = -1;
  cases.push_back({"value type", base()});
  cases.back().token.value_type = TokenInfo::AS_IS_KATAKANA;
  cases.push_back({"frequent index", base()});
  cases.back().token.pos_type = TokenInfo::FREQUENT_POS;
  cases.back().token.id_in_frequent_pos_map = 256;
  cases.push_back({"same as previous first", base()});
  cases.back().token.pos_type = TokenInfo::SAME_AS_PREV_POS;
  ReverseDictionaryCodec codec;
  for (const Case& c : cases) {
    // A new capture for each case keeps an earlier case's message from satisfying the check.
    android_host::ScopedLogCapture capture;
    std::string bytes;
    // The token is alone in its list and therefore first, which is what the last case depends on.
    EXPECT_FALSE(codec.EncodeTokens({c.token}, &bytes)) << c.name;
    EXPECT_NE(capture.Text().find("ERROR: Token of key '日'"), std::string::npos) << c.name;
  }
  std::string bytes;
  EXPECT_FALSE(codec.EncodeTokens({}, &bytes));
  // The unspoiled token must pass, or the refusals above would prove nothing.
  EXPECT_TRUE(codec.EncodeTokens({base()}, &bytes));
  // A first token that refers to a previous one does not decode.
  std::vector<TokenInfo> decoded;
  // Sets both POS form bits. The token had explicit ids 10 and 20 (form 1); it now claims the ids
  // of a previous token that does not exist.
  bytes[0] = static_cast<char>(bytes[0] | 0x30);
  EXPECT_FALSE(codec.DecodeTokens(bytes, TokenBounds(100, 0), &decoded));
}

}  // namespace
}  // namespace tokenizer
}  // namespace ruzen
