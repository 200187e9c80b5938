// Fuzzes the dictionary section file and the tokenizer's entry codec: the
// sections of an image, read with both section codecs, and the bytes of
// each section decoded as token lists, keys and values.
//
// The first byte chooses: 0 the input (after it) as an image as it stands;
// 1 the input XORed over a small randomized image written here (so the
// fuzzer starts from a valid file without seed files); 2 the input as one
// token list.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "japanese_segmenter/dictionary/dictionary_file.h"
#include "japanese_segmenter/dictionary/dictionary_file_codec.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"

namespace {

using ruzen::StringPiece;
using ruzen::dictionary::DictionaryFile;
using ruzen::dictionary::DictionaryFileCodec;
using ruzen::dictionary::DictionaryFileCodecFactory;
using ruzen::dictionary::DictionaryFileSection;
using ruzen::dictionary::TokenBounds;
using ruzen::dictionary::TokenInfo;
using ruzen::tokenizer::ReverseDictionaryCodec;

std::string* small_image = nullptr;
DictionaryFileCodec* plain = nullptr;
ReverseDictionaryCodec* codec = nullptr;

void DecodeTokenList(StringPiece bytes) {
  std::vector<TokenInfo> tokens;
  codec->DecodeTokens(bytes, TokenBounds(1000, 16), &tokens);
  // The token-by-token walk a dictionary lookup does.
  bool more = true;
  for (int i = 0; more && i < 1000 && !bytes.empty(); ++i) {
    TokenInfo info;
    int read = 0;
    if (!codec->DecodeToken(bytes, TokenBounds(1 << 24, 256), &info, &read, &more)) break;
    bytes.remove_prefix(read);
  }
}

void ReadImage(const std::string& image) {
  for (bool randomized : {false, true}) {
    DictionaryFile file(randomized ? DictionaryFileCodecFactory::GetCodec() : plain);
    if (!file.OpenFromImage(image.data(), static_cast<int>(image.size()))) continue;
    for (const char* name : {"key", "value", "tokens", "freq_pos"}) {
      int size = 0;
      const char* section = file.GetSection(name, &size);
      if (section == nullptr) continue;
      const StringPiece bytes(section, size);
      std::string text;
      codec->DecodeKey(bytes, &text);
      codec->GetDecodedKeyLength(bytes);
      codec->DecodeValue(bytes, &text);
      DecodeTokenList(bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  plain = new DictionaryFileCodec;
  codec = new ReverseDictionaryCodec;
  const std::string key = "\x0B\x4A";
  const std::string value = "\x0B";
  const std::string tokens("\xC8\x81\x05\x01\x00", 5);
  std::ostringstream out;
  DictionaryFileCodecFactory::GetCodec()->WriteSections(
      {DictionaryFileSection(key.data(), key.size(), "key"),
       DictionaryFileSection(value.data(), value.size(), "value"),
       DictionaryFileSection(tokens.data(), tokens.size(), "tokens")},
      &out);
  small_image = new std::string(out.str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      ReadImage(rest);
      break;
    case 1: {
      std::string damaged = *small_image;
      for (size_t i = 0; i < rest.size() && i < damaged.size(); ++i) damaged[i] ^= rest[i];
      ReadImage(damaged);
      break;
    }
    default:
      DecodeTokenList(rest);
      break;
  }
  return 0;
}
