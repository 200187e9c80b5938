// Where the asynchronous runner takes its sentences from.
//
// speech::tts::SentenceReader is the interface; speech::tts::SentencePipe is
// an unbounded blocking queue of sentences: writers never wait, a reader
// waits until a sentence is written or the pipe is closed. Sentences queued
// before Close are still read; after them Read reports the end.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_CORE_SENTENCE_PIPE_H_
#define SPEECH_TTS_ENGINE_PIPELINE_CORE_SENTENCE_PIPE_H_

#include <deque>

#include "speech/mirel3/core/mutex.h"
#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

class SentenceReader {
 public:
  virtual ~SentenceReader() = default;
  // Positive: a sentence was stored in *out; 0: no more sentences; negative:
  // failure.
  virtual int Read(Sentence* out) = 0;
};

class SentencePipe : public SentenceReader {
 public:
  SentencePipe() = default;
  ~SentencePipe() override = default;
  SentencePipe(const SentencePipe&) = delete;
  SentencePipe& operator=(const SentencePipe&) = delete;

  // Queues a copy of `sentence` and wakes the readers; false once closed.
  bool Write(const Sentence& sentence);
  // 1 and the oldest queued sentence, waiting for one while the pipe is
  // open; 0 once it is closed and empty.
  int Read(Sentence* out) override;
  // Ends the input (only the first call does anything) and wakes the readers.
  void Close();

 private:
  bool closed_ = false;
  mirel::Mutex mutex_;
  mirel::Condition condition_;
  std::deque<Sentence> queue_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_CORE_SENTENCE_PIPE_H_
