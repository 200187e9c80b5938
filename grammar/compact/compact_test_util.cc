/*
 * Builds small deterministic FSTs and takes them through composition and serialization, so that a
 * compact FST can be compared with its vector source. RuleFst makes a rule from label lists such
 * as those in CompactTypes, BestPath composes an input with it, and WriteToString and
 * ReadFromString carry an FST through memory. Reading finds the concrete type by the name in the
 * stored header, so that type must be registered first.
 */
#include "grammar/compact/compact_test_util.h"

#include <sstream>

namespace nlp_fst {
namespace testing {

VectorFst<StdArc> RuleFst(const std::vector<int>& ilabels, const std::vector<int>& olabels,
                          int states, int arcs_per_state) {
  static const float kWeights[] = {0, 0.5, 1.25, 2, 0.75, 3.5};
  VectorFst<StdArc> fst;
  for (int s = 0; s < states; ++s) fst.AddState();
  fst.SetStart(0);
  const int n = ilabels.size();
  for (int s = 0; s < states; ++s) {
    for (int a = 0; a < arcs_per_state; ++a) {
      // Labels wrap around the list: with five labels and three arcs per state, state 3 takes k =
      // 9, 10, 11 mod 5 = 4, 0, 1. ilabels must not be empty, and olabels needs at least as many
      // entries.
      const int k = (s * arcs_per_state + a) % n;
      fst.AddArc(s, StdArc(ilabels[k], olabels[k], kWeights[(s + a) % 6], (s + a + 1) % states));
    }
    if (s % 3 == 2) fst.AddArc(s, StdArc(0, olabels[s % n], 0.5, (s + 2) % states));
    if (s % 2 == 1) fst.SetFinal(s, kWeights[s % 6]);
  }
  // Replaces the loop's weight when the last state is odd (state 3 of 4 goes from 2 to 0.25) and
  // gives even a ring of one state a final state.
  fst.SetFinal(states - 1, 0.25);
  ArcSort(&fst, ILabelCompare<StdArc>());
  return fst;
}

const std::vector<CompactTypeCase>& CompactTypes() {
  static const std::vector<int> kSmall = {0, 1, 7, 200, 254};
  static const std::vector<int> kWide = {0, 97, 70000, 123456, 1 << 30};
  static const auto* const types = new std::vector<CompactTypeCase>{
      {"compact_low_order_1124", kSmall, kSmall},
      {"compact_low_order_1124_shrunk_array", kSmall, kSmall},
      {"compact_low_order_label_densifying_1124", kWide, kWide},
      {"compact_low_order_label_densifying_1224", kWide, kWide},
      {"compact_low_order_label_densifying_2124", kWide, kWide},
      {"compact_low_order_label_densifying_2224", kWide, kWide},
      {"compact_low_order_label_densifying_4424", kWide, kWide},
      {"compact_low_order_label_densifying_1124_shrunk_array", kWide, kWide},
      {"compact_low_order_label_densifying_1224_shrunk_array", kWide, kWide},
      {"compact_low_order_label_densifying_2124_shrunk_array", kWide, kWide},
      {"compact_low_order_label_densifying_2224_shrunk_array", kWide, kWide},
      {"compact_low_order_label_densifying_4424_shrunk_array", kWide, kWide},
  };
  return *types;
}

VectorFst<StdArc> StringFst(const std::vector<int>& labels) {
  VectorFst<StdArc> fst;
  fst.SetStart(fst.AddState());
  for (int label : labels) {
    const auto next = fst.AddState();
    // State ids are consecutive, so next - 1 is the state added before. With no labels the start
    // state is also the final one.
    fst.AddArc(next - 1, StdArc(label, label, 0, next));
  }
  fst.SetFinal(fst.NumStates() - 1, 0);
  return fst;
}

VectorFst<StdArc> BestPath(const Fst<StdArc>& input, const Fst<StdArc>& rule) {
  VectorFst<StdArc> composed;
  // Compose needs one operand sorted on the shared labels; RuleFst's closing sort on input labels
  // provides that, so the input may be unsorted.
  Compose(input, rule, &composed);
  VectorFst<StdArc> best;
  ShortestPath(composed, &best);
  return best;
}

std::string WriteToString(const Fst<StdArc>& fst, bool align) {
  std::ostringstream out;
  FstWriteOptions opts("test");
  opts.align = align;
  fst.Write(out, opts);
  return out.str();
}

std::unique_ptr<Fst<StdArc>> ReadFromString(const std::string& bytes) {
  std::istringstream in(bytes);
  return std::unique_ptr<Fst<StdArc>>(Fst<StdArc>::Read(in, FstReadOptions("test")));
}

}  // namespace testing
}  // namespace nlp_fst
