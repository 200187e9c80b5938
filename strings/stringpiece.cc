/*
 * Implements comparing, trimming, copying and searching for the StringPiece view. Substring
 * searches go to std::string_view, with FromStd and ToStd translating positions. Set searches mark
 * the wanted bytes in a ByteTable, but pass a one-byte set to the matching single-byte search.
 * Backward searches for bytes or sets clamp their start with LastPos, which needs a non-empty
 * view, so they test the length first.
 */
#include "strings/stringpiece.h"

#include <algorithm>
#include <ostream>

#include "speech/portable/compat/logging.h"

namespace {

typedef StringPiece::size_type size_type;

// The view searches of std::string_view use size_t positions; ours are
// 32-bit with their own npos.
size_type FromStd(size_t pos) {
  // The narrowing loses nothing: a view's length fits in an int, so a found position is below
  // 2^31.
  return pos == std::string_view::npos ? StringPiece::npos
                                       : static_cast<size_type>(pos);
}

size_t ToStd(size_type pos) {
  return pos == StringPiece::npos ? std::string_view::npos : pos;
}

// One flag per byte value of `set`, so that a set search is one pass over
// the set and one over the view.
class ByteTable {
 public:
  explicit ByteTable(StringPiece set) {
    memset(flags_, 0, sizeof(flags_));
    for (int i = 0; i < set.size(); ++i) {
      // The cast matters where char is signed: a byte such as 0x80 would otherwise become a
      // negative index. Repeated bytes just set the same flag again.
      flags_[static_cast<unsigned char>(set[i])] = true;
    }
  }
  bool Has(char c) const { return flags_[static_cast<unsigned char>(c)]; }

 private:
  bool flags_[256];
};

// The largest position at or before `pos` that lies in a view of `length`
// bytes (length must be positive).
size_type LastPos(size_type pos, int length) {
  // For length 5, npos gives 4 and 2 stays 2. A length of 0 would turn -1 into the largest
  // unsigned value and clamp nothing.
  return std::min(pos, static_cast<size_type>(length - 1));
}

}  // namespace

// The class only declares the constant; this definition gives it storage for uses that bind it to
// a reference.
const StringPiece::size_type StringPiece::npos;

void StringPiece::LogFatalSizeTooBig(size_t size, const char* details) {
  LOG(FATAL) << "size too big: " << size << " details: " << details;
  abort();  // Not reached: a fatal line ends the process.
}

// The prefix test also proves that `x` is no longer than the view, as remove_prefix requires.
// Consuming "key=" from "key=value" leaves "value". An empty `x` returns true and removes nothing,
// so a loop that repeats while this succeeds needs a non-empty `x`.
bool StringPiece::Consume(StringPiece x) {
  if (!starts_with(x)) return false;
  remove_prefix(x.length_);
  return true;
}

bool StringPiece::ConsumeFromEnd(StringPiece x) {
  if (!ends_with(x)) return false;
  remove_suffix(x.length_);
  return true;
}

// The common part decides first, and length only breaks a tie: "ab" against "abc" matches over 2
// bytes, then yields -1. Use only the sign, since memcmp's result is passed through. The `common >
// 0` test keeps null pointers of empty views away from memcmp.
int StringPiece::compare(StringPiece x) const {
  const int common = std::min(length_, x.length_);
  if (common > 0) {
    const int r = memcmp(ptr_, x.ptr_, static_cast<size_t>(common));
    if (r != 0) return r;
  }
  return length_ < x.length_ ? -1 : (length_ > x.length_ ? 1 : 0);
}

std::string StringPiece::ToString() const {
  if (ptr_ == nullptr) return std::string();
  return std::string(ptr_, static_cast<size_t>(length_));
}

void StringPiece::CopyToString(std::string* target) const {
  // The length is passed on whichever pointer is chosen, so a null view must have length 0.
  target->assign(ptr_ == nullptr ? "" : ptr_, static_cast<size_t>(length_));
}

void StringPiece::AppendToString(std::string* target) const {
  if (length_ > 0) target->append(ptr_, static_cast<size_t>(length_));
}

StringPiece::size_type StringPiece::copy(char* buf, size_type n,
                                         size_type pos) const {
  // With 5 bytes, pos 3 and n 10 this is min(2, 10) = 2. The subtraction is unsigned, so a `pos`
  // beyond the length would wrap to a huge count.
  const size_type ret = std::min(static_cast<size_type>(length_) - pos, n);
  if (ret > 0) memcpy(buf, ptr_ + pos, ret);
  return ret;
}

// An empty `s` is found at position 0, so each view contains it.
bool StringPiece::contains(StringPiece s) const { return find(s, 0) != npos; }

StringPiece::size_type StringPiece::find(StringPiece s, size_type pos) const {
  // std::string_view::find treats an empty view, a start past the end and an
  // empty needle exactly as this view must, and searches with memchr for
  // the first byte and memcmp for the rest.
  return FromStd(std::string_view(*this).find(std::string_view(s), ToStd(pos)));
}

StringPiece::size_type StringPiece::find(char c, size_type pos) const {
  // Rejecting a start at or past the end keeps `length_ - pos` below from wrapping.
  if (length_ <= 0 || pos >= static_cast<size_type>(length_)) return npos;
  const void* hit = memchr(ptr_ + pos, c, length_ - pos);
  return hit == nullptr ? npos
                        : static_cast<size_type>(
                              static_cast<const char*>(hit) - ptr_);
}

StringPiece::size_type StringPiece::rfind(StringPiece s, size_type pos) const {
  // An empty needle passes this test and is found at min(pos, size()), so with the default `pos`
  // the result is the length itself, one past the last byte.
  if (length_ < s.length_) return npos;
  return FromStd(std::string_view(*this).rfind(std::string_view(s), ToStd(pos)));
}

StringPiece::size_type StringPiece::rfind(char c, size_type pos) const {
  if (length_ <= 0) return npos;
  // The index is signed so that the loop can end at -1; an unsigned one would wrap at 0 and never
  // stop.
  for (int i = static_cast<int>(LastPos(pos, length_)); i >= 0; --i) {
    if (ptr_[i] == c) return static_cast<size_type>(i);
  }
  return npos;
}

StringPiece::size_type StringPiece::find_first_of(StringPiece s,
                                                  size_type pos) const {
  if (length_ <= 0 || s.length_ <= 0) return npos;
  if (s.length_ == 1) return find(s.ptr_[0], pos);
  const ByteTable table(s);
  // A start beyond the end skips the loop and gives npos, so `pos` needs no clamping here.
  for (size_type i = pos; i < static_cast<size_type>(length_); ++i) {
    if (table.Has(ptr_[i])) return i;
  }
  return npos;
}

StringPiece::size_type StringPiece::find_first_not_of(StringPiece s,
                                                      size_type pos) const {
  if (length_ <= 0) return npos;
  // An empty set excludes no byte, so the first one looked at is the answer.
  if (s.length_ <= 0) {
    return pos < static_cast<size_type>(length_) ? pos : npos;
  }
  if (s.length_ == 1) return find_first_not_of(s.ptr_[0], pos);
  const ByteTable table(s);
  for (size_type i = pos; i < static_cast<size_type>(length_); ++i) {
    if (!table.Has(ptr_[i])) return i;
  }
  return npos;
}

StringPiece::size_type StringPiece::find_first_not_of(char c,
                                                      size_type pos) const {
  if (length_ <= 0) return npos;
  for (size_type i = pos; i < static_cast<size_type>(length_); ++i) {
    if (ptr_[i] != c) return i;
  }
  return npos;
}

StringPiece::size_type StringPiece::find_last_of(StringPiece s,
                                                 size_type pos) const {
  if (length_ <= 0 || s.length_ <= 0) return npos;
  if (s.length_ == 1) return rfind(s.ptr_[0], pos);
  const ByteTable table(s);
  for (int i = static_cast<int>(LastPos(pos, length_)); i >= 0; --i) {
    if (table.Has(ptr_[i])) return static_cast<size_type>(i);
  }
  return npos;
}

StringPiece::size_type StringPiece::find_last_not_of(StringPiece s,
                                                     size_type pos) const {
  if (length_ <= 0) return npos;
  const size_type last = LastPos(pos, length_);
  // As in the forward search, an empty set excludes nothing, and the clamped start is returned.
  if (s.length_ <= 0) return last;
  if (s.length_ == 1) return find_last_not_of(s.ptr_[0], pos);
  const ByteTable table(s);
  for (int i = static_cast<int>(last); i >= 0; --i) {
    if (!table.Has(ptr_[i])) return static_cast<size_type>(i);
  }
  return npos;
}

// In "abc" followed by two spaces, searching for a non-space skips positions 4 and 3 and returns
// 2. If each byte equals `c` the result is npos, and adding 1 to that as a size_type wraps to 0.
StringPiece::size_type StringPiece::find_last_not_of(char c,
                                                     size_type pos) const {
  if (length_ <= 0) return npos;
  for (int i = static_cast<int>(LastPos(pos, length_)); i >= 0; --i) {
    if (ptr_[i] != c) return static_cast<size_type>(i);
  }
  return npos;
}

StringPiece StringPiece::substr(size_type pos, size_type n) const {
  const size_type size = static_cast<size_type>(length_);
  // `pos` is clamped first so that `size - pos` cannot wrap, and `n` is compared with that
  // difference because `pos + n` could overflow when `n` is npos. For "key=value", substr(4) cuts
  // `n` to 9 - 4 = 5 and views "value"; substr(20) gives an empty view at the end.
  if (pos > size) pos = size;
  if (n > size - pos) n = size - pos;
  return StringPiece(ptr_ + pos, static_cast<int>(n));
}

bool operator==(StringPiece x, StringPiece y) {
  const int len = x.size();
  if (len != y.size()) return false;
  // Views of the same bytes need no comparison, and the `len == 0` test keeps possible null
  // pointers out of memcmp.
  return x.data() == y.data() || len == 0 ||
         memcmp(x.data(), y.data(), static_cast<size_t>(len)) == 0;
}

std::ostream& operator<<(std::ostream& o, StringPiece piece) {
  // Being unformatted output, write() ignores any field width or fill set on the stream.
  o.write(piece.data(), piece.size());
  return o;
}
