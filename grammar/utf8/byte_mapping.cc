/*
 * Checks that a text fits one-byte labels and state ids, composes it with a mapping and reads the
 * result back as a string. ApplyByteMappingFst does the refusals first, then picks lazy or eager
 * composition from the mapping's stored properties. Both routes end in StringFstToString, which
 * accepts a single unbranched path and nothing else.
 */
#include "grammar/utf8/byte_mapping.h"

#include <memory>

#include "speech/portable/compat/logging.h"

namespace speech {
namespace {

// Distinct states of a composition of an epsilon-free string with `mapping`
// are pairs of a string position and a mapping state, times the sequence
// filter's two states.
template <class Arc>
bool CompositionFitsStateIds(int text_length, const nlp_fst::Fst<Arc>& mapping) {
  // For a one-state mapping, 62 bytes give 2 * 63 * 1 = 126 and fit, while 63 bytes give 128 and
  // do not.
  const long bound = 2L * (text_length + 1) * nlp_fst::CountStates(mapping);
  return bound <= kMaxByteMappingStates;
}

bool TextFitsByteLabels(const std::string& text) {
  if (text.size() > static_cast<size_t>(kMaxByteMappingTextLength)) {
    LOG(ERROR) << "Byte mapping refused: the text has " << text.size()
               << " bytes, more than " << kMaxByteMappingTextLength;
    return false;
  }
  // Read as unsigned char so that 0xFF compares as 255; a signed char would hold -1 and miss the
  // test.
  for (unsigned char byte : text) {
    if (byte == 0x00 || byte == 0xFF) {
      LOG(ERROR) << "Byte mapping refused: the text holds the byte "
                 << (byte == 0 ? "0x00" : "0xFF") << ", which is not a byte label";
      return false;
    }
  }
  return true;
}

}  // namespace

template <class Arc>
bool StringFstToString(const nlp_fst::Fst<Arc>& fst, std::string* out) {
  using Weight = typename Arc::Weight;
  out->clear();
  auto state = fst.Start();
  if (state == nlp_fst::kNoStateId) return false;
  // A walk longer than the number of possible states has met a cycle.
  for (int steps = 0; steps <= kMaxInt8ArcStates; ++steps) {
    nlp_fst::ArcIterator<nlp_fst::Fst<Arc>> arcs(fst, state);
    // A final state must have no arcs left, or the path could also continue and the output would
    // be ambiguous.
    if (fst.Final(state) != Weight::Zero()) return arcs.Done();
    if (arcs.Done()) return false;
    // Copied because the iterator moves on before nextstate is used.
    const Arc arc = arcs.Value();
    if (arc.olabel != 0) out->push_back(static_cast<char>(arc.olabel));
    if (arc.nextstate == nlp_fst::kNoStateId) return false;
    arcs.Next();
    // A second arc means a branch, even if both arcs write the same byte.
    if (!arcs.Done()) return false;
    state = arc.nextstate;
  }
  return false;
}

template <class Arc>
bool ApplyByteMappingFst(std::string* text, const nlp_fst::Fst<Arc>* mapping) {
  CHECK(text != nullptr);
  CHECK(mapping != nullptr);
  if (!TextFitsByteLabels(*text)) return false;

  nlp_fst::CompactStringFst<Arc, uint32_t> string_fst;
  nlp_fst::StringCompiler<Arc> compiler(nlp_fst::TokenType::BYTE);
  if (!compiler(*text, &string_fst)) return false;

  // Passing false reads the stored bits without computing them, so a deterministic mapping whose
  // bits were not stored takes the eager route.
  const bool input_deterministic =
      mapping->Properties(nlp_fst::kIDeterministic, false) == nlp_fst::kIDeterministic;
  const bool epsilon_free =
      mapping->Properties(nlp_fst::kNoIEpsilons, false) == nlp_fst::kNoIEpsilons;
  // Lazily composed with an input-deterministic, epsilon-free mapping, every
  // string position meets exactly one mapping state: one state per position.
  if (!(input_deterministic && epsilon_free) &&
      !CompositionFitsStateIds(static_cast<int>(text->size()), *mapping)) {
    LOG(ERROR) << "Byte mapping refused: composing " << text->size()
               << " bytes with this mapping could need more than " << kMaxByteMappingStates
               << " states";
    return false;
  }

  // Output is collected apart from *text, which is swapped in only after a complete path.
  std::string mapped;
  bool complete = false;
  if (input_deterministic) {
    const nlp_fst::ComposeFst<Arc> composed(string_fst, *mapping);
    complete = StringFstToString(composed, &mapped);
  } else {
    nlp_fst::VectorFst<Arc> composed;
    nlp_fst::Compose(string_fst, *mapping, &composed);
    // Trims dead-end branches, which the walk would otherwise take for a second arc.
    nlp_fst::Connect(&composed);
    complete = StringFstToString(composed, &mapped);
  }
  if (!complete) return false;
  text->swap(mapped);
  return true;
}

// The template bodies live in this file, so users of the header link against these Int8Arc
// instantiations.
template bool StringFstToString<Int8Arc>(const nlp_fst::Fst<Int8Arc>&, std::string*);
template bool ApplyByteMappingFst<Int8Arc>(std::string*, const nlp_fst::Fst<Int8Arc>*);

}  // namespace speech
