// The entry codec of a dictionary image: its section names and the byte
// encodings of keys, values and token lists.
#ifndef JAPANESE_SEGMENTER_DICTIONARY_SYSTEM_DICTIONARY_CODEC_INTERFACE_H_
#define JAPANESE_SEGMENTER_DICTIONARY_SYSTEM_DICTIONARY_CODEC_INTERFACE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "japanese_segmenter/dictionary/token_info.h"
#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace dictionary {

class SystemDictionaryCodecInterface {
 public:
  virtual ~SystemDictionaryCodecInterface() = default;

  virtual const std::string& GetSectionNameForKey() const = 0;
  virtual const std::string& GetSectionNameForValue() const = 0;
  virtual const std::string& GetSectionNameForTokens() const = 0;
  virtual const std::string& GetSectionNameForPos() const = 0;

  // Values and keys from UTF-8 text to stored bytes and back. The encoders
  // return false for text they cannot encode (malformed UTF-8, a code point
  // out of range), with the encodable prefix in `dst`; the decoders stop at
  // bytes cut short and never read past `src`.
  virtual bool EncodeValue(StringPiece src, std::string* dst) const = 0;
  virtual void DecodeValue(StringPiece src, std::string* dst) const = 0;
  virtual bool EncodeKey(StringPiece src, std::string* dst) const = 0;
  virtual void DecodeKey(StringPiece src, std::string* dst) const = 0;
  // Bytes of the encoded key of `src`; UTF-8 bytes of the decoded `src`.
  virtual size_t GetEncodedKeyLength(StringPiece src) const = 0;
  virtual size_t GetDecodedKeyLength(StringPiece src) const = 0;

  // The token list of one key. False, with an ERROR line and `output`
  // unspecified, for a token the layout cannot store.
  virtual bool EncodeTokens(const std::vector<TokenInfo>& tokens, std::string* output) const = 0;
  // Decodes a whole token list (until the last token). False for bytes cut
  // short, a first token that refers to a previous one, or ids beyond
  // `bounds`.
  virtual bool DecodeTokens(StringPiece bytes, const TokenBounds& bounds,
                            std::vector<TokenInfo>* tokens) const = 0;
  // Decodes the token at the start of `bytes`: its fields, the bytes it
  // took (*read_bytes) and whether more tokens of the key follow (*more).
  // False for bytes cut short or ids beyond `bounds`.
  virtual bool DecodeToken(StringPiece bytes, const TokenBounds& bounds, TokenInfo* token_info,
                           int* read_bytes, bool* more) const = 0;
  // The value id of the token at the start of `bytes`, for lookups by
  // value; false when the codec cannot do that.
  virtual bool ReadTokenForReverseLookup(StringPiece bytes, int* value_id,
                                         int* read_bytes) const = 0;
  // A token list never begins with this byte.
  virtual uint8_t GetTokensTerminationFlag() const = 0;
};

}  // namespace dictionary
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_SYSTEM_DICTIONARY_CODEC_INTERFACE_H_
