/*
 * Makes numbered objects, serves them as a stream and drains streams back into plain numbers for
 * the tests to compare.
 */
#include "speech/mirel3/core/testing/number_source.h"

namespace mirel {
namespace testing {

std::shared_ptr<const Object> MakeNumber(int value, const std::string& trail) {
  auto* number = new Number();
  number->value = value;
  number->trail = trail;
  return std::make_shared<const NumberObject>(number);
}

const Number* AsNumber(const std::shared_ptr<const Object>& object) {
  const auto* number = dynamic_cast<const NumberObject*>(object.get());
  // The result points into the object, so the caller must keep the object alive while using it.
  return number == nullptr ? nullptr : &number->message();
}

NumberSource::NumberSource(int count, Res end) : count_(count), end_(end) {}

Res NumberSource::Read(std::shared_ptr<const Object>* out) {
  ++reads_;
  // The atomic increment gives each read its own number, even across threads. With a count of 3,
  // the reads take 0, 1, 2, then 3, which is past the end.
  const int value = next_++;
  if (value >= count_) return end_;
  *out = MakeNumber(value);
  return Res(0);
}

std::vector<int> ReadValues(InputStream* stream, Res* final_status, int limit) {
  std::vector<int> values;
  // Stopping at `limit` gives status 0 and leaves the end unread, even if the stream has no more
  // objects.
  while (static_cast<int>(values.size()) < limit) {
    std::shared_ptr<const Object> object;
    Res status = stream->Read(&object);
    if (!status.ok()) {
      *final_status = status;
      return values;
    }
    const Number* number = AsNumber(object);
    // An object of another type is recorded as -1.
    values.push_back(number == nullptr ? -1 : number->value);
  }
  *final_status = Res(0);
  return values;
}

}  // namespace testing
}  // namespace mirel
