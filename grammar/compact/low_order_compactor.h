// Arc compactors for grammar transducers over the standard tropical arc,
// used with OpenFst's CompactFst (CompactArcCompactor, 32-bit offsets):
//
//   LowOrderCompactor<Arc, I, O>          labels and next states narrowed to
//                                         the unsigned types I, O and S, the
//                                         weight stored as half-float bits;
//   LabelDensifyingCompactor<Arc, I, O>   the same after mapping the labels
//                                         that occur on each side onto dense
//                                         indices 0, 1, 2, ... (rank order).
//
// Each arc becomes one Element {weight, ilabel, olabel, nextstate} at natural
// alignment. The all-ones value of a field is reserved: an element whose
// ilabel holds it carries its state's final weight and comes first among the
// state's elements.
//
// Compact() requires every value to fit its field (and, for the densifying
// compactor, every label to be in its maps); a violation is a broken caller
// invariant and fatal. Build compact FSTs through MakeCompactFst
// (compact_fst_maker.h), which checks the FST first and fails softly.
#ifndef GRAMMAR_COMPACT_LOW_ORDER_COMPACTOR_H_
#define GRAMMAR_COMPACT_LOW_ORDER_COMPACTOR_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/packed/binary16.h"
#include "grammar/compact/compact_io.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace internal {

// Range test of a stored field of unsigned type T: the all-ones value is
// reserved, so values lie in [0, max(T)).
template <class T>
struct Unsigned {
  static constexpr T kAllOnes = std::numeric_limits<T>::max();
  static bool IsInRange(int64_t value) {
    return value >= 0 && static_cast<uint64_t>(value) < static_cast<uint64_t>(kAllOnes);
  }
};

// "low_order_" or another prefix followed by the byte sizes of the four
// fields, e.g. "low_order_1124".
std::string LowOrderTypeName(const std::string& prefix, int isize, int osize, int wsize,
                             int ssize);

}  // namespace internal

template <class A, class I, class O, class W = uint16_t, class S = uint32_t>
class LowOrderCompactor {
 public:
  using Arc = A;
  using Label = typename Arc::Label;
  using StateId = typename Arc::StateId;
  using Weight = typename Arc::Weight;
  using CompactILabel = I;
  using CompactOLabel = O;
  using CompactWeight = W;
  using CompactStateId = S;

  struct Element {
    W weight;
    I ilabel;
    O olabel;
    S nextstate;
  };

  Element Compact(StateId /*s*/, const Arc& arc) const {
    Element element;
    // Padding bytes are written to files as they are: keep them zero.
    std::memset(&element, 0, sizeof(element));
    element.weight = speech::Binary16::FromFloat(arc.weight.Value());
    if (arc.ilabel == kNoLabel) {
      CHECK_EQ(kNoLabel, arc.olabel) << " " << kNoLabel << "==" << arc.olabel;
      CHECK_EQ(kNoStateId, arc.nextstate) << " " << kNoStateId << "==" << arc.nextstate;
      element.ilabel = internal::Unsigned<I>::kAllOnes;
      element.olabel = internal::Unsigned<O>::kAllOnes;
      element.nextstate = internal::Unsigned<S>::kAllOnes;
      return element;
    }
    CHECK(internal::Unsigned<CompactILabel>::IsInRange(arc.ilabel));
    CHECK(internal::Unsigned<CompactOLabel>::IsInRange(arc.olabel));
    CHECK(internal::Unsigned<CompactStateId>::IsInRange(arc.nextstate));
    element.ilabel = static_cast<I>(arc.ilabel);
    element.olabel = static_cast<O>(arc.olabel);
    element.nextstate = static_cast<S>(arc.nextstate);
    return element;
  }

  Arc Expand(StateId /*s*/, const Element& element, uint8 flags = kArcValueFlags) const {
    const Weight weight = (flags & kArcWeightValue)
                              ? Weight(speech::Binary16::ToFloat(element.weight))
                              : Weight::One();
    if (element.ilabel == internal::Unsigned<I>::kAllOnes) {
      return Arc(kNoLabel, kNoLabel, weight, kNoStateId);
    }
    return Arc(element.ilabel, element.olabel, weight, element.nextstate);
  }

  ssize_t Size() const { return -1; }
  uint64 Properties() const { return 0; }

  // False (after an ERROR line naming the arc) when a label or next state
  // does not fit; weights a half float cannot hold only warn.
  bool Compatible(const Fst<Arc>& fst) const;

  static const std::string& Type() {
    static const std::string* const type = new std::string(internal::LowOrderTypeName(
        "low_order_", sizeof(I), sizeof(O), sizeof(W), sizeof(S)));
    return *type;
  }

  // The compactor has no data of its own.
  bool Write(std::ostream& /*strm*/) const { return true; }
  static LowOrderCompactor* Read(std::istream& /*strm*/) { return new LowOrderCompactor; }
};

namespace internal {

// Logs "Problematic weight ..." at WARNING for a finite non-zero weight
// whose magnitude a half float cannot hold.
void WarnOnProblematicWeight(float weight, int64_t state, int64_t nextstate);

}  // namespace internal

template <class A, class I, class O, class W, class S>
bool LowOrderCompactor<A, I, O, W, S>::Compatible(const Fst<Arc>& fst) const {
  for (StateIterator<Fst<Arc>> siter(fst); !siter.Done(); siter.Next()) {
    const StateId s = siter.Value();
    for (ArcIterator<Fst<Arc>> aiter(fst, s); !aiter.Done(); aiter.Next()) {
      const Arc& arc = aiter.Value();
      if (static_cast<uint32_t>(arc.ilabel) >= internal::Unsigned<I>::kAllOnes) {
        LOG(ERROR) << "Incompatible input label " << arc.ilabel << " on arc from state " << s
                   << " to state " << arc.nextstate;
        return false;
      }
      if (static_cast<uint32_t>(arc.olabel) >= internal::Unsigned<O>::kAllOnes) {
        LOG(ERROR) << "Incompatible output label " << arc.olabel << " on arc from state " << s
                   << " to state " << arc.nextstate;
        return false;
      }
      internal::WarnOnProblematicWeight(arc.weight.Value(), s, arc.nextstate);
      if (arc.nextstate < 0) {
        LOG(ERROR) << "Incompatible target state id " << arc.nextstate << " on arc from state "
                   << s << " to state " << arc.nextstate;
        return false;
      }
    }
  }
  return true;
}

template <class A, class I, class O, class W = uint16_t, class S = uint32_t>
class LabelDensifyingCompactor {
 public:
  using Arc = A;
  using Label = typename Arc::Label;
  using StateId = typename Arc::StateId;
  using Weight = typename Arc::Weight;
  using LowOrder = LowOrderCompactor<A, I, O, W, S>;
  using Element = typename LowOrder::Element;

  static constexpr int32_t kFileVersion = 1;

  // Empty tables and maps: can compact nothing.
  LabelDensifyingCompactor() : LabelDensifyingCompactor(std::make_shared<Tables>()) {}

  // Each side's table is its labels in ascending order; a label's dense
  // index is its rank.
  LabelDensifyingCompactor(const std::set<Label>& ilabels, const std::set<Label>& olabels)
      : LabelDensifyingCompactor(MakeTables(ilabels, olabels)) {}

  // Copies share the (immutable) tables and maps.
  LabelDensifyingCompactor(const LabelDensifyingCompactor&) = default;

  Element Compact(StateId s, Arc arc) const {
    if (arc.ilabel != kNoLabel) arc.ilabel = DenseIndex(tables_->imap, arc.ilabel);
    if (arc.olabel != kNoLabel) arc.olabel = DenseIndex(tables_->omap, arc.olabel);
    return low_order_.Compact(s, arc);
  }

  // A dense index outside its table (only a damaged file holds one) expands
  // to kNoLabel, which matches no label.
  Arc Expand(StateId s, const Element& element, uint8 flags = kArcValueFlags) const {
    Arc arc = low_order_.Expand(s, element, flags);
    if (arc.ilabel != kNoLabel) {
      arc.ilabel = static_cast<size_t>(arc.ilabel) < isize_ ? itable_[arc.ilabel] : kNoLabel;
    }
    if (arc.olabel != kNoLabel) {
      arc.olabel = static_cast<size_t>(arc.olabel) < osize_ ? otable_[arc.olabel] : kNoLabel;
    }
    return arc;
  }

  ssize_t Size() const { return -1; }
  uint64 Properties() const { return 0; }
  bool Compatible(const Fst<Arc>& /*fst*/) const { return true; }

  static const std::string& Type() {
    static const std::string* const type = new std::string(internal::LowOrderTypeName(
        "low_order_label_densifying_", sizeof(I), sizeof(O), sizeof(W), sizeof(S)));
    return *type;
  }

  const std::vector<int32_t>& InputLabels() const { return tables_->itable; }
  const std::vector<int32_t>& OutputLabels() const { return tables_->otable; }

  // int32 version 1, then each table as an int64 count and int32 labels.
  bool Write(std::ostream& strm) const {
    internal::WriteValue(strm, kFileVersion);
    WriteTable(strm, tables_->itable);
    WriteTable(strm, tables_->otable);
    return static_cast<bool>(strm);
  }

  // The tables only (the maps stay empty: a read compactor expands but does
  // not compact); null after an ERROR line on a wrong version or a short or
  // damaged stream.
  static LabelDensifyingCompactor* Read(std::istream& strm) {
    int32_t version = 0;
    if (!internal::ReadValue(strm, &version)) {
      LOG(ERROR) << "LabelDensifyingCompactor::Read: failed to read the version";
      return nullptr;
    }
    if (version != kFileVersion) {
      LOG(ERROR) << "LabelDensifyingCompactor::Read: wrong file version: " << version
                 << ", expecting: " << kFileVersion;
      return nullptr;
    }
    auto tables = std::make_shared<Tables>();
    if (!ReadTable(strm, &tables->itable) || !ReadTable(strm, &tables->otable)) {
      LOG(ERROR) << "LabelDensifyingCompactor::Read: failed to read the label tables";
      return nullptr;
    }
    return new LabelDensifyingCompactor(std::move(tables));
  }

 private:
  struct Tables {
    std::vector<int32_t> itable;
    std::unordered_map<int32_t, int32_t> imap;
    std::vector<int32_t> otable;
    std::unordered_map<int32_t, int32_t> omap;
  };

  explicit LabelDensifyingCompactor(std::shared_ptr<const Tables> tables)
      : tables_(std::move(tables)),
        itable_(tables_->itable.data()),
        isize_(tables_->itable.size()),
        otable_(tables_->otable.data()),
        osize_(tables_->otable.size()) {}

  static std::shared_ptr<const Tables> MakeTables(const std::set<Label>& ilabels,
                                                  const std::set<Label>& olabels) {
    auto tables = std::make_shared<Tables>();
    for (Label label : ilabels) {
      tables->imap[label] = tables->itable.size();
      tables->itable.push_back(label);
    }
    for (Label label : olabels) {
      tables->omap[label] = tables->otable.size();
      tables->otable.push_back(label);
    }
    return tables;
  }

  static Label DenseIndex(const std::unordered_map<int32_t, int32_t>& map, Label label) {
    const auto it = map.find(label);
    CHECK(it != map.end()) << " label " << label << " is not in the compactor's label map";
    return it->second;
  }

  static void WriteTable(std::ostream& strm, const std::vector<int32_t>& table) {
    internal::WriteValue(strm, static_cast<int64_t>(table.size()));
    strm.write(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(int32_t));
  }

  static bool ReadTable(std::istream& strm, std::vector<int32_t>* table) {
    int64_t count = 0;
    if (!internal::ReadValue(strm, &count) || count < 0) return false;
    const int64_t left = internal::BytesLeft(strm);
    if (left >= 0 && count > left / static_cast<int64_t>(sizeof(int32_t))) return false;
    // In steps, so that a damaged count on a stream of unknown length fails
    // at its end instead of allocating the count up front.
    constexpr int64_t kStep = 1 << 16;
    table->clear();
    for (int64_t done = 0; done < count;) {
      const int64_t n = std::min(kStep, count - done);
      table->resize(done + n);
      strm.read(reinterpret_cast<char*>(table->data() + done), n * sizeof(int32_t));
      if (!strm) return false;
      done += n;
    }
    return true;
  }

  LowOrder low_order_;
  std::shared_ptr<const Tables> tables_;
  // Views of the shared tables for the expansion path.
  const int32_t* itable_;
  size_t isize_;
  const int32_t* otable_;
  size_t osize_;
};

}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_LOW_ORDER_COMPACTOR_H_
