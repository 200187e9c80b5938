// Checks of a compact FST's stored elements against the FST they describe,
// for the readers of the engine's compact types: OpenFst trusts the offsets
// and next states it reads, and a damaged file would otherwise make arc
// iteration read outside the element array or composition visit states the
// FST does not have.
#ifndef GRAMMAR_COMPACT_COMPACT_STORE_CHECK_H_
#define GRAMMAR_COMPACT_COMPACT_STORE_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>

#include "grammar/compact/compact_io.h"
#include "speech/portable/compat/openfst.h"

namespace nlp_fst {
namespace internal {

// True when the offsets of the `nstates` states, offset_at(0) to
// offset_at(nstates), ascend from 0 and stay within the `ncompacts` elements
// (each state's end is checked before its elements are looked at), and every
// element but a state's first (which may hold its final weight) expands with
// `arc_compactor` to an arc whose labels are labels and whose next state is
// one of the states.
// offset_at and element_at are called with ascending indices.
template <class ArcCompactor, class OffsetAt, class ElementAt>
bool CompactElementsValid(size_t nstates, size_t ncompacts, const ArcCompactor& arc_compactor,
                          OffsetAt offset_at, ElementAt element_at) {
  constexpr uint8 kFields = kArcILabelValue | kArcOLabelValue | kArcNextStateValue;
  auto begin = offset_at(0);
  if (begin != 0) return false;
  for (size_t s = 0; s < nstates; ++s) {
    const auto end = offset_at(s + 1);
    if (end < begin || end > ncompacts) return false;
    for (auto i = begin; i < end; ++i) {
      const auto arc = arc_compactor.Expand(s, element_at(i), kFields);
      if (i == begin && arc.ilabel == kNoLabel) continue;
      if (arc.ilabel < 0 || arc.olabel < 0 || arc.nextstate < 0 ||
          static_cast<size_t>(arc.nextstate) >= nstates) {
        return false;
      }
    }
    begin = end;
  }
  return true;
}

// Before OpenFst reads a CompactFst in its CompactArcStore (the stream just
// after the FST header `hdr`): the state count and start state must make
// sense, and the offsets and elements the header and offsets announce must
// fit in what the stream holds, since OpenFst allocates them by those counts.
// The stream is left where it was. When its position cannot be told only
// the header is checked. False after an ERROR line.
template <class FST>
bool CompactArcStoreFits(std::istream& strm, const FstReadOptions& opts, const FstHeader& hdr) {
  using ArcCompactor = typename FST::Compactor::ArcCompactor;
  using Element = typename ArcCompactor::Element;
  using Unsigned = typename FST::Compactor::Unsigned;
  const int64_t nstates = hdr.NumStates();
  if (nstates < 0 || nstates >= std::numeric_limits<Unsigned>::max() ||
      hdr.Start() < kNoStateId || hdr.Start() >= nstates) {
    LogBadCompactData("Bad state counts in the header", opts.source);
    return false;
  }
  const std::streampos start = strm.tellg();
  if (start == std::streampos(-1)) {
    strm.clear();
    return true;
  }
  const bool aligned =
      (hdr.GetFlags() & FstHeader::IS_ALIGNED) || hdr.Version() == 1;  // As OpenFst reads it.
  bool fits = false;
  // The compactor's own data comes first; a compactor that does not read
  // has said why.
  std::unique_ptr<ArcCompactor> arc_compactor(ArcCompactor::Read(strm));
  if (arc_compactor == nullptr) {
    strm.clear();
    strm.seekg(start);
    return false;
  }
  const char* problem = "Offsets beyond the end of the data";
  if (!aligned || AlignInput(strm)) {
    const std::streampos offsets = strm.tellg();
    const int64_t left = BytesLeft(strm);
    Unsigned ncompacts = 0;
    if (left >= 0 && (nstates + 1) <= left / static_cast<int64_t>(sizeof(Unsigned))) {
      strm.seekg(offsets + static_cast<std::streamoff>(nstates * sizeof(Unsigned)));
      if (ReadValue(strm, &ncompacts) && (!aligned || AlignInput(strm))) {
        problem = "Elements beyond the end of the data";
        const int64_t elements_left = BytesLeft(strm);
        fits = elements_left >= 0 &&
               ncompacts <= static_cast<uint64_t>(elements_left) / sizeof(Element);
      }
    }
  }
  strm.clear();
  strm.seekg(start);
  if (!fits) LogBadCompactData(problem, opts.source);
  return fits;
}

// After OpenFst has read `fst` (a CompactFst in its CompactArcStore): the
// offsets and elements are those of the FST (CompactElementsValid). False
// after an ERROR line.
template <class FST>
bool CompactArcStoreValid(const FST& fst, const FstReadOptions& opts) {
  using Element = typename FST::Compactor::ArcCompactor::Element;
  const auto* compactor = fst.GetCompactor();
  const auto* store = compactor->GetCompactStore();
  const size_t nstates = store->NumStates();
  // The element array was read with the byte count ncompacts x the element
  // size, which must not have wrapped.
  const bool valid =
      store->States(nstates) <= std::numeric_limits<size_t>::max() / sizeof(Element) &&
      CompactElementsValid(
          nstates, store->NumCompacts(), *compactor->GetArcCompactor(),
          [store](size_t s) { return store->States(s); },
          [store](size_t i) -> const Element& { return store->Compacts(i); });
  if (!valid) LogBadCompactData("Offsets, labels or next states outside the FST", opts.source);
  return valid;
}

}  // namespace internal
}  // namespace nlp_fst

#endif  // GRAMMAR_COMPACT_COMPACT_STORE_CHECK_H_
