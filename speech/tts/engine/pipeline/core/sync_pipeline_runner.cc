/*
 * Runs a synthesis request in the calling thread: a pipeline is built around one sentence, then
 * controller events are pulled one at a time from its final stream. Write keeps that pipeline in
 * pipeline_ for the Read calls that follow, while Run builds a local one and folds its events into
 * a single result. Both check the request size before building, and both build and read through
 * Guarded, so an exception becomes a failed result.
 */
#include "speech/tts/engine/pipeline/core/sync_pipeline_runner.h"

#include <exception>
#include <new>
#include <string>

#include "speech/mirel3/core/cancel_flag.h"
#include "speech/mirel3/core/status_codes.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"

namespace speech {
namespace tts {

void MarkEventError(const std::string& message, TtsControllerEvent* event) {
  LOG(ERROR) << message;
  event->set_event_type(TTS_EVENT_SIGNAL);
  event->set_read_status(READ_STATUS_ERROR);
}

namespace {

// Runs `body`, which reads through the stages: an exception one of them
// throws (running out of memory above all) fails the request with an ERROR
// line instead of leaving the engine and ending its host.
template <typename Result, typename Body>
Result Guarded(TtsControllerEvent* event, Result failure, Body body) {
  // std::bad_alloc derives from std::exception, so its handler has to come first or the memory
  // case would be reported by the general one.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    MarkEventError("Out of memory while running the request!", event);
  } catch (const std::exception& e) {
    MarkEventError(std::string("Request failed: ") + e.what(), event);
  } catch (...) {
    MarkEventError("Request failed with an unknown exception!", event);
  }
  return failure;
}

// False, after an ERROR line, when the request is larger than its options
// allow.
bool WithinRequestSize(const Sentence& sentence, const SessionParams& options,
                       TtsControllerEvent* event) {
  const size_t bytes = sentence.ByteSizeLong();
  // The sign is tested before the cast, since a negative limit turned into size_t would become
  // huge and admit everything. A negative limit therefore refuses each request, while a limit of
  // 100 admits 100 bytes and refuses 101.
  if (options.max_request_bytes() >= 0 &&
      bytes <= static_cast<size_t>(options.max_request_bytes())) {
    return true;
  }
  MarkEventError("Request of " + std::to_string(bytes) +
                     " bytes exceeds the maximum request size of " +
                     std::to_string(options.max_request_bytes()) + " bytes",
                 event);
  return false;
}

}  // namespace

Res SyncPipelineRunner::ExtendPipeline(mirel::Pipeline* /*pipeline*/) const { return Res(0); }

std::unique_ptr<mirel::Pipeline> SyncPipelineRunner::BuildPipeline(
    const Sentence& sentence, const SessionParams& options) const {
  std::unique_ptr<mirel::Pipeline> pipeline(new mirel::Pipeline());
  Res res = LoadPipeline(mirel::PipelineDef(), resource_mgr(), options, pipeline.get());
  if (!res.ok()) {
    LOG(ERROR) << "Failed to initialize the pipeline!";
    LOG(ERROR) << res;
    return nullptr;
  }
  res = pipeline->ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                               kFirstInputStreamName);
  if (!res.ok()) {
    LOG(ERROR) << "Cannot connect the first input stream!";
    LOG(ERROR) << res;
    return nullptr;
  }
  return pipeline;
}

bool SyncPipelineRunner::Write(const Sentence& sentence, const SessionParams& options) {
  // Dropped before the checks, so after a failed Write the next Read answers "Pipeline broken!"
  // instead of continuing the previous request.
  pipeline_.reset();
  TtsControllerEvent unused;
  if (!WithinRequestSize(sentence, options, &unused)) return false;
  pipeline_ = Guarded(&unused, std::unique_ptr<mirel::Pipeline>(),
                      [&] { return BuildPipeline(sentence, options); });
  if (pipeline_ == nullptr) {
    LOG(ERROR) << "Pipeline construction failed!";
    return false;
  }
  return true;
}

ReadStatus SyncPipelineRunner::Read(TtsControllerEvent* event) {
  if (pipeline_ == nullptr) {
    MarkEventError("Pipeline broken!", event);
    return READ_STATUS_ERROR;
  }
  return Read(pipeline_.get(), event);
}

ReadStatus SyncPipelineRunner::Read(mirel::Pipeline* pipeline, TtsControllerEvent* event) const {
  return Guarded(event, READ_STATUS_ERROR, [&] { return ReadGuarded(pipeline, event); });
}

ReadStatus SyncPipelineRunner::ReadGuarded(mirel::Pipeline* pipeline,
                                           TtsControllerEvent* event) const {
  std::shared_ptr<mirel::InputStream> stream;
  if (!pipeline->GetInputStream(kFinalInputStreamName, &stream).ok() || stream == nullptr) {
    MarkEventError(std::string("Can't find final input stream: ") + kFinalInputStreamName, event);
    return READ_STATUS_ERROR;
  }
  std::shared_ptr<const mirel::Object> object;
  Res res = stream->Read(&object);
  if (!res.ok()) {
    // The stream is closed after an ordinary end as well as after a failure. A failed close is
    // logged and leaves the result of the read unchanged.
    if (stream->Close().code() < 0) LOG(ERROR) << "Can't close the pipeline!";
    // A cancelled request (mirel::Cancelled) ends as a stream ends.
    if (res.code() == mirel::END_OF_STREAM ||
        (res.code() == mirel::STREAM_CANCELED && mirel::Cancelled())) {
      // A STREAM_CANCELED status while the cancel flag is not set does not count as an end and
      // falls through to the error below.
      event->set_event_type(TTS_EVENT_SIGNAL);
      event->set_read_status(READ_STATUS_END_OF_STREAM);
      return READ_STATUS_END_OF_STREAM;
    }
    MarkEventError("Pipeline read failed!", event);
    // The failing stage's own status says what went wrong.
    LOG(ERROR) << res;
    return READ_STATUS_ERROR;
  }
  const auto* message =
      dynamic_cast<const mirel::MessageObject<TtsControllerEvent>*>(object.get());
  // Covers a null object too, because dynamic_cast of a null pointer gives null.
  if (message == nullptr) {
    MarkEventError("Unexpected result - expected controller event!", event);
    return READ_STATUS_ERROR;
  }
  if (object.use_count() == 1) {
    // Nothing else holds the event (made by the last stage for this read):
    // it is moved out instead of copied, its utterance with it.
    event->Swap(const_cast<mirel::MessageObject<TtsControllerEvent>*>(message)->mutable_message());
  } else {
    event->CopyFrom(message->message());
  }
  // Set last, because the swap or copy above replaces the whole event, its read status included.
  event->set_read_status(READ_STATUS_SUCCESS);
  return READ_STATUS_SUCCESS;
}

// Folds events until the stream ends. *event is not cleared first, so samples it already holds
// stay in front of the new audio, and an utterance id in it takes part in the check below.
bool SyncPipelineRunner::Run(const Sentence& sentence, const SessionParams& options,
                             TtsControllerEvent* event) const {
  if (!WithinRequestSize(sentence, options, event)) return false;
  std::unique_ptr<mirel::Pipeline> pipeline = Guarded(
      event, std::unique_ptr<mirel::Pipeline>(), [&] { return BuildPipeline(sentence, options); });
  if (pipeline == nullptr) {
    MarkEventError("Pipeline construction failed!", event);
    return false;
  }
  while (true) {
    TtsControllerEvent next;
    switch (Read(pipeline.get(), &next)) {
      case READ_STATUS_ERROR:
        MarkEventError("Unexpected error in pipeline!", event);
        return false;
      case READ_STATUS_END_OF_STREAM:
        // The closing signal is not merged, so the type stays that of the last real event. A
        // stream that ends at once also succeeds, with nothing added but this status.
        event->set_read_status(READ_STATUS_SUCCESS);
        return true;
      case READ_STATUS_SUCCESS:
        break;
    }
    // Events without an utterance (audio chunks) belong to the utterance
    // accumulated so far.
    if (event->has_utterance() && event->utterance().has_id() && next.has_utterance() &&
        next.utterance().id() != event->utterance().id()) {
      // With utterance 3 accumulated, an event carrying utterance 4 stops the run; an event
      // without an utterance passes, as does any event while the accumulated utterance has no id.
      LOG(ERROR) << "Accumulating wrong utterance!";
      MarkEventError("Failed to accumulate single event!", event);
      return false;
    }
    event->set_event_type(next.event_type());
    if (next.has_timestamp()) {
      event->set_timestamp(next.timestamp());
    } else {
      // The timestamp follows the last event even when it has none, whereas utterance and output
      // below keep the last value seen.
      event->clear_timestamp();
    }
    if (next.has_utterance()) event->mutable_utterance()->CopyFrom(next.utterance());
    if (next.has_output()) event->mutable_output()->CopyFrom(next.output());
    if (next.has_audio()) {
      AudioBuffer* audio = event->mutable_audio();
      audio->set_sample_rate(next.audio().sample_rate());
      // Samples are joined as they are, without resampling: chunks of 960 and 480 bytes give 1440,
      // labelled with the rate of the second.
      audio->mutable_samples()->append(next.audio().samples());
    }
  }
}

}  // namespace tts
}  // namespace speech
