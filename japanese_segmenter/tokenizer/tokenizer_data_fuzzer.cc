// Fuzzes the tokenizer's data: the input as a data set, as a connection
// matrix and as a dictionary image, each opened and then read (every matrix
// pair of a small matrix, prefix lookups of a short text); a data set is
// also loaded by the tokenizer, which then parses a short text with and
// without a reading span. Nothing is resealed: damaged bytes reach the
// readers as they are, and only the readers' own checks may refuse them.
//
// The first byte chooses (modulo 8): 0 a data set; 1 a matrix; 2 a
// dictionary image (its token lists checked at load unless bit 3 of the
// first byte is set); the input XORed over the small valid data set written
// here (3 and 7), over its dictionary image (4), over its matrix (5), or
// over its image and then its matrix, written into a data set by the
// writer (6), so that the fuzzer starts from valid files without seed
// files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

namespace {

using ruzen::StringPiece;
using namespace ruzen::tokenizer;

ReverseDictionaryCodec* codec = nullptr;
DataSetContents* small_contents = nullptr;
std::string* small_set = nullptr;

// Sums what lookups find; a dictionary whose token lists were checked at
// load against `pos_id_count` POS ids must give no POS id beyond them.
class Sink : public Dictionary::Callback {
 public:
  explicit Sink(int pos_id_count) : pos_id_count(pos_id_count) {}
  ResultType OnToken(StringPiece, const Dictionary::Token& t) override {
    if (pos_id_count > 0 && (t.lid >= pos_id_count || t.rid >= pos_id_count)) __builtin_trap();
    sum += t.cost + t.lid + t.value.size();
    return TRAVERSE_CONTINUE;
  }
  const int pos_id_count;
  size_t sum = 0;
};

void ReadMatrix(const char* data, size_t size) {
  auto connector = ruzen::Connector::Create(data, size, 16);
  if (connector == nullptr) return;
  const int n = std::min(connector->size(), 64);
  int64_t sum = 0;
  for (int r = 0; r < n; ++r) {
    for (int l = 0; l < n; ++l) sum += connector->GetTransitionCost(r, l);
  }
  (void)sum;
}

void ReadDictionary(const char* data, size_t size, int pos_id_count) {
  Dictionary dictionary;
  if (!dictionary.Init(codec, data, static_cast<int>(size), pos_id_count)) return;
  Sink sink(pos_id_count);
  const std::string text = "東京都の京都はカタカナでａｂｃ";
  for (size_t i = 0; i < text.size(); i += 3) dictionary.LookupPrefix(StringPiece(text).substr(i), &sink);
}

void ReadDataSet(const char* data, size_t size) {
  AllocatedDataSet allocated;
  EmbeddedDataSet set;
  if (!DeserializeEmbeddedDataSet(StringPiece(data, size), &allocated, &set)) return;
  ReadMatrix(set.matrix, set.matrix_size);
  auto connector = ruzen::Connector::Create(set.matrix, set.matrix_size, 16);
  if (connector != nullptr) ReadDictionary(set.dictionary_image, set.dictionary_image_size, connector->size());
  JapaneseTokenizer tokenizer;
  if (!tokenizer.Init(data, size)) return;
  const std::string text = "東京都の一万二千 ab 12";
  SegmentationConstraint span;
  span.type = SegmentationConstraint::kReading;
  span.length = 6;
  span.reading = "とーきょー";
  std::vector<Node> nodes;
  tokenizer.Parse(text, {}, &nodes);
  tokenizer.Parse(text, {span}, &nodes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  codec = new ReverseDictionaryCodec;
  DictionaryBuilder builder(codec);
  builder.Add({"東京", "とーきょー", 2000, 1, 2, 0});
  builder.Add({"東", "ひがし", 300, 2, 2, -1});
  builder.Add({"京都", "きょーと", 100, 0, 1, 3});
  small_contents = new DataSetContents;
  DataSetContents& contents = *small_contents;
  builder.Build(&contents.dictionary_image);
  std::string error;
  ruzen::WriteConnectionMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 1, &contents.matrix, &error);
  contents.pos_names = {"a", "b", "c"};
  contents.pos_rule_ids.assign(18, 1);
  contents.pos_ranges.resize(18);
  contents.pos_ranges[17] = {{2, 2}};
  contents.number_readings = {"まん", "いち"};
  contents.digits = {{"一", 1}};
  contents.big_units = {{"万", 0}};
  small_set = new std::string;
  SerializeEmbeddedDataSet(contents, small_set, &error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const StringPiece input(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto damaged = [&input](std::string bytes) {
    for (size_t i = 0; i < input.size() && i < bytes.size(); ++i) bytes[i] ^= input[i];
    return bytes;
  };
  const int mode = data[0] % 8;
  std::string bytes;
  switch (mode) {
    case 3:
    case 7:
      bytes = damaged(*small_set);
      break;
    case 4:
      bytes = damaged(small_contents->dictionary_image);
      break;
    case 5:
      bytes = damaged(small_contents->matrix);
      break;
    case 6: {
      const std::string& image = small_contents->dictionary_image;
      const std::string both = damaged(image + small_contents->matrix);
      DataSetContents contents = *small_contents;
      contents.dictionary_image = both.substr(0, image.size());
      contents.matrix = both.substr(image.size());
      std::string error;
      if (!SerializeEmbeddedDataSet(contents, &bytes, &error)) return 0;
      break;
    }
    default:
      bytes = input.as_string();
  }
  // A 4-aligned copy.
  std::vector<uint32_t> words(bytes.size() / 4 + 1);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(words.data()));
  const char* p = reinterpret_cast<const char*>(words.data());
  switch (mode) {
    case 1:
    case 5:
      ReadMatrix(p, bytes.size());
      break;
    case 2:
    case 4:
      // Token lists checked at load, or only as lookups decode them.
      ReadDictionary(p, bytes.size(), data[0] & 8 ? 0 : 4096);
      break;
    default:
      ReadDataSet(p, bytes.size());
  }
  return 0;
}
