// A non-owning view of bytes, with the standard string's search and
// substring semantics (npos is the largest size_t), plus copying into
// strings.
#ifndef JAPANESE_SEGMENTER_TEXT_STRING_PIECE_H_
#define JAPANESE_SEGMENTER_TEXT_STRING_PIECE_H_

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace ruzen {

class StringPiece : public std::string_view {
 public:
  constexpr StringPiece() = default;
  constexpr StringPiece(std::string_view view) : std::string_view(view) {}
  StringPiece(const std::string& text) : std::string_view(text) {}
  StringPiece(const char* text) : std::string_view(text == nullptr ? "" : text) {}
  constexpr StringPiece(const char* data, size_t length) : std::string_view(data, length) {}
  // The part of `piece` from `pos` (to its end, or `length` bytes).
  StringPiece(StringPiece piece, size_t pos) : std::string_view(piece.substr(pos)) {}
  StringPiece(StringPiece piece, size_t pos, size_t length)
      : std::string_view(piece.substr(pos, length)) {}

  void set(const char* data, size_t length) { *this = StringPiece(data, length); }
  void clear() { *this = StringPiece(); }
  void CopyToString(std::string* target) const { target->assign(data(), size()); }
  void AppendToString(std::string* target) const { target->append(data(), size()); }
  std::string as_string() const { return std::string(data(), size()); }
  StringPiece substr(size_t pos, size_t n = npos) const {
    return StringPiece(std::string_view::substr(pos, n));
  }
};

}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_TEXT_STRING_PIECE_H_
