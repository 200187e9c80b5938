/*
 * Measures what a stream still holds by seeking to its end and back, and logs refused data.
 */
#include "grammar/compact/compact_io.h"

#include "speech/portable/compat/logging.h"

namespace nlp_fst {
namespace internal {

int64_t BytesLeft(std::istream& strm) {
  if (!strm) return -1;
  const std::streampos here = strm.tellg();
  if (here == std::streampos(-1)) {
    strm.clear();
    return -1;
  }
  strm.seekg(0, std::ios::end);
  const std::streampos end = strm.tellg();
  strm.seekg(here);
  if (!strm || end == std::streampos(-1)) {
    // A failed stream ignores seekg, so the error state must be cleared before the read position
    // can be restored.
    strm.clear();
    strm.seekg(here);
    return -1;
  }
  return static_cast<int64_t>(end - here);
}

void LogBadCompactData(const char* what, const std::string& source) {
  LOG(ERROR) << "Read: " << what << ": " << source;
}

}  // namespace internal
}  // namespace nlp_fst
