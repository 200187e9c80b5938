// StringPiece: a non-owning view of bytes (a pointer and a signed 32-bit
// length), passed by value wherever text is only read.
//
// The view never copies or frees the bytes: the caller keeps them alive for
// as long as the view is used. Positions and counts are byte offsets; nothing
// here knows about UTF-8. A default view is (null, 0) and behaves like any
// other empty view. Every search returns a position within the view or
// `StringPiece::npos`; searches and `substr` clamp out-of-range start
// positions instead of failing.
//
//   StringPiece line("key=value");
//   StringPiece::size_type eq = line.find('=');   // 3
//   StringPiece key = line.substr(0, eq);         // "key"
//
// A text of 2^31 bytes or more cannot be viewed: the constructors end the
// process with "size too big: <n> details: size_t to int conversion".
#ifndef STRINGS_STRINGPIECE_H_
#define STRINGS_STRINGPIECE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

class StringPiece {
 public:
  typedef uint32_t size_type;
  typedef const char* const_iterator;
  // The position that means "not found" (the largest unsigned 32-bit value).
  static const size_type npos = 0xFFFFFFFFu;

  StringPiece() : ptr_(nullptr), length_(0) {}
  // A null C string gives the empty view.
  StringPiece(const char* str)  // NOLINT: implicit, like std::string_view.
      : ptr_(str), length_(str == nullptr ? 0 : CheckedSize(strlen(str))) {}
  StringPiece(const std::string& str)  // NOLINT
      : ptr_(str.data()), length_(CheckedSize(str.size())) {}
  StringPiece(std::string_view str)  // NOLINT
      : ptr_(str.data()), length_(CheckedSize(str.size())) {}
  // Taken unchanged; `len` must not be negative.
  StringPiece(const char* offset, int len) : ptr_(offset), length_(len) {}
  // The view from `pos` to the end of `x`; `pos` must lie within `x`.
  StringPiece(StringPiece x, size_type pos)
      : ptr_(x.ptr_ + pos), length_(x.length_ - static_cast<int>(pos)) {}
  // At most `len` bytes of `x` from `pos`; `pos` must lie within `x`.
  StringPiece(StringPiece x, size_type pos, size_type len)
      : ptr_(x.ptr_ + pos),
        length_(static_cast<int>(
            len < static_cast<size_type>(x.length_) - pos
                ? len
                : static_cast<size_type>(x.length_) - pos)) {}

  // Ends the process with the fatal line "size too big: <size> details:
  // <details>".
  [[noreturn]] static void LogFatalSizeTooBig(size_t size, const char* details);

  const char* data() const { return ptr_; }
  int size() const { return length_; }
  int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const_iterator begin() const { return ptr_; }
  const_iterator end() const { return ptr_ + length_; }
  char operator[](int i) const { return ptr_[i]; }

  void clear() {
    ptr_ = nullptr;
    length_ = 0;
  }
  void set(const char* data, int len) {
    ptr_ = data;
    length_ = len;
  }
  void set(const char* str) {
    ptr_ = str;
    length_ = str == nullptr ? 0 : CheckedSize(strlen(str));
  }
  // Drop `n` bytes from the front / back; `n` must not exceed the length.
  void remove_prefix(int n) {
    ptr_ += n;
    length_ -= n;
  }
  void remove_suffix(int n) { length_ -= n; }

  bool starts_with(StringPiece x) const {
    return length_ >= x.length_ && memeq(ptr_, x.ptr_, x.length_);
  }
  bool ends_with(StringPiece x) const {
    return length_ >= x.length_ &&
           memeq(ptr_ + (length_ - x.length_), x.ptr_, x.length_);
  }
  // When the view begins (ends) with `x`, drops it and returns true;
  // otherwise returns false and leaves the view as it was.
  bool Consume(StringPiece x);
  bool ConsumeFromEnd(StringPiece x);

  // Byte-wise comparison as unsigned bytes: negative, 0 or positive; on a
  // tie the shorter view is less.
  int compare(StringPiece x) const;

  std::string ToString() const;
  std::string as_string() const { return ToString(); }
  // Replaces the content of `target` by the bytes of the view.
  void CopyToString(std::string* target) const;
  // Appends the bytes of the view; an empty view leaves `target` untouched.
  void AppendToString(std::string* target) const;
  // Copies min(n, size() - pos) bytes from `pos` to `buf` (no terminating
  // zero) and returns that count; `pos` must not exceed the length.
  size_type copy(char* buf, size_type n, size_type pos = 0) const;

  operator std::string_view() const {  // NOLINT
    return std::string_view(ptr_, static_cast<size_t>(length_));
  }

  bool contains(StringPiece s) const;
  size_type find(StringPiece s, size_type pos = 0) const;
  size_type find(char c, size_type pos = 0) const;
  size_type rfind(StringPiece s, size_type pos = npos) const;
  size_type rfind(char c, size_type pos = npos) const;
  size_type find_first_of(StringPiece s, size_type pos = 0) const;
  size_type find_first_of(char c, size_type pos = 0) const {
    return find(c, pos);
  }
  size_type find_first_not_of(StringPiece s, size_type pos = 0) const;
  size_type find_first_not_of(char c, size_type pos = 0) const;
  size_type find_last_of(StringPiece s, size_type pos = npos) const;
  size_type find_last_of(char c, size_type pos = npos) const {
    return rfind(c, pos);
  }
  size_type find_last_not_of(StringPiece s, size_type pos = npos) const;
  size_type find_last_not_of(char c, size_type pos = npos) const;
  // Begins at min(pos, size()) and holds at most `n` bytes; never fails.
  StringPiece substr(size_type pos, size_type n = npos) const;

 private:
  static int CheckedSize(size_t size) {
    if (size > 0x7FFFFFFFu) LogFatalSizeTooBig(size, "size_t to int conversion");
    return static_cast<int>(size);
  }
  static bool memeq(const char* a, const char* b, int n) {
    return n == 0 || memcmp(a, b, static_cast<size_t>(n)) == 0;
  }

  const char* ptr_;
  int length_;
};

bool operator==(StringPiece x, StringPiece y);
inline bool operator!=(StringPiece x, StringPiece y) { return !(x == y); }
inline bool operator<(StringPiece x, StringPiece y) { return x.compare(y) < 0; }
inline bool operator>(StringPiece x, StringPiece y) { return y < x; }
inline bool operator<=(StringPiece x, StringPiece y) { return !(y < x); }
inline bool operator>=(StringPiece x, StringPiece y) { return !(x < y); }

// Writes exactly the bytes of the view (zero bytes included).
std::ostream& operator<<(std::ostream& o, StringPiece piece);

#endif  // STRINGS_STRINGPIECE_H_
