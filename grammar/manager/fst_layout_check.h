// FstLayoutFits: a walk over an FST in OpenFst's binary format that checks
// what OpenFst trusts when it reads one: every string length and count of
// the header and of the symbol tables it announces against the bytes the
// stream holds (a damaged type-name length makes OpenFst append that many
// bytes one by one past the end of the stream, up to 2 GB; a damaged state
// or arc count makes it allocate by that count), and, for the vector, const
// and OpenFst's own compact FSTs of the standard arc, the arc counts or
// element offsets of the states and that every next state and the start
// state exist (OpenFst does not check them, and the algorithms then read
// outside their arrays). The wrapped FST of a look-ahead (add-on) FST is
// walked in turn. The engine's compact types check their own data as they
// are read. Edit FSTs, whose nested data the walk does not follow, are
// refused.
#ifndef GRAMMAR_MANAGER_FST_LAYOUT_CHECK_H_
#define GRAMMAR_MANAGER_FST_LAYOUT_CHECK_H_

#include <cstdint>
#include <istream>

#include "speech/portable/compat/openfst.h"

namespace speech {
namespace tts {

// True when the FST that starts at the stream's position passes these
// checks and lies before byte `end`; also true for data without the FST
// magic number, which OpenFst itself refuses at once. False otherwise, with
// the reason at verbosity 1 ("Damaged FST: ..."): the caller reports the
// failed read as it reports any other. The stream is left at the position
// it had, with its state flags cleared. With `non_negative_costs` the walk
// of a vector or const FST also refuses a final or arc weight below 0 or
// NaN (a search that stops at its first complete path needs costs >= 0).
bool FstLayoutFits(std::istream* stream, int64_t end, bool non_negative_costs = false);

// True when the claims of order among the properties stored with a loaded
// `fst` (acyclic, topologically sorted) hold. The algorithms choose their
// ways by the stored properties (a damaged "acyclic" bit sends a cyclic FST
// to a topological-order queue, which then reads outside its order), so a
// damaged word must not be trusted. False, with the reason at verbosity 1,
// otherwise.
bool FstPropertiesHold(const nlp_fst::Fst<nlp_fst::StdArc>& fst);

// The FST at the stream's position (ending before byte `end`) read by
// OpenFst with `options`, owned by the caller, once FstLayoutFits passes
// (with `non_negative_costs`).
// Null when the layout check or the read fails (an allocation that fails
// all the same logs "Reading the FST failed: <what>" at ERROR), or when the
// FST carries the error property or FstPropertiesHold refuses it; the
// caller reports the failed read.
nlp_fst::Fst<nlp_fst::StdArc>* ReadCheckedFst(std::istream* stream, int64_t end,
                                              const nlp_fst::FstReadOptions& options,
                                              bool non_negative_costs = false);

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_FST_LAYOUT_CHECK_H_
