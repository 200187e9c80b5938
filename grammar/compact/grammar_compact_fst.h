// The compact grammar FST types: label-densifying compactors of label widths
// (I, O) in {(1,1), (1,2), (2,1), (2,2), (4,4)} bytes over the standard arc,
// with 16-bit weights and 32-bit next states, in either store. Their type
// names are "compact_low_order_label_densifying_<I><O>24" with the suffix
// "_shrunk_array" for the bit-packed store; all are registered with OpenFst
// when the library is loaded. Build one with MakeCompactFst (compact_fst_maker.h).
#ifndef GRAMMAR_COMPACT_GRAMMAR_COMPACT_FST_H_
#define GRAMMAR_COMPACT_GRAMMAR_COMPACT_FST_H_

#include <cstdint>

#include "grammar/compact/compact_fst_maker.h"
#include "grammar/compact/low_order_compactor.h"
#include "grammar/compact/shrunk_array_fst_data.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {

template <class Arc, class I, class O>
using DensifyingCompactor = LabelDensifyingCompactor<Arc, I, O>;

// The densifying type in the bit-packed store: the form grammar archives use.
template <class Arc, class I, class O>
using GrammarCompactFst = LowOrderCompactFst<DensifyingCompactor<Arc, I, O>,
                                             ShrunkStoreOf<DensifyingCompactor<Arc, I, O>>>;

// The same in OpenFst's CompactArcStore.
template <class Arc, class I, class O>
using GrammarDefaultCompactFst =
    LowOrderCompactFst<DensifyingCompactor<Arc, I, O>,
                       DefaultStoreOf<DensifyingCompactor<Arc, I, O>>>;

}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_GRAMMAR_COMPACT_FST_H_
