#include "japanese_segmenter/base/logging.h"

#include <android/log.h>
#include <pthread.h>

#include <cstdio>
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

std::string GetLogMessageHeader() {
  char header[32];
  std::snprintf(header, sizeof(header), "%lu ", static_cast<unsigned long>(pthread_self()));
  return header;
}

const char LogFinalizer::kTag[] = "ruzen";

LogFinalizer::~LogFinalizer() {
  *stream_ << "\n";
  __android_log_write(severity_, kTag, stream_->str().c_str());
  stream_->str("");
  stream_->clear();
  if (severity_ > 6) std::exit(-1);
}

}  // namespace ruzen
