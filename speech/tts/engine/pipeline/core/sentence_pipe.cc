/*
 * Hands sentences from writers to readers: one mutex guards the queue and the closed flag, and one
 * condition announces both a new sentence and the end.
 */
#include "speech/tts/engine/pipeline/core/sentence_pipe.h"

namespace speech {
namespace tts {

bool SentencePipe::Write(const Sentence& sentence) {
  mirel::MutexLock lock(&mutex_);
  if (closed_) return false;
  queue_.push_back(sentence);
  condition_.Broadcast();
  return true;
}

int SentencePipe::Read(Sentence* out) {
  mirel::MutexLock lock(&mutex_);
  // Rechecked after each wake-up, as another reader may have taken the sentence; closed_ is tested
  // only on an empty queue, so queued sentences drain first.
  while (queue_.empty()) {
    if (closed_) return 0;
    condition_.Wait(&mutex_);
  }
  out->CopyFrom(queue_.front());
  queue_.pop_front();
  return 1;
}

void SentencePipe::Close() {
  mirel::MutexLock lock(&mutex_);
  if (closed_) return;
  closed_ = true;
  condition_.Broadcast();
}

}  // namespace tts
}  // namespace speech
