/*
 * Converts the big-endian data set bytes into pointer views and back. `DeserializeEmbeddedDataSet`
 * lets `ReadElements` eat through a shrinking view in one fixed order, collecting index vectors in
 * an `AllocatedDataSet`, and then publishes pointers to those vectors and to the bytes through an
 * `EmbeddedDataSet`; the allocated set must therefore live as long as the views and stay
 * unmodified. `SerializeEmbeddedDataSet` writes the same order, so a change to the layout has to
 * be made on both sides. The bytes carry no end markers for the POS lists: the reader adds them.
 */
#include "japanese_segmenter/tokenizer/embedded_data_set.h"

#include <algorithm>
#include <cstring>

#include "base/packed/checksum.h"
#include "japanese_segmenter/base/logging.h"

namespace ruzen {
namespace tokenizer {
namespace {

constexpr uint16_t kEnd16 = 0xFFFF;
const char kTrailerTag[] = "JDSSUM01";

bool Aligned(const char* p) { return reinterpret_cast<uintptr_t>(p) % 4 == 0; }

// Reads a u32 count of elements each at least `min_bytes` long; a count
// the remaining bytes cannot hold fails at once (no huge reservations).
bool ReadCount(StringPiece* data, size_t min_bytes, uint32_t* count) {
  StringPiece rest = *data;
  // Dividing avoids the overflow that `*count * min_bytes` could have: with 10 bytes left and
  // `min_bytes` 3, a count of 3 passes and 4 fails. Callers with fixed-size elements may then read
  // them without further checks.
  if (!ReadUint32(&rest, count) || *count > rest.size() / min_bytes) return false;
  *data = rest;
  return true;
}

// ---- Writer helpers.
void PutU16(uint32_t v, std::string* out) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v));
}
void PutU32(uint32_t v, std::string* out) {
  PutU16(v >> 16, out);
  PutU16(v & 0xFFFF, out);
}
bool PutCString(const std::string& s, std::string* out, std::string* error) {
  // The reader ends a string at the first NUL, so one inside would cut it and shift the elements
  // after it.
  if (s.find('\0') != std::string::npos) {
    *error = "a string holds a NUL byte";
    return false;
  }
  out->append(s);
  out->push_back('\0');
  return true;
}
bool PutCount(size_t n, std::string* out, std::string* error) {
  if (n > 0xFFFFFFFFu) {
    *error = "an element is too long for its u32 count";
    return false;
  }
  PutU32(static_cast<uint32_t>(n), out);
  return true;
}
template <typename T>
bool SortedUnique(std::vector<std::pair<std::string, T>>* pairs, std::string* error) {
  // Sorting brings equal keys together even when their values differ, so comparing neighbours
  // finds each duplicate. `std::string` compares bytes as unsigned, which makes the file order
  // bytewise.
  std::sort(pairs->begin(), pairs->end());
  for (size_t i = 1; i < pairs->size(); ++i) {
    if ((*pairs)[i - 1].first == (*pairs)[i].first) {
      *error = "duplicate map key \"" + (*pairs)[i].first + "\"";
      return false;
    }
  }
  return true;
}
bool PutStringU16(const std::vector<std::pair<std::string, uint16_t>>& pairs, std::string* out,
                  std::string* error) {
  if (!PutCount(pairs.size(), out, error)) return false;
  for (const auto& p : pairs) {
    if (!PutCString(p.first, out, error)) return false;
    PutU16(p.second, out);
  }
  return true;
}

}  // namespace

uint16_t DeserializeUint16(const char* bytes) {
  // Plain `char` may be signed; through `uint8_t` a byte such as 0xAB stays 171 rather than
  // turning negative and spoiling the upper bits. The caller must have checked that two bytes are
  // there.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t DeserializeUint32(const char* bytes) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes);
  // The bytes are widened before the shift: as a promoted `int`, 0x80 << 24 would reach the sign
  // bit.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool ReadUint16(StringPiece* data, uint16_t* value) {
  if (data->size() < 2) return false;
  *value = DeserializeUint16(data->data());
  data->remove_prefix(2);
  return true;
}

bool ReadUint32(StringPiece* data, uint32_t* value) {
  if (data->size() < 4) return false;
  *value = DeserializeUint32(data->data());
  data->remove_prefix(4);
  return true;
}

bool ReadCharArray(StringPiece* data, StringPiece* bytes) {
  // Works on a copy, so that a length larger than the remaining bytes leaves `*data` in front of
  // the length field.
  StringPiece rest = *data;
  uint32_t length;
  if (!ReadUint32(&rest, &length) || length > rest.size()) return false;
  *bytes = rest.substr(0, length);
  rest.remove_prefix(length);
  *data = rest;
  return true;
}

bool ReadStringPiece(StringPiece* data, StringPiece* text) {
  const void* nul = std::memchr(data->data(), '\0', data->size());
  if (data->empty() || nul == nullptr) return false;
  // The view leaves out the NUL, but that byte still follows it, which lets callers use
  // `text->data()` as a C string. From a, NUL, b, NUL it takes a and leaves b, NUL.
  const size_t length = static_cast<const char*>(nul) - data->data();
  *text = data->substr(0, length);
  data->remove_prefix(length + 1);
  return true;
}

bool ReadArrayOfCStrings(StringPiece* data, std::vector<const char*>* strings) {
  StringPiece rest = *data;
  uint32_t count;
  // Even an empty string takes its NUL, hence a minimum of 1 byte. On a later failure `*strings`
  // keeps what was read so far.
  if (!ReadCount(&rest, 1, &count)) return false;
  strings->clear();
  strings->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    StringPiece text;
    if (!ReadStringPiece(&rest, &text)) return false;
    strings->push_back(text.data());
  }
  *data = rest;
  return true;
}

bool ReadArrayOfStringPieceAndUint16(StringPiece* data, std::vector<StringPieceAndUint16>* pairs) {
  StringPiece rest = *data;
  uint32_t count;
  // An empty string's NUL and the u16 make 3 bytes.
  if (!ReadCount(&rest, 3, &count)) return false;
  pairs->clear();
  pairs->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    StringPiece text;
    uint16_t value;
    if (!ReadStringPiece(&rest, &text) || !ReadUint16(&rest, &value)) return false;
    pairs->emplace_back(text, value);
  }
  *data = rest;
  return true;
}

bool ReadMapFromUint32ToUint32(StringPiece* data, std::vector<Uint32Pair>* pairs) {
  StringPiece rest = *data;
  uint32_t count;
  if (!ReadCount(&rest, 8, &count)) return false;
  pairs->clear();
  pairs->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key, value;
    // The results can be ignored: `ReadCount` has made sure of 8 bytes for each pair.
    ReadUint32(&rest, &key);
    ReadUint32(&rest, &value);
    pairs->emplace_back(key, value);
  }
  *data = rest;
  return true;
}

bool ReadMapFromStringPieceToStringPiece(StringPiece* data, std::vector<StringPiecePair>* pairs) {
  StringPiece rest = *data;
  uint32_t count;
  if (!ReadCount(&rest, 2, &count)) return false;
  pairs->clear();
  pairs->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    StringPiece key, value;
    if (!ReadStringPiece(&rest, &key) || !ReadStringPiece(&rest, &value)) return false;
    pairs->emplace_back(key, value);
  }
  *data = rest;
  return true;
}

namespace {

// Reads the layout in order into `a`; the name of the element that cannot
// be read, or null.
const char* ReadElements(StringPiece* rest, AllocatedDataSet* a, StringPiece* image,
                         StringPiece* matrix) {
  if (!ReadCharArray(rest, image)) return "dictionary image";
  if (!Aligned(image->data())) return "dictionary image (not 4-aligned)";
  // An image of 5 bytes gives (4 - 1) % 4 = 3, and one of 8 gives 4 % 4 = 0. Skipping the padding
  // puts the matrix length, and so the matrix, at a multiple of 4 again. The values of the padding
  // bytes are not looked at.
  const size_t padding = (4 - image->size() % 4) % 4;
  if (rest->size() < padding) return "padding after the dictionary image";
  rest->remove_prefix(padding);
  if (!ReadCharArray(rest, matrix)) return "connection matrix";
  if (!Aligned(matrix->data())) return "connection matrix (not 4-aligned)";
  if (!ReadArrayOfCStrings(rest, &a->pos_names)) return "POS names";
  uint32_t count;
  if (!ReadCount(rest, 2, &count)) return "POS rule ids";
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t id;
    ReadUint16(rest, &id);
    a->pos_rule_ids.push_back(id);
  }
  // The marker is added even to an empty list, so the pointer published later is never null.
  a->pos_rule_ids.push_back(kEnd16);
  uint32_t lists;
  // Each list takes at least the 4 bytes of its own count.
  if (!ReadCount(rest, 4, &lists)) return "POS ranges";
  std::vector<size_t> starts;
  for (uint32_t l = 0; l < lists; ++l) {
    uint32_t pairs;
    if (!ReadCount(rest, 4, &pairs)) return "POS ranges";
    // Offsets are kept instead of pointers because `pos_range_values` may move as it grows; the
    // pointers are made once the last list is in. Lists {(1, 2)} and {} start at 0 and 4: one pair
    // and its end marker take four values.
    starts.push_back(a->pos_range_values.size());
    for (uint32_t i = 0; i < 2 * pairs; ++i) {
      uint16_t v;
      ReadUint16(rest, &v);
      a->pos_range_values.push_back(v);
    }
    a->pos_range_values.push_back(kEnd16);
    a->pos_range_values.push_back(kEnd16);
  }
  for (size_t start : starts) a->pos_range_lists.push_back(a->pos_range_values.data() + start);
  a->pos_range_lists.push_back(nullptr);
  if (!ReadMapFromStringPieceToStringPiece(rest, &a->counter_suffixes)) return "counter-suffix map";
  if (!ReadArrayOfCStrings(rest, &a->number_readings)) return "number readings";
  if (!ReadArrayOfStringPieceAndUint16(rest, &a->big_units)) return "big units";
  if (!ReadArrayOfStringPieceAndUint16(rest, &a->small_units)) return "small units";
  if (!ReadMapFromUint32ToUint32(rest, &a->euphonic_rules)) return "euphonic rules";
  if (!ReadMapFromStringPieceToUint16(rest, &a->digits)) return "digits";
  if (!ReadMapFromStringPieceToUint16(rest, &a->number_suffixes)) return "number suffixes";
  return nullptr;
}

}  // namespace

std::string SealedDataSet(StringPiece layout) {
  std::string bytes(layout.data(), layout.size());
  speech::AppendChecksumTrailer(kTrailerTag, &bytes);
  return bytes;
}

StringPiece DataSetLayout(StringPiece data) {
  const size_t trailer = speech::kChecksumTrailerSize;
  if (data.size() < trailer || memcmp(data.data() + data.size() - trailer, kTrailerTag, 8) != 0) {
    return data;
  }
  return data.substr(0, data.size() - trailer);
}

bool DeserializeEmbeddedDataSet(StringPiece data, AllocatedDataSet* a, EmbeddedDataSet* d) {
  *a = AllocatedDataSet();
  *d = EmbeddedDataSet();
  StringPiece rest = data, image, matrix;
  if (const char* failed = ReadElements(&rest, a, &image, &matrix)) {
    RUZEN_ERROR << "Dictionary data set: cannot read the " << failed;
    return false;
  }
  // An earlier writer ended data sets with a checksum trailer: the one
  // thing allowed after the last map, when it matches every byte before it.
  size_t layout_size = 0;
  // Looked for only after the elements have been read, and only when exactly a trailer's length is
  // left, so the same tag inside an image or a string is not mistaken for one.
  if (rest.size() == speech::kChecksumTrailerSize &&
      memcmp(rest.data(), kTrailerTag, 8) == 0) {
    if (!speech::HasChecksumTrailer(kTrailerTag, data.data(), data.size(), &layout_size)) {
      RUZEN_ERROR << "Dictionary data set: damaged (its checksum does not match)";
      return false;
    }
    rest = StringPiece();
  }
  if (!rest.empty()) {
    RUZEN_ERROR << "Dictionary data set: " << rest.size() << " bytes follow the last map";
    return false;
  }
  // An empty view or vector may still have a non-null `data()`, so the null promised for empty
  // arrays is set explicitly.
  d->dictionary_image = image.empty() ? nullptr : image.data();
  d->dictionary_image_size = image.size();
  d->matrix = matrix.empty() ? nullptr : matrix.data();
  d->matrix_size = matrix.size();
  d->pos_names = a->pos_names.empty() ? nullptr : a->pos_names.data();
  d->pos_name_count = a->pos_names.size();
  d->pos_rule_ids = a->pos_rule_ids.data();
  d->pos_ranges = a->pos_range_lists.data();
  auto range = [](const auto& v, auto* begin, auto* end) {
    *begin = v.empty() ? nullptr : v.data();
    *end = v.empty() ? nullptr : v.data() + v.size();
  };
  range(a->counter_suffixes, &d->counter_suffix_begin, &d->counter_suffix_end);
  d->number_readings = a->number_readings.empty() ? nullptr : a->number_readings.data();
  d->number_reading_count = a->number_readings.size();
  d->big_units = a->big_units.empty() ? nullptr : a->big_units.data();
  d->big_unit_count = a->big_units.size();
  d->small_units = a->small_units.empty() ? nullptr : a->small_units.data();
  d->small_unit_count = a->small_units.size();
  range(a->euphonic_rules, &d->euphonic_rules_begin, &d->euphonic_rules_end);
  range(a->digits, &d->digits_begin, &d->digits_end);
  range(a->number_suffixes, &d->number_suffixes_begin, &d->number_suffixes_end);
  return true;
}

bool SerializeEmbeddedDataSet(const DataSetContents& contents, std::string* out,
                              std::string* error) {
  // The padding below is counted from the start of `out`, so it has to start empty. On failure
  // `out` is left with the elements written so far.
  out->clear();
  if (!PutCount(contents.dictionary_image.size(), out, error)) return false;
  out->append(contents.dictionary_image);
  while (out->size() % 4 != 0) out->push_back('\0');
  if (!PutCount(contents.matrix.size(), out, error)) return false;
  out->append(contents.matrix);
  if (!PutCount(contents.pos_names.size(), out, error)) return false;
  for (const std::string& name : contents.pos_names) {
    if (!PutCString(name, out, error)) return false;
  }
  if (!PutCount(contents.pos_rule_ids.size(), out, error)) return false;
  for (uint16_t id : contents.pos_rule_ids) PutU16(id, out);
  if (!PutCount(contents.pos_ranges.size(), out, error)) return false;
  for (const auto& list : contents.pos_ranges) {
    if (!PutCount(list.size(), out, error)) return false;
    for (const auto& r : list) {
      PutU16(r.first, out);
      PutU16(r.second, out);
    }
  }
  auto suffixes = contents.counter_suffixes;
  if (!SortedUnique(&suffixes, error) || !PutCount(suffixes.size(), out, error)) return false;
  for (const auto& p : suffixes) {
    if (!PutCString(p.first, out, error) || !PutCString(p.second, out, error)) return false;
  }
  if (!PutCount(contents.number_readings.size(), out, error)) return false;
  for (const std::string& r : contents.number_readings) {
    if (!PutCString(r, out, error)) return false;
  }
  // The unit tables go out in the caller's order and may repeat a string; the maps are sorted and
  // refuse duplicates.
  if (!PutStringU16(contents.big_units, out, error) ||
      !PutStringU16(contents.small_units, out, error)) {
    return false;
  }
  // Integer keys need their own duplicate check, because `SortedUnique` builds its message from
  // string keys. Sorted as numbers, {7, 1} and {2, 65536} come out with key 2 first.
  auto rules = contents.euphonic_rules;
  std::sort(rules.begin(), rules.end());
  for (size_t i = 1; i < rules.size(); ++i) {
    if (rules[i - 1].first == rules[i].first) {
      *error = "duplicate euphonic rule key " + std::to_string(rules[i].first);
      return false;
    }
  }
  if (!PutCount(rules.size(), out, error)) return false;
  for (const auto& r : rules) {
    PutU32(r.first, out);
    PutU32(r.second, out);
  }
  auto digits = contents.digits;
  auto number_suffixes = contents.number_suffixes;
  // `||` runs left to right: each map is sorted before it is written, and the digits go out before
  // the number suffixes, as `ReadElements` expects.
  if (!SortedUnique(&digits, error) || !PutStringU16(digits, out, error) ||
      !SortedUnique(&number_suffixes, error) || !PutStringU16(number_suffixes, out, error)) {
    return false;
  }
  return true;
}

}  // namespace tokenizer
}  // namespace ruzen
