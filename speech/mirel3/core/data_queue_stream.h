// mirel::DataQueueStream (registered "DataQueueStream"): a queue fed from
// outside, the framework's hand-over between threads. Any number of writers
// (AddData) and readers (Read); a reader blocks until an object arrives or
// the queue is closed. After Close() the objects still queued are read, then
// every Read returns END_OF_STREAM. Takes no source.
#ifndef SPEECH_MIREL3_CORE_DATA_QUEUE_STREAM_H_
#define SPEECH_MIREL3_CORE_DATA_QUEUE_STREAM_H_

#include <deque>
#include <memory>

#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/mutex.h"

namespace mirel {

class DataQueueStream : public InputStream {
 public:
  // Appends `object`. Adding after Close() is a fatal check.
  void AddData(std::shared_ptr<Object> object);
  Res Read(std::shared_ptr<const Object>* out) override;
  // Declares the end of the data; success.
  Res Close() override;

 private:
  std::deque<std::shared_ptr<Object>> queue_;
  bool end_of_stream_ = false;
  Mutex mutex_;
  Condition condition_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_DATA_QUEUE_STREAM_H_
