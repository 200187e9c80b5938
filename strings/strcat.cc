/*
 * Joins the texts of several arguments into one string, working out the final length before any
 * byte is copied. StrCat with two to eight arguments, and each StrAppend overload, hands pointers
 * to its AlphaNums to AppendPieces, which walks the list once to sum and once to copy.
 * StrCatNineOrMore makes the same two passes over a variadic list that ends with a null pointer.
 */
#include "strings/strcat.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace strings {

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file.
const AlphaNum gEmptyAlphaNum("");

// Digits are written backwards from the end of digits_, lowest four bits first, so piece_ starts
// wherever the last digit landed. For value 255 and width 4, `remaining` starts as 0x10ff and
// lasts four rounds, giving "00ff". The width must be 1 to 16, as Hex ensures, to keep the shift
// between 0 and 60.
AlphaNum::AlphaNum(Hex hex) {
  static const char kHexDigits[] = "0123456789abcdef";
  char* const end = digits_ + kFastToBufferSize;
  char* p = end;
  uint64_t value = hex.value;
  // The width bit keeps the loop going until `width` digits are out.
  uint64_t remaining = value | (uint64_t{1} << (4 * hex.width - 4));
  do {
    *--p = kHexDigits[value & 0xF];
    value >>= 4;
    remaining >>= 4;
  } while (remaining != 0);
  piece_.set(p, static_cast<int>(end - p));
}

}  // namespace strings

namespace {

using strings::AlphaNum;

// Appends every piece to *target with one resize.
void AppendPieces(std::string* target,
                  std::initializer_list<const AlphaNum*> pieces) {
  size_t total = target->size();
  for (const AlphaNum* piece : pieces) total += piece->size();
  size_t at = target->size();
  // Resizing may move the buffer, so `out` is taken only afterwards, and a piece viewing *target
  // would be left dangling.
  target->resize(total);
  char* out = &(*target)[0];
  for (const AlphaNum* piece : pieces) {
    // An empty piece may hold a null pointer, which memcpy must not receive even for zero bytes.
    if (piece->size() == 0) continue;
    memcpy(out + at, piece->data(), piece->size());
    at += piece->size();
  }
}

std::string CatPieces(std::initializer_list<const AlphaNum*> pieces) {
  std::string result;
  AppendPieces(&result, pieces);
  return result;
}

}  // namespace

namespace strings {
namespace internal {

// Variadic arguments are not converted, so each one must already be a `const AlphaNum*`, the
// closing null included; the header's template casts them for that reason. `a` itself is read
// without a null test.
std::string StrCatNineOrMore(const AlphaNum* a, ...) {
  size_t total = a->size();
  va_list args;
  va_start(args, a);
  while (const AlphaNum* piece = va_arg(args, const AlphaNum*)) {
    total += piece->size();
  }
  va_end(args);

  std::string result(total, '\0');
  char* out = &result[0];
  if (a->size() > 0) memcpy(out, a->data(), a->size());
  out += a->size();
  // The first pass used up the list, so it has to be started again for copying.
  va_start(args, a);
  while (const AlphaNum* piece = va_arg(args, const AlphaNum*)) {
    if (piece->size() > 0) memcpy(out, piece->data(), piece->size());
    out += piece->size();
  }
  va_end(args);
  return result;
}

}  // namespace internal
}  // namespace strings

std::string StrCat(const AlphaNum& a, const AlphaNum& b) {
  return CatPieces({&a, &b});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c) {
  return CatPieces({&a, &b, &c});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c,
                   const AlphaNum& d) {
  return CatPieces({&a, &b, &c, &d});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c,
                   const AlphaNum& d, const AlphaNum& e) {
  return CatPieces({&a, &b, &c, &d, &e});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c,
                   const AlphaNum& d, const AlphaNum& e, const AlphaNum& f) {
  return CatPieces({&a, &b, &c, &d, &e, &f});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c,
                   const AlphaNum& d, const AlphaNum& e, const AlphaNum& f,
                   const AlphaNum& g) {
  return CatPieces({&a, &b, &c, &d, &e, &f, &g});
}
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c,
                   const AlphaNum& d, const AlphaNum& e, const AlphaNum& f,
                   const AlphaNum& g, const AlphaNum& h) {
  return CatPieces({&a, &b, &c, &d, &e, &f, &g, &h});
}

void StrAppend(std::string* target, const AlphaNum& a) {
  AppendPieces(target, {&a});
}
void StrAppend(std::string* target, const AlphaNum& a, const AlphaNum& b) {
  AppendPieces(target, {&a, &b});
}
void StrAppend(std::string* target, const AlphaNum& a, const AlphaNum& b,
               const AlphaNum& c) {
  AppendPieces(target, {&a, &b, &c});
}
// Serves four to nine arguments: those left out refer to gEmptyAlphaNum, which adds nothing to the
// total and is skipped when copying.
void StrAppend(std::string* target, const AlphaNum& a, const AlphaNum& b,
               const AlphaNum& c, const AlphaNum& d, const AlphaNum& e,
               const AlphaNum& f, const AlphaNum& g, const AlphaNum& h,
               const AlphaNum& i) {
  AppendPieces(target, {&a, &b, &c, &d, &e, &f, &g, &h, &i});
}
