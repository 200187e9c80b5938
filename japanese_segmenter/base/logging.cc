#include "japanese_segmenter/base/logging.h"

#include <cstdlib>
#include <streambuf>

namespace ruzen {
namespace {

// A stream buffer that accepts and drops every character.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

std::ostream& Logging::GetNullLogStream() {
  // Never destroyed, so that statements in destructors of other static
  // objects stay harmless.
  static NullBuffer* buffer = new NullBuffer;
  static std::ostream* stream = new std::ostream(buffer);
  return *stream;
}

void NullLogFinalizer::OnFatal() { std::exit(-1); }

}  // namespace ruzen
