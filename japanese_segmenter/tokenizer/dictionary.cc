/*
 * Reads tokens straight out of a dictionary image and builds such images. A lookup encodes text,
 * walks the key trie to a key id, fetches that id's token list and decodes it token by token,
 * resolving POS pairs through the frequent table and readings through the value trie. Init must
 * succeed before any lookup, and the image must stay in memory, since the tries and tables point
 * into it. The builder runs the same path in reverse: it numbers keys and values first, then
 * writes token lists that refer to those numbers.
 */
#include "japanese_segmenter/tokenizer/dictionary.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "japanese_segmenter/base/logging.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"
#include "japanese_segmenter/storage/louds/bit_vector_based_array_builder.h"
#include "japanese_segmenter/storage/louds/louds_trie_builder.h"
#include "japanese_segmenter/text/util.h"

namespace ruzen {
namespace tokenizer {
namespace {

using dictionary::TokenBounds;
using dictionary::TokenInfo;

constexpr int kMaxFrequentPos = 256;

// Assembles the value byte by byte, so neither the alignment of `p` nor the host's byte order
// matters. The casts come before the shifts because a byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t ReadLittleU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool Dictionary::Init(const dictionary::SystemDictionaryCodecInterface* codec, const char* image,
                      int size, int pos_id_count) {
  if (codec == nullptr) {
    RUZEN_ERROR << "Dictionary: no entry codec";
    return false;
  }
  codec_ = codec;
  if (!file_.OpenFromImage(image, size)) return false;
  struct Section {
    const std::string& name;
    const char* data = nullptr;
    int size = 0;
  } key{codec->GetSectionNameForKey()}, value{codec->GetSectionNameForValue()},
      tokens{codec->GetSectionNameForTokens()}, pos{codec->GetSectionNameForPos()};
  for (Section* s : {&key, &value, &tokens, &pos}) {
    s->data = file_.GetSection(s->name, &s->size);
    if (s->data == nullptr) {
      RUZEN_ERROR << "Dictionary: no section \"" << s->name << "\"";
      return false;
    }
  }
  if (!key_trie_.Open(reinterpret_cast<const uint8_t*>(key.data), key.size) ||
      !value_trie_.Open(reinterpret_cast<const uint8_t*>(value.data), value.size) ||
      !token_array_.Open(reinterpret_cast<const uint8_t*>(tokens.data), tokens.size)) {
    RUZEN_ERROR << "Dictionary: a trie or the token array does not open";
    return false;
  }
  // Records lie one after another: when the last key's record lies inside
  // the array, every key's does.
  int length = 0;
  const int keys = key_trie_.num_keys();
  // The test for zero keys keeps an empty dictionary from asking for record -1.
  if (keys > 0 && token_array_.Get(keys - 1, &length) == nullptr) {
    RUZEN_ERROR << "Dictionary: the token array holds no tokens for key " << keys - 1 << " of "
                << keys;
    return false;
  }
  frequent_pos_ = reinterpret_cast<const uint8_t*>(pos.data);
  // Each entry takes four bytes and a shorter tail is ignored: 10 bytes give 2 entries.
  frequent_pos_count_ = pos.size / 4;
  // Without a positive `pos_id_count` the token lists are not decoded here, and a bad one shows up
  // only as a list that ends early in VisitTokens.
  return pos_id_count <= 0 || CheckAllTokens(pos_id_count);
}

bool Dictionary::CheckAllTokens(int pos_id_count) const {
  const TokenBounds bounds(value_trie_.num_keys(), frequent_pos_count_);
  for (int i = 0; i < frequent_pos_count_; ++i) {
    const uint32_t entry = ReadLittleU32(frequent_pos_ + 4 * i);
    // Valid ids run from 0 to pos_id_count - 1: with a count of 10, id 9 passes and id 10 fails.
    if (static_cast<int>(entry >> 16) >= pos_id_count ||
        static_cast<int>(entry & 0xFFFF) >= pos_id_count) {
      RUZEN_ERROR << "Dictionary: frequent POS entry " << i << " names a POS id beyond "
                  << pos_id_count;
      return false;
    }
  }
  std::vector<TokenInfo> infos;
  for (int id = 0; id < key_trie_.num_keys(); ++id) {
    int length = 0;
    const char* bytes = token_array_.Get(id, &length);
    if (bytes == nullptr || !codec_->DecodeTokens(StringPiece(bytes, length), bounds, &infos)) {
      RUZEN_ERROR << "Dictionary: the tokens of key " << id << " do not decode";
      return false;
    }
    for (const TokenInfo& info : infos) {
      // A frequent-POS token carries a table index instead of its own ids, and the loop above has
      // already checked the table's pairs.
      if (info.pos_type != TokenInfo::FREQUENT_POS &&
          (info.token.lid >= pos_id_count || info.token.rid >= pos_id_count)) {
        RUZEN_ERROR << "Dictionary: key " << id << " has POS ids " << info.token.lid << "/"
                    << info.token.rid << " beyond " << pos_id_count;
        return false;
      }
    }
  }
  return true;
}

bool Dictionary::VisitTokens(StringPiece key, int key_id, Callback* callback) const {
  int length = 0;
  const char* bytes = token_array_.Get(key_id, &length);
  // True means "carry on", so a key without a record does not keep LookupPrefix from trying longer
  // keys.
  if (bytes == nullptr) return true;
  StringPiece rest(bytes, length);
  const TokenBounds bounds(value_trie_.num_keys(), frequent_pos_count_);
  // Lives across the loop on purpose: tokens marked "same as previous" reuse the POS ids or value
  // left here by the one before.
  Token token;
  token.key = key.as_string();
  bool first = true;
  char buffer[storage::louds::LoudsTrie::kMaxDepth + 1];
  for (;;) {
    TokenInfo info;
    int read = 0;
    bool more = false;
    // A list that does not decode ends here (Init checks every list when
    // asked to).
    if (!codec_->DecodeToken(rest, bounds, &info, &read, &more)) return true;
    rest.remove_prefix(read);
    switch (info.pos_type) {
      case TokenInfo::FREQUENT_POS: {
        const uint32_t entry = ReadLittleU32(frequent_pos_ + 4 * info.id_in_frequent_pos_map);
        token.lid = static_cast<uint16_t>(entry >> 16);
        token.rid = static_cast<uint16_t>(entry & 0xFFFF);
        break;
      }
      case TokenInfo::SAME_AS_PREV_POS:
        // The first token has no predecessor to take POS ids from, so the list is dropped.
        if (first) return true;
        break;
      default:
        token.lid = info.token.lid;
        token.rid = info.token.rid;
    }
    token.cost = info.token.cost;
    switch (info.value_type) {
      case TokenInfo::DEFAULT_VALUE: {
        // Cleared first, so a value that cannot be restored comes out empty and not as the
        // previous token's reading.
        token.value.clear();
        StringPiece encoded;
        if (info.id_in_value_trie >= 0 &&
            value_trie_.RestoreKeyStringById(info.id_in_value_trie, buffer, &encoded)) {
          codec_->DecodeValue(encoded, &token.value);
        }
        break;
      }
      case TokenInfo::SAME_AS_PREV_VALUE:
        break;
      case TokenInfo::AS_IS_HIRAGANA:
        token.value = token.key;
        break;
      case TokenInfo::AS_IS_KATAKANA:
        token.value.clear();
        Util::HiraganaToKatakana(token.key, &token.value);
        break;
    }
    // The accent goes onto a copy so that `token.value` stays bare for a following
    // SAME_AS_PREV_VALUE. With value "はし" and accents 1 and 2, the callback gets "はし_1" and
    // "はし_2", not "はし_1_2".
    Token out = token;
    if (info.accent_flag) out.value += "_" + std::to_string(info.accent_type);
    const Callback::ResultType answer = callback->OnToken(key, out);
    // Only TRAVERSE_DONE gives false, which ends the caller's walk too; TRAVERSE_NEXT_KEY leaves
    // just this key.
    if (answer == Callback::TRAVERSE_DONE) return false;
    if (answer == Callback::TRAVERSE_NEXT_KEY || !more) return true;
    first = false;
  }
}

void Dictionary::LookupPrefix(StringPiece text, Callback* callback) const {
  // The text is encoded a character at a time as the walk goes on: the
  // walk usually ends after a few characters.
  std::string encoded, one;
  storage::louds::LoudsTrie::Node node;
  for (size_t at = 0; at < text.size();) {
    // The cap keeps a character cut off at the end of the text from reaching past it.
    const size_t length = std::min(Util::OneCharLen(text.data() + at), text.size() - at);
    one.clear();
    if (!codec_->EncodeKey(text.substr(at, length), &one)) return;
    at += length;
    for (char byte : one) {
      encoded.push_back(byte);
      // `node` keeps its place between characters, so each byte costs one step. When no child
      // matches, no longer key can match either, and the lookup ends.
      if (!key_trie_.MoveToChildByLabel(static_cast<uint8_t>(byte), &node)) return;
      if (!key_trie_.IsTerminalNode(node)) continue;
      // `encoded` holds the bytes walked so far. If they decode to 6 bytes, the key is the first 6
      // bytes of `text`, a view into the caller's string.
      const StringPiece key = text.substr(0, codec_->GetDecodedKeyLength(encoded));
      const Callback::ResultType answer = callback->OnKey(key);
      if (answer == Callback::TRAVERSE_DONE) return;
      // Skips this key's tokens but still goes on to longer keys.
      if (answer == Callback::TRAVERSE_NEXT_KEY) continue;
      if (!VisitTokens(key, key_trie_.GetKeyIdOfTerminalNode(node), callback)) return;
    }
  }
}

void Dictionary::LookupExact(StringPiece text, Callback* callback) const {
  std::string encoded;
  if (!codec_->EncodeKey(text, &encoded)) return;
  const int id = key_trie_.ExactSearch(encoded);
  // With just one key to report, TRAVERSE_NEXT_KEY and TRAVERSE_DONE both end the lookup, and the
  // result of VisitTokens has no use.
  if (id < 0 || callback->OnKey(text) != Callback::TRAVERSE_CONTINUE) return;
  VisitTokens(text, id, callback);
}

bool DictionaryBuilder::Build(std::string* image) const {
  // Keys in first-seen order, each with its entries in input order.
  std::map<std::string, std::vector<const DictionaryEntry*>> by_key;
  std::map<std::pair<int, int>, int> pos_counts;
  storage::louds::LoudsTrieBuilder keys, values;
  // Encoded values are kept by entry position, because ids can be looked up only after the value
  // trie is built from all of them.
  std::vector<std::string> encoded_values(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const DictionaryEntry& e = entries_[i];
    std::string encoded_key;
    if (!codec_->EncodeKey(e.key, &encoded_key) || encoded_key.empty() || !keys.Add(encoded_key) ||
        !codec_->EncodeValue(e.value, &encoded_values[i]) || !values.Add(encoded_values[i])) {
      RUZEN_ERROR << "Dictionary builder: cannot encode the entry \"" << e.key << "\"";
      return false;
    }
    by_key[encoded_key].push_back(&e);
    ++pos_counts[{e.lid, e.rid}];
  }
  keys.Build();
  values.Build();
  std::vector<std::pair<int, std::pair<int, int>>> ranked;
  // Counts are negated so that an ascending sort puts the most frequent pair first: counts 5 and 9
  // become -5 and -9, and the pair seen 9 times leads. Ties go to the smaller lid, then the
  // smaller rid, which keeps the order repeatable.
  for (const auto& p : pos_counts) ranked.push_back({-p.second, p.first});
  std::sort(ranked.begin(), ranked.end());
  if (ranked.size() > kMaxFrequentPos) ranked.resize(kMaxFrequentPos);
  std::map<std::pair<int, int>, int> frequent;
  std::string frequent_section;
  for (const auto& r : ranked) {
    frequent[r.second] = static_cast<int>(frequent.size());
    // Same layout as VisitTokens reads: lid 3 and rid 5 make 0x00030005, stored as the bytes 05 00
    // 03 00.
    const uint32_t v = static_cast<uint32_t>(r.second.first) << 16 | r.second.second;
    for (int b = 0; b < 4; ++b) frequent_section.push_back(static_cast<char>(v >> (8 * b)));
  }
  // A builder without entries still writes one zero pair, so the section is not empty.
  if (frequent_section.empty()) frequent_section.assign(4, '\0');
  // Token lists by key id.
  std::vector<std::string> lists(by_key.size());
  // Leads from an entry's address back to its position, and so to its encoded value. The addresses
  // hold because `entries_` does not change during Build.
  std::map<const DictionaryEntry*, size_t> index;
  for (size_t i = 0; i < entries_.size(); ++i) index[&entries_[i]] = i;
  for (const auto& k : by_key) {
    std::vector<TokenInfo> infos;
    for (const DictionaryEntry* e : k.second) {
      TokenInfo info;
      info.token.key = e->key;
      info.token.value = e->value;
      info.token.cost = e->cost;
      info.token.lid = e->lid;
      info.token.rid = e->rid;
      info.id_in_value_trie = values.GetId(encoded_values[index[e]]);
      const auto f = frequent.find({e->lid, e->rid});
      // A pair in the table is stored as its index. Otherwise a pair equal to the previous token's
      // is marked as repeated, and the remaining tokens keep the default type with their own ids.
      // The first token of a list can't be marked as repeated, which VisitTokens relies on.
      if (f != frequent.end()) {
        info.pos_type = TokenInfo::FREQUENT_POS;
        info.id_in_frequent_pos_map = f->second;
      } else if (!infos.empty() && infos.back().token.lid == e->lid &&
                 infos.back().token.rid == e->rid) {
        info.pos_type = TokenInfo::SAME_AS_PREV_POS;
      }
      // An accent of -1 clears the flag and stores type 0; accent 0 is a real type and sets the
      // flag.
      info.accent_flag = e->accent >= 0;
      info.accent_type = e->accent >= 0 ? e->accent : 0;
      infos.push_back(info);
    }
    const int id = keys.GetId(k.first);
    // The trie's id is the index into `lists`, so ids must be dense: 3 distinct keys need ids 0 to
    // 2.
    RUZEN_CHECK(id >= 0 && id < static_cast<int>(lists.size()));
    if (!codec_->EncodeTokens(infos, &lists[id])) {
      RUZEN_ERROR << "Dictionary builder: cannot encode the tokens of \"" << k.second[0]->key
                  << "\"";
      return false;
    }
  }
  storage::louds::BitVectorBasedArrayBuilder tokens;
  tokens.SetSize(4, 1);
  // Added in id order, so that record n holds the tokens of key n, as lookups by key id expect.
  for (const std::string& list : lists) tokens.Add(list);
  if (!tokens.Build()) return false;
  const std::string empty_section(4, '\0');
  auto bytes = [&empty_section](const std::string& s) { return s.empty() ? empty_section : s; };
  const std::string key_image = keys.image(), value_image = values.image();
  const std::string token_image = bytes(tokens.image());
  // The sections point into the strings above, which must stay alive and unchanged until
  // WriteSections returns.
  std::vector<dictionary::DictionaryFileSection> sections = {
      {key_image.data(), static_cast<int>(key_image.size()), codec_->GetSectionNameForKey()},
      {value_image.data(), static_cast<int>(value_image.size()), codec_->GetSectionNameForValue()},
      {token_image.data(), static_cast<int>(token_image.size()),
       codec_->GetSectionNameForTokens()},
      {frequent_section.data(), static_cast<int>(frequent_section.size()),
       codec_->GetSectionNameForPos()},
  };
  // Collected in a stream first, so a failed write leaves `image` untouched.
  std::ostringstream out;
  if (!dictionary::DictionaryFileCodecFactory::GetCodec()->WriteSections(sections, &out)) {
    return false;
  }
  *image = out.str();
  return true;
}

}  // namespace tokenizer
}  // namespace ruzen
