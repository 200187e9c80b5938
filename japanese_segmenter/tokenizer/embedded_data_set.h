// The dictionary data set of the Japanese tokenizer: one byte string that
// packs the dictionary image, the connection matrix, the POS tables, the
// counter-suffix map and the kanji-number tables. Its own framing is
// big-endian: u16, u32; byte arrays (u32 length, bytes); C strings (bytes
// and a NUL); C-string arrays (u32 count, strings); string/u16 arrays and
// maps (u32 count, (C string, u16) pairs); u32/u32 maps; string/string
// maps. The image and the matrix start 4-aligned; the image is padded to a
// multiple of 4. Nothing follows the last map; a data set of an earlier
// writer, which ended with a 16-byte checksum trailer (tag "JDSSUM01" and
// the checksum of base/packed/checksum.h over every byte before it), is
// read too when the trailer matches. A digest of the whole file, when the
// tool wrote one, lives beside it and is checked where the file is opened.
//
// `DeserializeEmbeddedDataSet` keeps views into the bytes (which must
// outlive them); the few index vectors live in an `AllocatedDataSet`.
// `SerializeEmbeddedDataSet` writes the layout from owned contents.
#ifndef JAPANESE_SEGMENTER_TOKENIZER_EMBEDDED_DATA_SET_H_
#define JAPANESE_SEGMENTER_TOKENIZER_EMBEDDED_DATA_SET_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "japanese_segmenter/text/string_piece.h"

namespace ruzen {
namespace tokenizer {

typedef std::pair<StringPiece, uint16_t> StringPieceAndUint16;
typedef std::pair<StringPiece, StringPiece> StringPiecePair;
typedef std::pair<uint32_t, uint32_t> Uint32Pair;

// The views; an empty array is null with count 0.
struct EmbeddedDataSet {
  const char* dictionary_image = nullptr;
  size_t dictionary_image_size = 0;
  const char* matrix = nullptr;
  size_t matrix_size = 0;
  const char* const* pos_names = nullptr;
  size_t pos_name_count = 0;
  // Followed by 0xFFFF.
  const uint16_t* pos_rule_ids = nullptr;
  // Null-terminated; each list is (lower, upper) pairs ended by (0xFFFF, 0xFFFF).
  const uint16_t* const* pos_ranges = nullptr;
  // Keys "surface\treading"; values the POS text after "名詞,接尾,助数詞,*,*,*,*,".
  const StringPiecePair* counter_suffix_begin = nullptr;
  const StringPiecePair* counter_suffix_end = nullptr;
  const char* const* number_readings = nullptr;
  size_t number_reading_count = 0;
  const StringPieceAndUint16* big_units = nullptr;
  size_t big_unit_count = 0;
  const StringPieceAndUint16* small_units = nullptr;
  size_t small_unit_count = 0;
  const Uint32Pair* euphonic_rules_begin = nullptr;
  const Uint32Pair* euphonic_rules_end = nullptr;
  const StringPieceAndUint16* digits_begin = nullptr;
  const StringPieceAndUint16* digits_end = nullptr;
  const StringPieceAndUint16* number_suffixes_begin = nullptr;
  const StringPieceAndUint16* number_suffixes_end = nullptr;
};

// The vectors behind the views, in file order.
struct AllocatedDataSet {
  std::vector<const char*> pos_names;
  std::vector<uint16_t> pos_rule_ids;
  std::vector<uint16_t> pos_range_values;
  std::vector<const uint16_t*> pos_range_lists;
  std::vector<StringPiecePair> counter_suffixes;
  std::vector<const char*> number_readings;
  std::vector<StringPieceAndUint16> big_units;
  std::vector<StringPieceAndUint16> small_units;
  std::vector<Uint32Pair> euphonic_rules;
  std::vector<StringPieceAndUint16> digits;
  std::vector<StringPieceAndUint16> number_suffixes;
};

// Decodes `data` (4-aligned). False with an ERROR line when an element is
// cut short, the image or the matrix is misaligned, or bytes are left over
// (other than an earlier writer's trailer that matches); the views must then
// not be used.
bool DeserializeEmbeddedDataSet(StringPiece data, AllocatedDataSet* allocated,
                                EmbeddedDataSet* data_set);

// Readers over a shrinking view: each reads one element, advances `data`
// past it and returns false (leaving `data` unchanged) when it is cut short.
uint16_t DeserializeUint16(const char* bytes);
uint32_t DeserializeUint32(const char* bytes);
bool ReadUint16(StringPiece* data, uint16_t* value);
bool ReadUint32(StringPiece* data, uint32_t* value);
bool ReadCharArray(StringPiece* data, StringPiece* bytes);
bool ReadStringPiece(StringPiece* data, StringPiece* text);
bool ReadArrayOfCStrings(StringPiece* data, std::vector<const char*>* strings);
bool ReadArrayOfStringPieceAndUint16(StringPiece* data, std::vector<StringPieceAndUint16>* pairs);
inline bool ReadMapFromStringPieceToUint16(StringPiece* data,
                                           std::vector<StringPieceAndUint16>* pairs) {
  return ReadArrayOfStringPieceAndUint16(data, pairs);
}
bool ReadMapFromUint32ToUint32(StringPiece* data, std::vector<Uint32Pair>* pairs);
bool ReadMapFromStringPieceToStringPiece(StringPiece* data, std::vector<StringPiecePair>* pairs);

// What a writer puts into a data set. The maps are written sorted by key.
struct DataSetContents {
  std::string dictionary_image;
  std::string matrix;
  std::vector<std::string> pos_names;
  std::vector<uint16_t> pos_rule_ids;
  std::vector<std::vector<std::pair<uint16_t, uint16_t>>> pos_ranges;
  std::vector<std::pair<std::string, std::string>> counter_suffixes;
  std::vector<std::string> number_readings;
  std::vector<std::pair<std::string, uint16_t>> big_units;
  std::vector<std::pair<std::string, uint16_t>> small_units;
  std::vector<std::pair<uint32_t, uint32_t>> euphonic_rules;
  std::vector<std::pair<std::string, uint16_t>> digits;
  std::vector<std::pair<std::string, uint16_t>> number_suffixes;
};

// `layout` (a data set without a trailer) with the earlier writer's trailer
// that matches it; for tests and harnesses that check such data sets.
std::string SealedDataSet(StringPiece layout);
// The bytes of a data set before an earlier writer's trailer (all of them
// without one).
StringPiece DataSetLayout(StringPiece data);

// Writes `contents` into `out`, laid out as above. False with `error` set for a string holding
// a NUL, a duplicate map key or an element too long for its u32 count.
bool SerializeEmbeddedDataSet(const DataSetContents& contents, std::string* out,
                              std::string* error);

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TOKENIZER_EMBEDDED_DATA_SET_H_
