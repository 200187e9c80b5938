// speech::Int8Arc: an arc of one-byte fields for byte-to-byte transducers.
//
// Labels are bytes as signed values (0 is epsilon, -1, the byte 0xFF, is
// "no label"), state ids are signed bytes, so a transducer over this arc has
// at most 128 states (0 to 127). The weight is a saturating signed byte:
// One is 0, Zero is 127, Times adds. The engine's byte transducers are
// unweighted in practice: every weight they hold is One.
#ifndef GRAMMAR_UTF8_INT8_ARC_H_
#define GRAMMAR_UTF8_INT8_ARC_H_

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "speech/portable/compat/openfst.h"

namespace speech {

class Int8Weight {
 public:
  using ReverseWeight = Int8Weight;

  constexpr Int8Weight() : value_(0) {}
  constexpr explicit Int8Weight(int8_t value) : value_(value) {}

  static constexpr Int8Weight One() { return Int8Weight(0); }
  static constexpr Int8Weight Zero() { return Int8Weight(127); }
  // -128 absorbs every product; it is never stored in a transducer.
  static constexpr Int8Weight NoWeight() { return Int8Weight(-128); }
  static const std::string& Type();
  static constexpr uint64_t Properties() {
    return nlp_fst::kLeftSemiring | nlp_fst::kRightSemiring | nlp_fst::kCommutative;
  }

  constexpr int8_t Value() const { return value_; }
  constexpr bool Member() const { return value_ != -128; }
  Int8Weight Quantize(float = nlp_fst::kDelta) const { return *this; }
  ReverseWeight Reverse() const { return *this; }
  size_t Hash() const { return static_cast<uint8_t>(value_); }

  std::istream& Read(std::istream& strm) { return strm.read(reinterpret_cast<char*>(&value_), 1); }
  std::ostream& Write(std::ostream& strm) const {
    return strm.write(reinterpret_cast<const char*>(&value_), 1);
  }

 private:
  int8_t value_;
};

inline bool operator==(Int8Weight a, Int8Weight b) { return a.Value() == b.Value(); }
inline bool operator!=(Int8Weight a, Int8Weight b) { return a.Value() != b.Value(); }
inline bool ApproxEqual(Int8Weight a, Int8Weight b, float = nlp_fst::kDelta) { return a == b; }

// -128 when either side is -128, else the sum saturated to [-128, 127].
Int8Weight Times(Int8Weight a, Int8Weight b);
// The lesser of the two, as in a tropical semiring. Nothing over this arc
// adds weights; OpenFst's generic algorithms only need it to exist.
Int8Weight Plus(Int8Weight a, Int8Weight b);
Int8Weight Divide(Int8Weight a, Int8Weight b, nlp_fst::DivideType = nlp_fst::DIVIDE_ANY);

std::ostream& operator<<(std::ostream& strm, Int8Weight w);
std::istream& operator>>(std::istream& strm, Int8Weight& w);

struct Int8Arc {
  using Label = int8_t;
  using StateId = int8_t;
  using Weight = Int8Weight;

  Int8Arc() = default;
  Int8Arc(Label ilabel, Label olabel, Weight weight, StateId nextstate)
      : ilabel(ilabel), olabel(olabel), weight(weight), nextstate(nextstate) {}

  // "int8"; the same string object on every call.
  static const std::string& Type();

  Label ilabel;
  Label olabel;
  Weight weight;
  StateId nextstate;
};

// The most states a transducer over Int8Arc can have: ids run from 0 to 127.
inline constexpr int kMaxInt8ArcStates = 128;

}  // namespace speech

#endif  // GRAMMAR_UTF8_INT8_ARC_H_
