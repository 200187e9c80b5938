/*
 * Handles UTF-8 text as raw bytes, leaving validation to protobuf and lower-casing to a byte
 * transducer. The backward step and the splitter both find character boundaries with the
 * continuation-byte test, so neither decodes a character or needs valid input.
 */
#include "grammar/utf8/utf8_utils.h"

#include "google/protobuf/stubs/common.h"
#include "grammar/utf8/byte_mapping.h"
#include "grammar/utf8/latin1_to_lower_fst.h"
#include "speech/portable/compat/logging.h"

namespace speech {

bool Utf8Utils::IsStructurallyValid(const char* text, int text_len) {
  return google::protobuf::internal::IsStructurallyValidUTF8(text, text_len);
}

bool Utf8Utils::IsASCII7BIT(const char* text, int text_len) {
  CHECK_GE(text_len, 0) << " " << text_len << ">=0";
  if (text_len == 0) return true;
  CHECK(text != NULL);
  for (int i = 0; i < text_len; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

bool Utf8Utils::IsTrailByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

const char* Utf8Utils::BackUpOneUTF8Character(const char* start, const char* pos) {
  while (pos > start) {
    --pos;
    if (!IsTrailByte(*pos)) break;
  }
  return pos;
}

void Utf8Utils::SplitIntoCharacters(const std::string& text, std::vector<std::string>* characters) {
  characters->clear();
  characters->reserve(text.size());
  std::string piece;
  for (char byte : text) {
    // A byte that is not a continuation byte starts a new piece, so the finished one goes out
    // first; the last is pushed after the loop.
    if (!IsTrailByte(byte) && !piece.empty()) {
      characters->push_back(piece);
      piece.clear();
    }
    piece.push_back(byte);
  }
  if (!piece.empty()) characters->push_back(piece);
}

bool Utf8Utils::Latin1ToLower(std::string* text) {
  // Built on the first call, then kept for the life of the process.
  static const nlp_fst::Fst<Int8Arc>* const lower = GetLatin1ToLowerFst();
  return ApplyByteMappingFst(text, lower);
}

}  // namespace speech
