/*
 * Registers the ten label-densifying types, five width pairs in two stores, with OpenFst as a side
 * effect of constructing namespace-scope constants that nothing reads, so this object must be
 * linked in for Convert and Read to find the types by name.
 */
#include "grammar/compact/grammar_compact_fst.h"

namespace nlp_fst {
namespace grm_utils {
namespace internal {
namespace {

template <class I, class O>
using Shrunk = GrammarCompactFst<StdArc, I, O>;
template <class I, class O>
using Default = GrammarDefaultCompactFst<StdArc, I, O>;

// Registration order: the bit-packed types, then the others.
const CompactFstRegisterer<Shrunk<uint8_t, uint8_t>> kShrunk1124;
// One-byte input and two-byte output labels give 1224; 2124 swaps them.
const CompactFstRegisterer<Shrunk<uint8_t, uint16_t>> kShrunk1224;
const CompactFstRegisterer<Shrunk<uint16_t, uint8_t>> kShrunk2124;
const CompactFstRegisterer<Shrunk<uint16_t, uint16_t>> kShrunk2224;
const CompactFstRegisterer<Shrunk<uint32_t, uint32_t>> kShrunk4424;
const CompactFstRegisterer<Default<uint8_t, uint8_t>> kDefault1124;
const CompactFstRegisterer<Default<uint8_t, uint16_t>> kDefault1224;
const CompactFstRegisterer<Default<uint16_t, uint8_t>> kDefault2124;
const CompactFstRegisterer<Default<uint16_t, uint16_t>> kDefault2224;
const CompactFstRegisterer<Default<uint32_t, uint32_t>> kDefault4424;

}  // namespace
}  // namespace internal
}  // namespace grm_utils
}  // namespace nlp_fst
