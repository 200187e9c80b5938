// Internal: the tables and the search of the Japanese tokenizer, shared by
// the single-best parse and the n-best iterator. Lattice construction and
// Viterbi live in japanese_tokenizer.cc, number expressions in
// kanji_number.cc, reading spans in reading_span.cc, the n-best search in
// best_path_iterator.cc.
#ifndef JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_IMPL_H_
#define JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_IMPL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "japanese_segmenter/connector/connector.h"
#include "japanese_segmenter/dictionary/reverse_dictionary_codec.h"
#include "japanese_segmenter/lattice/lattice.h"
#include "japanese_segmenter/tokenizer/dictionary.h"
#include "japanese_segmenter/tokenizer/embedded_data_set.h"
#include "japanese_segmenter/tokenizer/japanese_tokenizer.h"

namespace ruzen {
namespace dictionary {

// POS ids by rule: the data set's rule-id table (ended by 0xFFFF) and its
// range lists (each (lower, upper) pairs ended by (0xFFFF, 0xFFFF); the
// list of lists ended by null). Both are checked by the tokenizer's Init.
class POSMatcher {
 public:
  enum Rule {
    kReadingSpan = 1,
    kNumber = 4,
    kKanjiNumber = 5,
    kNumberSuffix = 17,
  };
  POSMatcher(const uint16_t* rule_ids, const uint16_t* const* ranges)
      : rule_ids_(rule_ids), ranges_(ranges) {}
  uint16_t GetId(int rule) const { return rule_ids_[rule]; }
  // True when `id` lies in one of the ranges of list `rule`.
  bool IsInRange(int rule, uint16_t id) const;

 private:
  const uint16_t* rule_ids_;
  const uint16_t* const* ranges_;
};

}  // namespace dictionary

namespace tokenizer {

// Word costs the search gives generated nodes.
constexpr int32_t kUnknownWordCost = 100000;
constexpr int32_t kKanjiNumberCost = 550;
constexpr int32_t kReadingSpanCost = 8388607;  // 0x7FFFFF
constexpr int32_t kMaxPathCost = 1073741823;   // 0x3FFFFFFF

typedef ::ruzen::Node LatticeNode;
typedef std::pair<const SegmentationConstraint*, const SegmentationConstraint*> ConstraintSlice;

// True when a constraint of `slice` (sorted by position) lies at `pos`.
bool HasConstraintAt(ConstraintSlice slice, size_t pos);

// The reading without its accent suffix: cut before the last "_".
StringPiece RemovePronunciationType(StringPiece reading);

class JapaneseTokenizerImpl {
 public:
  JapaneseTokenizerImpl() = default;
  JapaneseTokenizerImpl(const JapaneseTokenizerImpl&) = delete;
  JapaneseTokenizerImpl& operator=(const JapaneseTokenizerImpl&) = delete;

  bool InitFromBytes(const char* data, size_t size);
  bool Init(const EmbeddedDataSet& data_set);

  // Checks the constraints, builds the lattice, runs Viterbi. False with an
  // ERROR line for constraints out of order or beyond the text.
  bool BuildLattice(StringPiece text, const std::vector<SegmentationConstraint>& constraints,
                    Lattice* lattice) const;
  // Output nodes of a path (without the sentence nodes).
  void MakeOutputNodes(const std::vector<const LatticeNode*>& path,
                       const std::vector<SegmentationConstraint>& constraints,
                       std::vector<tokenizer::Node>* nodes) const;
  bool Parse(StringPiece text, const std::vector<SegmentationConstraint>& constraints,
             std::vector<tokenizer::Node>* nodes) const;
  const Connector& connector() const { return *connector_; }

  // The lattice (japanese_tokenizer.cc).
  void MakeLattice(StringPiece text, const std::vector<SegmentationConstraint>& constraints,
                   Lattice* lattice) const;
  void MakeSubLattice(StringPiece text, size_t begin, size_t end, ConstraintSlice slice,
                      Lattice* lattice) const;
  void MakeSubLatticeForReading(StringPiece text, size_t begin, size_t end, StringPiece reading,
                                Lattice* lattice) const;
  void InsertDictionaryNodes(StringPiece text, size_t begin, size_t end, ConstraintSlice slice,
                             Lattice* lattice) const;
  void Viterbi(Lattice* lattice) const;

  // Number expressions (kanji_number.cc). Items are (byte length, reading id).
  typedef std::pair<size_t, uint16_t> Item;
  typedef std::pair<StringPiece, StringPiece> Piece;  // surface, reading
  size_t PrefixMatchKanjiNumber(StringPiece text, std::vector<Item>* items) const;
  size_t PrefixMatchKanjiNumberInternal(StringPiece text, std::vector<Item>* items,
                                        size_t first_big_unit) const;
  size_t PrefixMatchKanjiNumberLessThan10000(StringPiece text, std::vector<Item>* items) const;
  size_t PrefixMatchKanjiNumberLessThan10000Internal(StringPiece text, std::vector<Item>* items,
                                                     size_t first_small_unit) const;
  bool ParseKanjiNumberExpression(StringPiece text, std::vector<Piece>* pieces,
                                  bool* has_suffix) const;
  void ApplyKanjiNumberEuphonicRule(std::vector<Item>* items) const;
  void InsertGenerativeKanjiNumberNodes(StringPiece text, size_t begin, size_t end,
                                        ConstraintSlice slice, Lattice* lattice) const;

  // Reading spans (reading_span.cc).
  void InsertNodesForReading(StringPiece text, size_t begin, size_t end, StringPiece reading,
                             Lattice* lattice) const;
  void FindBestPathForReading(size_t begin, size_t end, StringPiece reading,
                              Lattice* lattice) const;

 private:
  // Every dictionary node whose key is a prefix of text[pos, end), none
  // ending at a constraint of `slice`, linked by bnext (last found first).
  LatticeNode* LookupNodes(StringPiece text, size_t pos, size_t end, ConstraintSlice slice,
                           Lattice* lattice) const;
  StringPiece PosName(uint16_t id) const;
  bool IsCounterSuffix(uint16_t lid, uint16_t rid) const;
  // The counter-suffix map's value for "surface\treading", or false.
  bool FindCounterSuffix(const std::string& key, StringPiece* value) const;

  std::unique_ptr<AllocatedDataSet> allocated_;
  EmbeddedDataSet data_set_;
  ReverseDictionaryCodec codec_;
  Dictionary dictionary_;
  std::unique_ptr<Connector> connector_;
  std::vector<StringPiece> pos_names_;
  std::unique_ptr<dictionary::POSMatcher> pos_matcher_;
  uint16_t number_id_ = 0;
  uint16_t kanji_number_id_ = 0;
  uint16_t number_suffix_id_ = 0;
  uint16_t reading_span_id_ = 0;
};

}  // namespace tokenizer
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TOKENIZER_JAPANESE_TOKENIZER_IMPL_H_
