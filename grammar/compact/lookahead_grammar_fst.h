// Look-ahead grammar FSTs: a compact grammar FST (densifying compactor,
// bit-packed store) carrying the label-reachability data of its input or
// output side as an add-on, so that OpenFst's composition looks ahead and
// prunes dead paths. Ten types, registered with OpenFst when the library is
// loaded:
//   "compact_low_order_label_densifying_<I><O>24_shrunk_array_ilabel_lookahead"
//   "compact_low_order_label_densifying_<I><O>24_shrunk_array_olabel_lookahead"
// for label widths (I, O) in {11, 12, 21, 22, 44}. The looked-ahead side's
// labels are stored as reachability indices: before composing, the other
// operand's matching side must be relabelled into them
// (RelabelKnownLookAheadFstTypes). For speed, a rule is expanded once into a
// twin over ConstFst with the same type name and the same (shared) data
// (ExpandKnownLookAheadFstTypes).
#ifndef GRAMMAR_COMPACT_LOOKAHEAD_GRAMMAR_FST_H_
#define GRAMMAR_COMPACT_LOOKAHEAD_GRAMMAR_FST_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "grammar/compact/compact_fst_maker.h"
#include "grammar/compact/compact_label_reachable_data.h"
#include "grammar/compact/fast_math_log_accumulator.h"
#include "grammar/compact/grammar_compact_fst.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace grm_utils {

// The ten look-ahead type names, in recognition order.
const std::vector<std::string>& LookAheadFstTypeNames();

// Creates a look-ahead FST of the registered type `type` from `fst`: the FST
// is compacted, the reachability of the looked-ahead side computed, that
// side relabelled into reachability indices and the result compacted again
// with label tables from the alphabets, which must hold every label of
// `fst` on their side. Returns a new FST owned by the caller, or null after
// an ERROR line (unknown type, a label outside its alphabet, labels or
// reachability intervals too wide for the type, a final state on a cycle).
Fst<StdArc>* CreateLookAheadFst(const std::string& type, const Fst<StdArc>& fst,
                                const std::set<int>& ialphabet, const std::set<int>& oalphabet);

// The expanded twin of a look-ahead rule (or another copy of a twin), over
// ConstFst, with the same type name and sharing the rule's reachability
// data; the caller owns it and `fst` is left as it is. Null, with nothing
// logged, when `fst` is not of a look-ahead type above.
Fst<StdArc>* ExpandKnownLookAheadFstTypes(const Fst<StdArc>& fst);

// True when `fst` is already an expanded twin.
bool IsExpandedLookAheadFst(const Fst<StdArc>& fst);

// Relabels the side of `fst` that composes with `lookahead` (its output
// labels for an input-label rule, its input labels for an output-label
// rule) into the rule's reachability indices, sorts its arcs by that side
// and clears that side's symbols. Labels the rule never saw get indices
// above the rule's, which match nothing. False with `fst` unchanged when
// `lookahead` is not of a look-ahead type (nothing logged) or its data was
// stored without the label map (after an ERROR line).
bool RelabelKnownLookAheadFstTypes(const Fst<StdArc>& lookahead, MutableFst<StdArc>* fst);

namespace internal {

// The names of the look-ahead types over a compact grammar FST type, each
// 69 characters and a terminating zero.
template <class CompactFst>
struct LookAheadCompactFstHelper {
  static const char ilabel_lookahead_name[70];
  static const char olabel_lookahead_name[70];
};

#define GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(I, O)                                          \
  template <>                                                                                  \
  const char LookAheadCompactFstHelper<GrammarCompactFst<StdArc, I, O>>::ilabel_lookahead_name \
      [70];                                                                                    \
  template <>                                                                                  \
  const char LookAheadCompactFstHelper<GrammarCompactFst<StdArc, I, O>>::olabel_lookahead_name \
      [70];
GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(uint8_t, uint8_t)
GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(uint8_t, uint16_t)
GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(uint16_t, uint8_t)
GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(uint16_t, uint16_t)
GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES(uint32_t, uint32_t)
#undef GRAMMAR_COMPACT_DECLARE_LOOKAHEAD_NAMES

// Relabels a look-ahead FST's implementation into reachability indices and
// compacts it again (the initialiser of the look-ahead types).
template <class CompactFst, class T>
class CompactLabelLookAheadRelabeler {
 public:
  using Arc = typename CompactFst::Arc;
  using Label = typename Arc::Label;
  using Data = CompactLabelReachableData<Label, T>;
  using Reachable = LabelReachable<Arc, FastMathLogAccumulator<Arc>, Data>;

  // With the labels of the FST itself as the alphabets.
  template <class Impl>
  explicit CompactLabelLookAheadRelabeler(std::shared_ptr<Impl>* impl) {
    std::set<Label> ilabels, olabels;
    const auto& fst = (*impl)->GetFst();
    for (StateIterator<CompactFst> siter(fst); !siter.Done(); siter.Next()) {
      for (ArcIterator<CompactFst> aiter(fst, siter.Value()); !aiter.Done(); aiter.Next()) {
        ilabels.insert(aiter.Value().ilabel);
        olabels.insert(aiter.Value().olabel);
      }
    }
    Relabel(impl, ilabels, olabels);
  }

  // Expands the FST of *impl, relabels the side whose data its add-on pair
  // holds (the first when present) and replaces *impl by one over the
  // relabelled FST compacted with tables from the alphabets (the relabelled
  // side's mapped through the relabelling) and the same pair. False after an
  // ERROR line, *impl then unchanged.
  template <class Impl>
  static bool Relabel(std::shared_ptr<Impl>* impl, const std::set<Label>& ialphabet,
                      const std::set<Label>& oalphabet) {
    auto pair = (*impl)->GetSharedAddOn();
    const std::string type = (*impl)->Type();
    const bool relabel_input = pair->First() != nullptr;
    VectorFst<Arc> relabelled((*impl)->GetFst());
    Reachable reachable(relabel_input ? pair->SharedFirst() : pair->SharedSecond());
    reachable.Relabel(&relabelled, relabel_input);
    std::set<Label> ilabels, olabels;
    for (Label label : ialphabet) ilabels.insert(relabel_input ? reachable.Relabel(label) : label);
    for (Label label : oalphabet) olabels.insert(relabel_input ? label : reachable.Relabel(label));
    std::unique_ptr<CompactFst> compact(
        MakeDensifiedCompactFst<CompactFst>(relabelled, ilabels, olabels));
    if (compact == nullptr) return false;
    auto relabelled_impl = std::make_shared<Impl>(*compact, type);
    relabelled_impl->SetAddOn(pair);
    *impl = std::move(relabelled_impl);
    return true;
  }
};

// The look-ahead type over labels of widths I and O looking ahead on the
// input side (kInputSide) or the output side, and its expanded twin's parts.
template <class I, class O, bool kInputSide>
struct LookAheadTypes {
  using CompactFst = GrammarCompactFst<StdArc, I, O>;
  // Interval width: that of the looked-ahead side's labels.
  using T = std::conditional_t<kInputSide, I, O>;
  using Data = CompactLabelReachableData<int, T>;
  using Pair = AddOnPair<Data, Data>;
  using Accumulator = FastMathLogAccumulator<StdArc>;
  using Reachable = LabelReachable<StdArc, Accumulator, Data>;
  using Relabeler = CompactLabelLookAheadRelabeler<CompactFst, T>;

  static constexpr uint32 kTwinFlags =
      (kInputSide ? kInputLookAheadMatcher : kOutputLookAheadMatcher) | kLookAheadWeight |
      kLookAheadPrefix | kLookAheadEpsilons | kLookAheadNonEpsilonPrefix;
  static constexpr uint32 kFlags = kTwinFlags | kLookAheadKeepRelabelData;
  static constexpr const char* kName =
      kInputSide ? LookAheadCompactFstHelper<CompactFst>::ilabel_lookahead_name
                 : LookAheadCompactFstHelper<CompactFst>::olabel_lookahead_name;

  using Matcher = LabelLookAheadMatcher<SortedMatcher<CompactFst>, kFlags, Accumulator, Reachable>;
  using Fst = MatcherFst<CompactFst, Matcher, kName, Relabeler, Pair>;
  using TwinMatcher =
      LabelLookAheadMatcher<SortedMatcher<ConstFst<StdArc>>, kTwinFlags, Accumulator, Reachable>;
  using TwinBase =
      MatcherFst<ConstFst<StdArc>, TwinMatcher, kName, NullMatcherFstInit<TwinMatcher>, Pair>;
};

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_LOOKAHEAD_GRAMMAR_FST_H_
