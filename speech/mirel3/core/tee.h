// mirel::Tee: splits one source stream into any number of sibling readers.
//
// Each TeeInputStream made by Split() sees the source's whole sequence of
// objects in order. The source is read at most once per object, by whichever
// reader gets there first; each object is kept in a buffer shared by the
// readers until every reader has passed it. Objects are shared, never copied.
// Readers may be read from different threads: the tee's state is under one
// mutex, released while the source is read, and only one reader reads the
// source at a time.
//
// Once the source returns anything but success (END_OF_STREAM or an error),
// every reader gets that same status after the objects buffered before it.
// After Cancel() every read of every reader returns STREAM_CANCELED.
#ifndef SPEECH_MIREL3_CORE_TEE_H_
#define SPEECH_MIREL3_CORE_TEE_H_

#include <list>
#include <memory>

#include "base/res.h"
#include "speech/mirel3/core/input_stream.h"
#include "speech/mirel3/core/mutex.h"

namespace mirel {

class TeeInputStream;

// State shared by a tee and its readers; guarded by `mutex_`.
struct TeeInfo {
  TeeInfo(std::shared_ptr<InputStream> source, int max_buffer_size);

  Mutex mutex_;
  // Broadcast when a read from the source ends.
  Condition condition_;
  // A reader is reading the source now.
  bool reading_ = false;
  std::shared_ptr<InputStream> source_;
  // 0: unbounded.
  int max_buffer_size_;
  // Objects some reader has not passed yet, oldest first.
  std::list<std::shared_ptr<const Object>> buffer_;
  // The live readers, in order of creation.
  std::list<TeeInputStream*> readers_;
  bool read_called_ = false;
  bool canceled_ = false;
  // Success until the source ends or fails; then its first non-success status.
  std::shared_ptr<Res> final_status_;
};

class Tee {
 public:
  // A tee over `source` with an unbounded buffer.
  explicit Tee(std::shared_ptr<InputStream> source);
  // A buffer of more than `max_buffer_size` objects (when positive) means one
  // reader runs away from another: a fatal check.
  Tee(std::shared_ptr<InputStream> source, int max_buffer_size);
  Tee(const Tee&) = delete;
  Tee& operator=(const Tee&) = delete;

  // A new reader positioned at the first buffered object. No reader may have
  // read yet (a fatal check otherwise).
  std::shared_ptr<TeeInputStream> Split();
  // The same without that requirement.
  std::shared_ptr<TeeInputStream> UncheckedSplit();

  int SiblingCount() const;
  int BufferSize() const;
  // Whether any reader has read (after which only UncheckedSplit may add
  // readers).
  bool read_called() const;
  // Makes every later Read of every reader return STREAM_CANCELED; success.
  Res Cancel();

 private:
  friend class TeeInputStream;
  std::shared_ptr<TeeInputStream> MakeReader();

  std::shared_ptr<TeeInfo> info_;
};

// One reader of a tee; named after the source with "_tee" appended. Its
// destruction frees whatever only it still held; the last reader to go makes
// the source drop its tee.
class TeeInputStream : public InputStream {
 public:
  ~TeeInputStream() override;

  Res Read(std::shared_ptr<const Object>* out) override;
  // A reader wraps its source already: logs an error, STREAM_NOT_CONNECTABLE.
  Res Connect(std::shared_ptr<InputStream> source) override;

 private:
  friend class Tee;
  explicit TeeInputStream(std::shared_ptr<TeeInfo> info);

  // Copies the object at the position into *out and advances; the caller
  // holds the mutex.
  void TakeCurrent(std::shared_ptr<const Object>* out);
  // Moves past the current object, freeing it when it was the oldest and no
  // other reader stands on it; the caller holds the mutex.
  void AdvanceAndMaybeFree();

  std::shared_ptr<TeeInfo> info_;
  std::list<std::shared_ptr<const Object>>::iterator position_;
};

}  // namespace mirel

#endif  // SPEECH_MIREL3_CORE_TEE_H_
