#include "grammar/manager/fst_header_check.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

// The magic numbers of OpenFst's binary FST and symbol table forms, and the
// header flags that announce the symbol tables.
constexpr int32_t kFstMagicNumber = 2125659606;
constexpr int32_t kSymbolTableMagicNumber = 2125658996;
constexpr int32_t kHasInputSymbols = 0x1;
constexpr int32_t kHasOutputSymbols = 0x2;

// Reads the header fields in order; every read is checked against `end`.
class HeaderWalk {
 public:
  HeaderWalk(std::istream* stream, int64_t end) : stream_(stream), end_(end) {}

  template <typename T>
  bool Read(T* value) {
    if (Remaining() < static_cast<int64_t>(sizeof(T))) return false;
    stream_->read(reinterpret_cast<char*>(value), sizeof(T));
    return !stream_->fail();
  }

  // A string: int32 length, then that many bytes, skipped.
  bool SkipString() {
    int32_t length = 0;
    if (!Read(&length) || length < 0 || length > Remaining()) return false;
    stream_->seekg(length, std::ios_base::cur);
    return !stream_->fail();
  }

  // The bytes left up to `end`; -1 when the position cannot be told.
  int64_t Remaining() {
    const std::streamoff position = stream_->tellg();
    return position < 0 ? -1 : end_ - static_cast<int64_t>(position);
  }

  // A symbol table: magic number, name, available key, size, then size
  // pairs of a symbol and an int64 key.
  bool SkipSymbolTable() {
    int32_t magic = 0;
    int64_t available_key = 0, size = 0;
    if (!Read(&magic) || magic != kSymbolTableMagicNumber || !SkipString() ||
        !Read(&available_key) || !Read(&size) || size < 0 || size > Remaining() / 12) {
      return false;
    }
    for (int64_t i = 0; i < size; ++i) {
      int64_t key = 0;
      if (!SkipString() || !Read(&key)) return false;
    }
    return true;
  }

 private:
  std::istream* stream_;
  const int64_t end_;
};

// A state or arc count: -1 (unknown) or no more than the bytes left, as
// every stored state and arc takes at least one byte.
bool CountFits(int64_t count, int64_t remaining) { return count >= -1 && count <= remaining; }

}  // namespace

bool FstHeaderFits(std::istream* stream, int64_t end) {
  const std::streampos start = stream->tellg();
  if (start < 0) {
    LOG(ERROR) << "Damaged FST header: the stream position cannot be told";
    return false;
  }
  HeaderWalk walk(stream, end);
  int32_t magic = 0, version = 0, flags = 0;
  uint64_t properties = 0;
  int64_t start_state = 0, num_states = 0, num_arcs = 0;
  const char* problem = nullptr;
  if (!walk.Read(&magic) || magic != kFstMagicNumber) {
    // OpenFst refuses such data before reading anything by a count.
  } else if (!walk.SkipString() || !walk.SkipString()) {
    problem = "a type name runs past the end of the data";
  } else if (!walk.Read(&version) || !walk.Read(&flags) || !walk.Read(&properties) ||
             !walk.Read(&start_state) || !walk.Read(&num_states) || !walk.Read(&num_arcs)) {
    problem = "the header runs past the end of the data";
  } else if (((flags & kHasInputSymbols) != 0 && !walk.SkipSymbolTable()) ||
             ((flags & kHasOutputSymbols) != 0 && !walk.SkipSymbolTable())) {
    problem = "a symbol table runs past the end of the data";
  } else if (!CountFits(num_states, walk.Remaining()) || !CountFits(num_arcs, walk.Remaining())) {
    problem = "more states or arcs than the data can hold";
  }
  stream->clear();
  stream->seekg(start);
  if (problem != nullptr) {
    LOG(ERROR) << "Damaged FST header: " << problem;
    return false;
  }
  return true;
}

}  // namespace tts
}  // namespace speech
