// StrCat and StrAppend: concatenation of strings and numbers.
//
//   std::string key = StrCat("voice_", index, ".", strings::Hex(id, 4));
//   StrAppend(&message, " (", count, " items)");
//
// Each call sums the lengths first and allocates once. Numbers are formatted
// into the argument's own buffer on the caller's stack: integers in decimal,
// floats with FloatToBuffer, doubles with DoubleToBuffer, strings::Hex in
// lower-case hexadecimal. The arguments must not point into the target of
// StrAppend.
#ifndef STRINGS_STRCAT_H_
#define STRINGS_STRCAT_H_

#include <cstdint>
#include <string>

#include "strings/numbers.h"
#include "strings/stringpiece.h"

namespace strings {

// An unsigned 64-bit value written in lower-case hexadecimal digits,
// zero-padded to at least `width` digits (1 to 16; others are clamped).
struct Hex {
  explicit Hex(uint64_t v, int width = 1)
      : value(v), width(width < 1 ? 1 : (width > 16 ? 16 : width)) {}
  uint64_t value;
  int width;
};

// One argument of StrCat / StrAppend: a view of its text, and a digit buffer
// for numbers. It refers to its source and is only a temporary argument.
class AlphaNum {
 public:
  AlphaNum(int i)  // NOLINT: implicit on purpose, like every constructor here.
      : piece_(digits_, static_cast<int>(FastInt32ToBufferLeft(i, digits_) - digits_)) {}
  AlphaNum(unsigned int u)  // NOLINT
      : piece_(digits_, static_cast<int>(FastUInt32ToBufferLeft(u, digits_) - digits_)) {}
  AlphaNum(long i)  // NOLINT
      : piece_(digits_, static_cast<int>(FastInt64ToBufferLeft(i, digits_) - digits_)) {}
  AlphaNum(unsigned long u)  // NOLINT
      : piece_(digits_, static_cast<int>(FastUInt64ToBufferLeft(u, digits_) - digits_)) {}
  AlphaNum(long long i)  // NOLINT
      : piece_(digits_, static_cast<int>(FastInt64ToBufferLeft(i, digits_) - digits_)) {}
  AlphaNum(unsigned long long u)  // NOLINT
      : piece_(digits_, static_cast<int>(FastUInt64ToBufferLeft(u, digits_) - digits_)) {}
  AlphaNum(float f)  // NOLINT
      : piece_(digits_, static_cast<int>(strlen(FloatToBuffer(f, digits_)))) {}
  AlphaNum(double d)  // NOLINT
      : piece_(digits_, static_cast<int>(strlen(DoubleToBuffer(d, digits_)))) {}
  AlphaNum(Hex hex);  // NOLINT
  AlphaNum(const char* c_str) : piece_(c_str) {}            // NOLINT
  AlphaNum(const std::string& str) : piece_(str) {}         // NOLINT
  AlphaNum(StringPiece piece) : piece_(piece) {}            // NOLINT
  AlphaNum(std::string_view view) : piece_(view) {}         // NOLINT

  AlphaNum(const AlphaNum&) = delete;
  AlphaNum& operator=(const AlphaNum&) = delete;

  StringPiece::size_type size() const { return piece_.size(); }
  const char* data() const { return piece_.data(); }
  StringPiece Piece() const { return piece_; }

 private:
  StringPiece piece_;
  char digits_[kFastToBufferSize];
};

// An AlphaNum viewing the empty text: the value of StrAppend's arguments
// beyond those given.
extern const AlphaNum gEmptyAlphaNum;

namespace internal {
// StrCat of nine or more arguments: `a`, then further argument pointers
// ending with a null pointer.
std::string StrCatNineOrMore(const AlphaNum* a, ...);
}  // namespace internal

}  // namespace strings

std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e, const strings::AlphaNum& f);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e, const strings::AlphaNum& f,
                   const strings::AlphaNum& g);
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e, const strings::AlphaNum& f,
                   const strings::AlphaNum& g, const strings::AlphaNum& h);

// Nine or more arguments.
template <typename... More>
std::string StrCat(const strings::AlphaNum& a, const strings::AlphaNum& b,
                   const strings::AlphaNum& c, const strings::AlphaNum& d,
                   const strings::AlphaNum& e, const strings::AlphaNum& f,
                   const strings::AlphaNum& g, const strings::AlphaNum& h,
                   const strings::AlphaNum& i, const More&... more) {
  return strings::internal::StrCatNineOrMore(
      &a, &b, &c, &d, &e, &f, &g, &h, &i,
      static_cast<const strings::AlphaNum*>(&static_cast<const strings::AlphaNum&>(
          strings::AlphaNum(more)))...,
      static_cast<const strings::AlphaNum*>(nullptr));
}

// Appends the texts of one to nine arguments to *target.
void StrAppend(std::string* target, const strings::AlphaNum& a);
void StrAppend(std::string* target, const strings::AlphaNum& a,
               const strings::AlphaNum& b);
void StrAppend(std::string* target, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c);
void StrAppend(std::string* target, const strings::AlphaNum& a,
               const strings::AlphaNum& b, const strings::AlphaNum& c,
               const strings::AlphaNum& d,
               const strings::AlphaNum& e = strings::gEmptyAlphaNum,
               const strings::AlphaNum& f = strings::gEmptyAlphaNum,
               const strings::AlphaNum& g = strings::gEmptyAlphaNum,
               const strings::AlphaNum& h = strings::gEmptyAlphaNum,
               const strings::AlphaNum& i = strings::gEmptyAlphaNum);

#endif  // STRINGS_STRCAT_H_
