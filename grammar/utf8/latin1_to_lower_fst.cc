#include "grammar/utf8/latin1_to_lower_fst.h"

#include <vector>

namespace speech {
namespace {

struct ByteArc {
  uint8_t source;
  uint8_t target;
  uint8_t input;
  uint8_t output;
};

// One entry per run of arcs: bytes first..last from `source` to `target`,
// written as themselves plus `shift`.
struct ByteRun {
  uint8_t source;
  uint8_t target;
  uint8_t first;
  uint8_t last;
  uint8_t shift;
};

constexpr ByteRun kLatin1ToLowerRuns[] = {
    {0, 0, 0x09, 0x0A, 0x00}, {0, 0, 0x0C, 0x0D, 0x00},  // tab, LF; FF, CR
    {0, 0, 0x20, 0x40, 0x00},                            // space to '@'
    {0, 0, 0x41, 0x5A, 0x20},                            // 'A'-'Z' -> 'a'-'z'
    {0, 0, 0x5B, 0x7E, 0x00},                            // '[' to '~'
    {0, 1, 0xC2, 0xC2, 0x00},                            // lead byte of U+0080..U+00BF
    {0, 2, 0xC3, 0xC3, 0x00},                            // lead byte of U+00C0..U+00FF
    {1, 0, 0xA0, 0xBF, 0x00},                            // U+00A0..U+00BF
    {2, 0, 0x80, 0x96, 0x20},                            // U+00C0..U+00D6 -> U+00E0..U+00F6
    {2, 0, 0x97, 0x97, 0x00},                            // multiplication sign
    {2, 0, 0x98, 0x9E, 0x20},                            // U+00D8..U+00DE -> U+00F8..U+00FE
    {2, 0, 0x9F, 0x9F, 0x00},                            // sharp s
    {2, 0, 0xA0, 0xBF, 0x00},                            // U+00E0..U+00FF
};

// The 197 arcs of the transducer, in table order.
std::vector<ByteArc> Latin1ToLowerArcs() {
  std::vector<ByteArc> arcs;
  for (const ByteRun& run : kLatin1ToLowerRuns) {
    for (int byte = run.first; byte <= run.last; ++byte) {
      arcs.push_back({run.source, run.target, static_cast<uint8_t>(byte),
                      static_cast<uint8_t>(byte + run.shift)});
    }
  }
  return arcs;
}

}  // namespace

nlp_fst::ConstFst<Int8Arc, uint32_t>* GetLatin1ToLowerFst() {
  nlp_fst::VectorFst<Int8Arc> fst;
  fst.ReserveStates(3);
  for (int i = 0; i < 3; ++i) fst.AddState();
  fst.SetStart(0);
  fst.SetFinal(0, Int8Weight::One());
  for (const ByteArc& arc : Latin1ToLowerArcs()) {
    fst.AddArc(arc.source, Int8Arc(static_cast<int8_t>(arc.input), static_cast<int8_t>(arc.output),
                                   Int8Weight::One(), static_cast<int8_t>(arc.target)));
  }
  fst.Properties(nlp_fst::kFstProperties, true);
  return new nlp_fst::ConstFst<Int8Arc, uint32_t>(fst);
}

}  // namespace speech
