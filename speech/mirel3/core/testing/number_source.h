// Test helpers of the framework: a tiny object and streams that make and
// pass them. Linked into test binaries and benchmarks only.
#ifndef SPEECH_MIREL3_CORE_TESTING_NUMBER_SOURCE_H_
#define SPEECH_MIREL3_CORE_TESTING_NUMBER_SOURCE_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/object.h"
#include "speech/mirel3/core/status_codes.h"

namespace mirel {
namespace testing {

// The payload of the test objects: a number and the labels of the stages it
// went through.
struct Number {
  int value = 0;
  std::string trail;
  std::string DebugString() const { return std::to_string(value) + trail; }
};

typedef MessageObject<Number> NumberObject;

// A new shared object holding `value`.
std::shared_ptr<const Object> MakeNumber(int value, const std::string& trail = "");
// The number an object holds, or null when it is no NumberObject.
const Number* AsNumber(const std::shared_ptr<const Object>& object);

// Yields the numbers 0 .. count-1, then `end` on every further read. Counts
// its reads (also from several threads).
class NumberSource : public InputStream {
 public:
  explicit NumberSource(int count, Res end = Res(END_OF_STREAM));
  Res Read(std::shared_ptr<const Object>* out) override;
  int reads() const { return reads_; }

 private:
  const int count_;
  const Res end_;
  std::atomic<int> next_{0};
  std::atomic<int> reads_{0};
};

// Reads `stream` to its end (at most `limit` objects). Returns the values
// read and stores the final status.
std::vector<int> ReadValues(InputStream* stream, Res* final_status, int limit = 1 << 30);

}  // namespace testing
}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_TESTING_NUMBER_SOURCE_H_
