/*
 * Holds the non-template helpers of the low-order compactors: building type names and logging
 * weights or labels that do not fit. It also registers two compact FST types that share one
 * compactor and differ in their store.
 */
#include "grammar/compact/low_order_compactor.h"

#include <cmath>
#include <string>

#include "grammar/compact/compact_fst_maker.h"
#include "grammar/compact/shrunk_array_fst_data.h"

namespace nlp_fst {
namespace internal {

std::string LowOrderTypeName(const std::string& prefix, int isize, int osize, int wsize,
                             int ssize) {
  return prefix + std::to_string(isize) + std::to_string(osize) + std::to_string(wsize) +
         std::to_string(ssize);
}

void WarnOnProblematicWeight(float weight, int64_t state, int64_t nextstate) {
  // Infinity and zero have exact half-float forms, so neither deserves a warning.
  if (!std::isfinite(weight) || weight == 0) return;
  const float magnitude = std::fabs(weight);
  // For example, 70000 exceeds the largest finite half float, 65504, and warns; 0.1 is merely
  // rounded and passes silently.
  if (magnitude < speech::Binary16::kMinimumPositiveDenormalValue ||
      magnitude > speech::Binary16::kMaximumFiniteValue) {
    LOG(WARNING) << "Problematic weight " << weight << " on arc from state " << state
                 << " to state " << nextstate;
  }
}

void LogTooManyLabels(const char* side, const std::string& type, size_t count, uint64_t limit) {
  LOG(ERROR) << "Too many " << side << " labels for " << type << ": " << count << " (at most "
             << limit << ")";
}

void LogLabelNotInAlphabet(const char* side, int64_t label) {
  LOG(ERROR) << "Label " << label << " of the FST is not in the " << side << " alphabet";
}

}  // namespace internal

namespace {

using LowOrder1124 = LowOrderCompactor<StdArc, uint8_t, uint8_t>;

// Registration happens in the constructors of these static objects. One-byte labels leave 0 to 254
// usable, since 255 is the reserved all-ones value.
const CompactFstRegisterer<LowOrderCompactFst<LowOrder1124, DefaultStoreOf<LowOrder1124>>>
    kLowOrder1124Registerer;
const CompactFstRegisterer<LowOrderCompactFst<LowOrder1124, ShrunkStoreOf<LowOrder1124>>>
    kLowOrder1124ShrunkArrayRegisterer;

}  // namespace
}  // namespace nlp_fst
