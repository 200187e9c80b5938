/*
 * Implements the one-byte weight's arithmetic by computing in int and clamping before narrowing,
 * plus its text form and the type names.
 */
#include "grammar/utf8/int8_arc.h"

namespace speech {

const std::string& Int8Weight::Type() {
  // Allocated once and not freed, so the reference stays valid during static destruction.
  static const std::string* const type = new std::string("int8");
  return *type;
}

Int8Weight Times(Int8Weight a, Int8Weight b) {
  // Tested before adding, since -128 + 5 would otherwise give the ordinary weight -123.
  if (a.Value() == -128 || b.Value() == -128) return Int8Weight(-128);
  const int sum = a.Value() + b.Value();
  if (sum > 127) return Int8Weight(127);
  if (sum < -128) return Int8Weight(-128);
  return Int8Weight(static_cast<int8_t>(sum));
}

Int8Weight Plus(Int8Weight a, Int8Weight b) { return a.Value() <= b.Value() ? a : b; }

Int8Weight Divide(Int8Weight a, Int8Weight b, nlp_fst::DivideType) {
  if (!a.Member() || !b.Member()) return Int8Weight::NoWeight();
  const int difference = a.Value() - b.Value();
  if (difference > 127) return Int8Weight(127);
  // Stops at -127, so dividing two members does not yield the NoWeight value.
  if (difference < -127) return Int8Weight(-127);
  return Int8Weight(static_cast<int8_t>(difference));
}

std::ostream& operator<<(std::ostream& strm, Int8Weight w) {
  return strm << static_cast<int>(w.Value());
}

std::istream& operator>>(std::istream& strm, Int8Weight& w) {
  int value = 0;
  if (strm >> value) {
    if (value < -128 || value > 127) {
      // Out-of-range numbers set failbit and leave w unchanged.
      strm.clear(std::ios::failbit);
    } else {
      w = Int8Weight(static_cast<int8_t>(value));
    }
  }
  return strm;
}

const std::string& Int8Arc::Type() {
  static const std::string* const type = new std::string("int8");
  return *type;
}

}  // namespace speech
