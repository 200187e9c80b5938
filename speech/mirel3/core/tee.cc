#include "speech/mirel3/core/tee.h"

#include <iterator>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"

namespace mirel {

TeeInfo::TeeInfo(std::shared_ptr<InputStream> source, int max_buffer_size)
    : source_(std::move(source)), max_buffer_size_(max_buffer_size), final_status_(new Res(0)) {}

Tee::Tee(std::shared_ptr<InputStream> source) : Tee(std::move(source), 0) {}

Tee::Tee(std::shared_ptr<InputStream> source, int max_buffer_size)
    : info_(new TeeInfo(std::move(source), max_buffer_size)) {}

std::shared_ptr<TeeInputStream> Tee::Split() {
  {
    MutexLock lock(&info_->mutex_);
    CHECK(!info_->read_called_) << info_->source_->name()
                                << ": Tee.Split() may not be called after reading from the stream.";
  }
  return MakeReader();
}

std::shared_ptr<TeeInputStream> Tee::UncheckedSplit() { return MakeReader(); }

std::shared_ptr<TeeInputStream> Tee::MakeReader() {
  std::shared_ptr<TeeInputStream> reader(new TeeInputStream(info_));
  MutexLock lock(&info_->mutex_);
  reader->set_name(info_->source_->name() + "_tee");
  info_->readers_.push_back(reader.get());
  reader->position_ = info_->buffer_.begin();
  return reader;
}

int Tee::SiblingCount() const {
  MutexLock lock(&info_->mutex_);
  return static_cast<int>(info_->readers_.size());
}

int Tee::BufferSize() const {
  MutexLock lock(&info_->mutex_);
  return static_cast<int>(info_->buffer_.size());
}

bool Tee::read_called() const {
  MutexLock lock(&info_->mutex_);
  return info_->read_called_;
}

Res Tee::Cancel() {
  MutexLock lock(&info_->mutex_);
  info_->canceled_ = true;
  return Res(0);
}

TeeInputStream::TeeInputStream(std::shared_ptr<TeeInfo> info) : info_(std::move(info)) {}

TeeInputStream::~TeeInputStream() {
  // The source's ResetConnections counts the readers under the tee's mutex,
  // so it runs after the mutex is released here.
  std::shared_ptr<InputStream> orphaned_source;
  {
    MutexLock lock(&info_->mutex_);
    while (position_ != info_->buffer_.end()) AdvanceAndMaybeFree();
    info_->readers_.remove(this);
    if (info_->readers_.empty()) orphaned_source = info_->source_;
  }
  // Only the tee that the source owns is dropped (a tee made directly over a
  // stream belongs to whoever made it).
  if (orphaned_source != nullptr && orphaned_source->tee() != nullptr &&
      orphaned_source->tee()->info_ == info_) {
    orphaned_source->ResetConnections();
  }
}

Res TeeInputStream::Connect(std::shared_ptr<InputStream> /*source*/) {
  LOG(ERROR) << "TeeInputStream wraps another InputStream via constructor.  If "
             << "the base stream needs Connect()ing, call Connect() before "
             << "splitting via Tee().";
  return Res(STREAM_NOT_CONNECTABLE);
}

void TeeInputStream::TakeCurrent(std::shared_ptr<const Object>* out) {
  *out = *position_;
  AdvanceAndMaybeFree();
}

void TeeInputStream::AdvanceAndMaybeFree() {
  auto passed = position_++;
  if (passed != info_->buffer_.begin()) return;
  for (const TeeInputStream* reader : info_->readers_) {
    if (reader != this && reader->position_ == passed) return;
  }
  info_->buffer_.pop_front();
}

namespace {

// Marks the tee's source as being read and releases the tee's mutex for the
// lifetime of the object; takes the mutex back, clears the mark and wakes
// the waiting readers at its end, also when an exception ends the read.
class SourceRead {
 public:
  explicit SourceRead(TeeInfo* info) : info_(info) {
    info_->reading_ = true;
    info_->mutex_.Unlock();
  }
  ~SourceRead() {
    info_->mutex_.Lock();
    info_->reading_ = false;
    info_->condition_.Broadcast();
  }
  SourceRead(const SourceRead&) = delete;
  SourceRead& operator=(const SourceRead&) = delete;

 private:
  TeeInfo* const info_;
};

}  // namespace

Res TeeInputStream::Read(std::shared_ptr<const Object>* out) {
  TeeInfo* info = info_.get();
  MutexLock lock(&info->mutex_);
  info->read_called_ = true;
  if (info->canceled_) return Res(STREAM_CANCELED);
  // A cancelled request stops at its next pull between stages.
  if (Cancelled()) return Res(STREAM_CANCELED);
  while (true) {
    if (position_ != info->buffer_.end()) {
      TakeCurrent(out);
      return Res(0);
    }
    if (info->reading_) {
      info->condition_.Wait(&info->mutex_);
      continue;
    }
    if (!info->final_status_->ok()) return *info->final_status_;

    std::shared_ptr<const Object> object;
    Res status;
    {
      // The source is read without the mutex; whatever way the read ends
      // (an exception from a stage above all), the mutex is taken again
      // and the readers waiting for this one are woken.
      SourceRead reading(info);
      status = info->source_->Read(&object);
    }
    if (!status.ok()) {
      info->final_status_.reset(new Res(status));
      return status;
    }
    info->buffer_.push_back(object);
    const size_t size = info->buffer_.size();
    if (info->max_buffer_size_ > 0 && size > static_cast<size_t>(info->max_buffer_size_)) {
      LOG(FATAL) << "Check failed: info_->buffer_.size()<=info_->max_buffer_size_ (" << size
                 << " vs. " << info->max_buffer_size_ << ") "
                 << "Buffer too large: one stream isn't reading fast enough or one is "
                 << "reading too fast.";
    }
    const auto newest = std::prev(info->buffer_.end());
    for (TeeInputStream* reader : info->readers_) {
      if (reader->position_ == info->buffer_.end()) reader->position_ = newest;
    }
    TakeCurrent(out);
    return Res(0);
  }
}

}  // namespace mirel
