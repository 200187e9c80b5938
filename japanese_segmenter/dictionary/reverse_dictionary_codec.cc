/*
 * Converts keys, values and token lists between their plain form and the compact bytes stored in
 * dictionary sections. Keys use a byte code of their own with short forms for kana, while values
 * stay UTF-8 with common characters swapped for shorter ones. A token is a flags byte followed by
 * fields whose presence and width the flags and the first cost byte determine. Encoders refuse
 * what the format cannot hold; token decoders check each read and id against the given bounds,
 * since the list carries no length and ends at a flag.
 */
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"

#include <cstdint>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace tokenizer {
namespace {

using dictionary::TokenBounds;
using dictionary::TokenInfo;

// Key escapes.
constexpr uint8_t kLatin1 = 252;
constexpr uint8_t kLowByteZero = 253;
constexpr uint8_t kTwoBytes = 254;
constexpr uint8_t kSupplementary = 255;
// Moves the high bytes 0x4E..0x97 (78..151) to 177..250, between the kana codes that end at 176
// and the escapes that start at 252.
constexpr int kKanjiOffset = 99;

// Token flags.
constexpr uint8_t kLastToken = 0x80;
// The flags byte: bit 7 last token, bit 6 two-byte value id, bits 5 and 4 the PosForm, bit 3 no
// accent, bits 2 to 0 the accent type. So 0xC8 is a last token with a short id, a frequent POS and
// no accent.
constexpr uint8_t kShortValueId = 0x40;
constexpr int kPosShift = 4;
constexpr uint8_t kPosMask = 0x30;
constexpr uint8_t kNoAccent = 0x08;
constexpr uint8_t kAccentMask = 0x07;
// These numbers are stored in the flags byte, so changing one changes the format.
enum PosForm { kFrequentPos = 0, kExplicitPos = 1, kSamePosId = 2, kSameAsPrevPos = 3 };
// This is bit 7 of the first cost byte, not of the flags. It is free because costs up to 32767
// have a high byte of at most 127.
constexpr uint8_t kShortCost = 0x80;

constexpr int kMaxPosId = 4095;
constexpr int kMaxCost = 32767;
constexpr int kValueIdLimit = 1 << 24;

// The value involution: code points of range A and of range B (A + shift)
// swap places.
struct ValueRange {
  char32 first;
  char32 last;
  char32 shift;
};
// The ranges and their shifted images do not overlap, so a character has at most one partner and a
// second swap restores it. Their images cover 0x3041..0x309E without a gap, along with 0x30FB,
// 0x30FC and 0xFF5E, which shrink from three UTF-8 bytes to one.
constexpr ValueRange kValueRanges[] = {
    {1, 31, 0x3040}, {64, 79, 0x3020}, {96, 127, 0x3010},
    {80, 94, 0x3040}, {35, 36, 0x30D8}, {37, 37, 0xFF39},
};

char32 SwapValueChar(char32 c) {
  for (const ValueRange& range : kValueRanges) {
    // Both directions are tested in one pass: 0x3042 becomes 2, and 2 becomes 0x3042.
    if (c >= range.first && c <= range.last) return c + range.shift;
    if (c >= range.first + range.shift && c <= range.last + range.shift) return c - range.shift;
  }
  return c;
}

void ApplyValueInvolution(StringPiece src, std::string* dst) {
  dst->clear();
  StringPiece rest = src;
  while (!rest.empty()) {
    char32 c;
    StringPiece next;
    if (!Util::SplitFirstChar32(rest, &c, &next)) {
      // A byte that does not start a valid character is copied as it is, so decoding goes on past
      // malformed input.
      dst->push_back(rest[0]);
      rest.remove_prefix(1);
      continue;
    }
    if (c == 0) {
      dst->push_back('\0');
    } else {
      Util::UCS4ToUTF8Append(SwapValueChar(c), dst);
    }
    rest = next;
  }
}

// Appends the key bytes of one code point; false when it has none.
bool EncodeKeyChar(char32 c, std::string* dst) {
  auto push = [dst](unsigned value) { dst->push_back(static_cast<char>(value)); };
  // Kana take one byte: 0x3041..0x3094 become 1..84 and 0x30A1..0x30FC become 85..176.
  if (c >= 0x3041 && c <= 0x3094) {
    push(c - 0x3040);
  } else if (c >= 0x30A1 && c <= 0x30FC) {
    push(c - 0x304C);
  } else if (c < 0x100) {
    push(kLatin1);
    // The order of the tests matters: U+0000 is taken here, as 252 and 0, and is the one character
    // whose code contains a 0 byte.
    push(c);
  } else if (c < 0x10000 && (c & 0xFF) == 0) {
    // Tested before the kanji range so that U+4E00 becomes 253, 0x4E and not a pair ending in 0.
    push(kLowByteZero);
    push(c >> 8);
  } else if (c >= 0x4E00 && c <= 0x97FF) {
    // For example, U+4E8C becomes 78 + 99 = 177, then 0x8C.
    push((c >> 8) + kKanjiOffset);
    push(c & 0xFF);
  } else if (c < 0x10000) {
    push(kTwoBytes);
    push(c >> 8);
    push(c & 0xFF);
  } else if (c <= 0x1FFFFF) {
    const unsigned middle = (c >> 8) & 0xFF;
    const unsigned low = c & 0xFF;
    push(kSupplementary);
    // The top part needs five bits at most, which leaves bits 7 and 6 to mark a zero byte that is
    // left out: U+20000 becomes 255, 0xC2, and U+20B9F becomes 255, 0x02, 0x0B, 0x9F.
    push((c >> 16) | (middle == 0 ? 0x80 : 0) | (low == 0 ? 0x40 : 0));
    if (middle != 0) push(middle);
    if (low != 0) push(low);
  } else {
    return false;
  }
  return true;
}

// Decodes the key character at the start of `src`: its byte count (0 when
// the bytes are cut short) and the code point (0 for a skipped 0 byte).
size_t DecodeKeyChar(StringPiece src, char32* c) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(src.data());
  const size_t size = src.size();
  // Read without a size check, so src must not be empty; DecodeKey's loop condition ensures that.
  const uint8_t b = p[0];
  *c = 0;
  if (b == 0) return 1;
  if (b <= 84) {
    *c = 0x3040 + b;
    return 1;
  }
  if (b <= 176) {
    *c = 0x304C + b;
    return 1;
  }
  if (b <= 251) {
    if (size < 2) return 0;
    *c = static_cast<char32>(b - kKanjiOffset) << 8 | p[1];
    return 2;
  }
  if (b == kLatin1) {
    if (size < 2) return 0;
    *c = p[1];
    return 2;
  }
  if (b == kLowByteZero) {
    if (size < 2) return 0;
    *c = static_cast<char32>(p[1]) << 8;
    return 2;
  }
  if (b == kTwoBytes) {
    if (size < 3) return 0;
    *c = static_cast<char32>(p[1]) << 8 | p[2];
    return 3;
  }
  if (size < 2) return 0;
  const uint8_t flags = p[1];
  size_t at = 2;
  char32 middle = 0;
  char32 low = 0;
  // A clear flag means that the byte is present, a set one that it was zero and omitted.
  if (!(flags & 0x80)) {
    if (at >= size) return 0;
    middle = p[at++];
  }
  if (!(flags & 0x40)) {
    if (at >= size) return 0;
    low = p[at++];
  }
  *c = static_cast<char32>(flags & 0x1F) << 16 | middle << 8 | low;
  return at;
}

bool Refuse(const TokenInfo& info, const char* what) {
  RUZEN_ERROR << "Token of key '" << info.token.key << "' (value '" << info.token.value
              << "'): " << what;
  return false;
}

}  // namespace

ReverseDictionaryCodec::ReverseDictionaryCodec()
    : key_section_("key"), value_section_("value"), tokens_section_("tokens"),
      pos_section_("freq_pos") {}

bool ReverseDictionaryCodec::EncodeValue(StringPiece src, std::string* dst) const {
  dst->clear();
  StringPiece rest = src;
  while (!rest.empty()) {
    char32 c;
    // Unlike DecodeValue, this refuses malformed UTF-8; dst then holds the part converted so far.
    if (!Util::SplitFirstChar32(rest, &c, &rest)) return false;
    if (c == 0) {
      dst->push_back('\0');
    } else {
      Util::UCS4ToUTF8Append(SwapValueChar(c), dst);
    }
  }
  return true;
}

void ReverseDictionaryCodec::DecodeValue(StringPiece src, std::string* dst) const {
  // The swap is its own inverse, so decoding applies the same mapping as encoding.
  ApplyValueInvolution(src, dst);
}

bool ReverseDictionaryCodec::EncodeKey(StringPiece src, std::string* dst) const {
  dst->clear();
  StringPiece rest = src;
  while (!rest.empty()) {
    char32 c;
    if (!Util::SplitFirstChar32(rest, &c, &rest) || !EncodeKeyChar(c, dst)) return false;
  }
  return true;
}

void ReverseDictionaryCodec::DecodeKey(StringPiece src, std::string* dst) const {
  dst->clear();
  while (!src.empty()) {
    char32 c;
    const size_t length = DecodeKeyChar(src, &c);
    // A character cut short ends the decoding, and what was decoded before it stays in dst.
    if (length == 0) return;
    // Code point 0 is ambiguous: a bare 0 byte is skipped, whereas the pair 252, 0 is an encoded
    // U+0000 and yields a NUL.
    if (src[0] != 0) {
      if (c == 0) {
        dst->push_back('\0');
      } else {
        Util::UCS4ToUTF8Append(c, dst);
      }
    }
    src.remove_prefix(length);
  }
}

size_t ReverseDictionaryCodec::GetEncodedKeyLength(StringPiece src) const {
  std::string encoded;
  // For a key that EncodeKey refuses, the result is the length of the part before the offending
  // character.
  EncodeKey(src, &encoded);
  return encoded.size();
}

size_t ReverseDictionaryCodec::GetDecodedKeyLength(StringPiece src) const {
  std::string decoded;
  DecodeKey(src, &decoded);
  return decoded.size();
}

bool ReverseDictionaryCodec::EncodeToken(const std::vector<TokenInfo>& tokens, size_t index,
                                         std::string* output) const {
  const TokenInfo& info = tokens[index];
  const dictionary::Token& token = info.token;
  // The explicit form packs both ids into three bytes, 12 bits each, hence the limit. All the
  // checks come before the first push_back, so a refused token adds nothing to output.
  if (token.lid > kMaxPosId || token.rid > kMaxPosId) {
    return Refuse(info, "lid and rid must be at most 4095");
  }
  if (token.cost < 0 || token.cost > kMaxCost) return Refuse(info, "cost outside 0..32767");
  if (info.accent_flag && (info.accent_type < 0 || info.accent_type > GetCrammedAccentMax())) {
    return Refuse(info, "accent type outside 0..7");
  }
  if (info.value_type != TokenInfo::DEFAULT_VALUE) {
    return Refuse(info, "this codec stores values only by their id");
  }
  if (info.id_in_value_trie < 0 || info.id_in_value_trie >= kValueIdLimit) {
    return Refuse(info, "value id outside 0..2^24 - 1");
  }
  int form;
  if (info.pos_type == TokenInfo::FREQUENT_POS) {
    if (info.id_in_frequent_pos_map < 0 || info.id_in_frequent_pos_map > 255) {
      return Refuse(info, "frequent-POS index outside 0..255");
    }
    form = kFrequentPos;
  } else if (info.pos_type == TokenInfo::SAME_AS_PREV_POS) {
    if (index == 0) return Refuse(info, "the first token cannot take the previous token's POS");
    form = kSameAsPrevPos;
  } else {
    // Any other pos_type stores the ids themselves, in two bytes when they are equal and in three
    // when they differ.
    form = token.lid == token.rid ? kSamePosId : kExplicitPos;
  }

  uint8_t flags = static_cast<uint8_t>(form << kPosShift);
  if (index + 1 == tokens.size()) flags |= kLastToken;
  if (info.id_in_value_trie < 65536) flags |= kShortValueId;
  flags |= info.accent_flag ? static_cast<uint8_t>(info.accent_type) : kNoAccent;
  // Checked for the first token only, since its flags byte is the one that opens the list.
  if (index == 0 && flags == GetTokensTerminationFlag()) {
    return Refuse(info, "the list would begin with the termination flag");
  }
  output->push_back(static_cast<char>(flags));
  if (info.cost_type == TokenInfo::CAN_USE_SMALL_ENCODING) {
    // The short form drops the low 8 bits: a cost of 1000 is stored as 0x83 and decodes as 3 * 256
    // = 768.
    output->push_back(static_cast<char>(kShortCost | (token.cost >> 8)));
  } else {
    output->push_back(static_cast<char>(token.cost >> 8));
    output->push_back(static_cast<char>(token.cost & 0xFF));
  }
  switch (form) {
    case kFrequentPos:
      output->push_back(static_cast<char>(info.id_in_frequent_pos_map));
      break;
    case kExplicitPos:
      // With lid 0x123 and rid 0x456 the bytes are 0x23, 0x61, 0x45: the middle one holds the top
      // of lid in its low half and the bottom of rid in its high half.
      output->push_back(static_cast<char>(token.lid & 0xFF));
      output->push_back(static_cast<char>((token.lid >> 8) | ((token.rid & 0x0F) << 4)));
      output->push_back(static_cast<char>(token.rid >> 4));
      break;
    case kSamePosId:
      output->push_back(static_cast<char>(token.lid & 0xFF));
      output->push_back(static_cast<char>(token.lid >> 8));
      break;
    default:
      break;
  }
  const int value_id = info.id_in_value_trie;
  output->push_back(static_cast<char>(value_id & 0xFF));
  output->push_back(static_cast<char>((value_id >> 8) & 0xFF));
  // The third byte depends on the same flag that the decoder tests: id 1000 is E8 03, id 70000 is
  // 70 11 01.
  if (!(flags & kShortValueId)) output->push_back(static_cast<char>(value_id >> 16));
  return true;
}

bool ReverseDictionaryCodec::EncodeTokens(const std::vector<TokenInfo>& tokens,
                                          std::string* output) const {
  output->clear();
  if (tokens.empty()) {
    RUZEN_ERROR << "A key needs at least one token";
    return false;
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    // On a refusal, output keeps the tokens encoded before the bad one.
    if (!EncodeToken(tokens, i, output)) return false;
  }
  return true;
}

bool ReverseDictionaryCodec::DecodeToken(StringPiece bytes, const TokenBounds& bounds,
                                         TokenInfo* info, int* read_bytes, bool* more) const {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0;
  auto need = [&at, size](size_t n) { return at + n <= size; };
  // read_bytes and more are set only on success, so a caller must not advance by them after a
  // false return.
  if (!need(1)) return false;
  const uint8_t flags = p[at++];
  *info = TokenInfo();
  info->value_type = TokenInfo::DEFAULT_VALUE;
  info->accent_flag = !(flags & kNoAccent);
  info->accent_type = info->accent_flag ? (flags & kAccentMask) : 0;

  if (!need(1)) return false;
  if (p[at] & kShortCost) {
    info->token.cost = (p[at] & 0x7F) * 256;
    info->cost_type = TokenInfo::CAN_USE_SMALL_ENCODING;
    at += 1;
  } else {
    if (!need(2)) return false;
    info->token.cost = p[at] * 256 + p[at + 1];
    at += 2;
  }

  switch ((flags & kPosMask) >> kPosShift) {
    case kFrequentPos:
      if (!need(1)) return false;
      info->pos_type = TokenInfo::FREQUENT_POS;
      info->id_in_frequent_pos_map = p[at++];
      if (info->id_in_frequent_pos_map >= bounds.frequent_pos_count) return false;
      break;
    case kExplicitPos:
      if (!need(3)) return false;
      info->pos_type = TokenInfo::DEFAULT_POS;
      // Undoes the packing of EncodeToken: 0x23, 0x61, 0x45 give lid 0x123 and rid 0x456.
      info->token.lid = static_cast<uint16_t>(p[at] | (p[at + 1] & 0x0F) << 8);
      info->token.rid = static_cast<uint16_t>(p[at + 1] >> 4 | p[at + 2] << 4);
      at += 3;
      break;
    case kSamePosId:
      if (!need(2)) return false;
      info->pos_type = TokenInfo::DEFAULT_POS;
      info->token.lid = info->token.rid = static_cast<uint16_t>(p[at] | p[at + 1] << 8);
      at += 2;
      break;
    default:
      // No bytes are stored for this form, and lid and rid are not filled in here; DecodeTokens
      // copies them from the preceding token, and a caller that walks token by token has to do so
      // itself.
      info->pos_type = TokenInfo::SAME_AS_PREV_POS;
      break;
  }

  const size_t id_bytes = (flags & kShortValueId) ? 2 : 3;
  if (!need(id_bytes)) return false;
  int value_id = p[at] | p[at + 1] << 8;
  if (id_bytes == 3) value_id |= p[at + 2] << 16;
  at += id_bytes;
  // The count is exclusive: with value_count 1000 the highest id accepted is 999.
  if (value_id >= bounds.value_count) return false;
  info->id_in_value_trie = value_id;

  *read_bytes = static_cast<int>(at);
  *more = !(flags & kLastToken);
  return true;
}

bool ReverseDictionaryCodec::DecodeTokens(StringPiece bytes, const TokenBounds& bounds,
                                          std::vector<TokenInfo>* tokens) const {
  tokens->clear();
  bool more = true;
  // A decoded token takes at least 4 bytes (flags, cost and a two-byte id), so the loop ends even
  // if no last-token flag turns up: the bytes run out and DecodeToken fails. Bytes after the last
  // token are ignored.
  while (more) {
    TokenInfo info;
    int read = 0;
    if (!DecodeToken(bytes, bounds, &info, &read, &more)) return false;
    if (info.pos_type == TokenInfo::SAME_AS_PREV_POS) {
      // A first token has no predecessor to take the ids from, which mirrors the refusal in
      // EncodeToken.
      if (tokens->empty()) return false;
      // The predecessor is already complete, so a run of such tokens hands the same pair along.
      info.token.lid = tokens->back().token.lid;
      info.token.rid = tokens->back().token.rid;
    }
    tokens->push_back(info);
    bytes.remove_prefix(read);
  }
  return true;
}

bool ReverseDictionaryCodec::ReadTokenForReverseLookup(StringPiece, int*, int*) const {
  RUZEN_ERROR << "The reverse dictionary codec cannot read tokens for lookups by value";
  return false;
}

}  // namespace tokenizer
}  // namespace ruzen
