#include "speech/tts/engine/controller/edge_trimmer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace speech {
namespace tts {
namespace {

bool IsSilence(const std::string& name) { return name == "pau" || name == "sil"; }

// Whether a say holds nothing but a pause.
bool PauseOnly(const Say& say) {
  if (!say.has_pause()) return false;
  Say rest = say;
  rest.clear_pause();
  return rest.ByteSizeLong() == 0;
}

}  // namespace

EdgeTrimmer::EdgeTrimmer(bool keep, Out out, MarkFn mark)
    : keep_(keep), out_(std::move(out)), mark_(std::move(mark)) {}

size_t EdgeTrimmer::Seconds(double seconds) const {
  return seconds > 0 ? static_cast<size_t>(std::llround(seconds * rate_)) : 0;
}

void EdgeTrimmer::BeginRequest(const Sentence& request) {
  request_made_ = made_;
  lead_end_ = -1;
  tail_start_ = -1;
  tail_before_audio_ = false;
  // The pauses before the first say with words and after the last one; a
  // request without words is all pause.
  int first = -1, last = -1;
  for (int k = 0; k < request.say_size(); ++k) {
    if (PauseOnly(request.say(k))) continue;
    if (first < 0) first = k;
    last = k;
  }
  double leading = 0, trailing = 0;
  for (int k = 0; k < request.say_size(); ++k) {
    if (!PauseOnly(request.say(k))) continue;
    if (first < 0 || k < first) leading += request.say(k).pause();
    if (first < 0 || k > last) trailing += request.say(k).pause();
  }
  if (!started_) {
    leading_pause_ += leading;
    if (rate_ > 0) SizeLead();
  }
  trailing_pause_ = first < 0 ? trailing_pause_ + trailing : trailing;
}

void EdgeTrimmer::SizeLead() {
  const size_t keep = std::max<size_t>(
      1, std::max(Seconds(kLeadSeconds), Seconds(leading_pause_)));
  if (keep == lead_keep_) return;
  // The ring, in order, at its new size.
  std::vector<int16_t> ring(keep, 0);
  for (size_t k = 0; k < std::min(keep, lead_keep_); ++k) {
    ring[keep - 1 - k] = lead_[(lead_next_ + lead_keep_ - 1 - k) % lead_keep_];
  }
  lead_ = std::move(ring);
  lead_next_ = 0;
  lead_keep_ = keep;
}

void EdgeTrimmer::Event(const TtsControllerEvent& event) {
  if (keep_ || !event.has_utterance() || event.utterance().specifications_size() == 0) return;
  const sonel::UtteranceP& u = event.utterance();
  auto silent = [&u](const sonel::Specification& spec) {
    if (IsSilence(spec.name())) return true;
    return spec.has_parent() && spec.parent() < static_cast<uint32_t>(u.phonemes_size()) &&
           IsSilence(u.phonemes(spec.parent()).name());
  };
  // Timed only when every specification has its end.
  for (const sonel::Specification& spec : u.specifications()) {
    if (!spec.has_end()) return;
  }
  const int n = u.specifications_size();
  int first = 0;
  while (first < n && silent(u.specifications(first))) ++first;
  if (first == n) return;  // no word
  int last = n - 1;
  while (last > first && silent(u.specifications(last))) --last;
  // Diphone units (one fewer than the phonemes, each named by its right
  // phoneme) cross the edge between silence and word at their middle.
  const bool diphones = n == u.phonemes_size() - 1;
  double words_start = first == 0 ? 0 : u.specifications(first - 1).end();
  if (diphones && first == 0 && u.specifications(0).has_mid()) {
    words_start = u.specifications(0).mid();
  }
  double words_end = u.specifications(last).end();
  if (diphones && last + 1 < n && u.specifications(last + 1).has_mid()) {
    words_end = u.specifications(last + 1).mid();
  }
  const bool before_audio = made_ == request_made_;
  if (before_audio) lead_end_ = words_start;
  tail_start_ = words_end;
  tail_before_audio_ = before_audio;
}

bool EdgeTrimmer::SpeechStarts(int16_t sample) const {
  if (lead_end_ >= 0 && made_ - request_made_ < Seconds(lead_end_)) return false;
  return std::abs(static_cast<int>(sample)) > kQuietLevel * gain_;
}

bool EdgeTrimmer::Emit(const int16_t* samples, size_t count) {
  // In chunks of at most kChunkSamples, so that a held pause let through
  // at once comes as the engine's chunks do, and a stop between them holds.
  while (count > 0) {
    const size_t piece = std::min(count, kChunkSamples);
    emitted_ += piece;
    if (!out_(samples, piece)) return false;
    samples += piece;
    count -= piece;
  }
  return true;
}

bool EdgeTrimmer::EmitZeros(size_t count) {
  const std::vector<int16_t> zeros(count, 0);
  return Emit(zeros.data(), zeros.size());
}

void EdgeTrimmer::Mark(const std::string& name, uint64_t made) {
  if (!keep_ && started_ && !held_.empty() && made >= held_made_) {
    held_marks_.emplace_back(name, made);
  } else if (mark_ != nullptr) {
    mark_(name, OutputPosition(made));
  }
}

void EdgeTrimmer::MarksBefore(uint64_t before) {
  size_t k = 0;
  for (; k < held_marks_.size() && held_marks_[k].second < before; ++k) {
    if (mark_ != nullptr) mark_(held_marks_[k].first, OutputPosition(held_marks_[k].second));
  }
  held_marks_.erase(held_marks_.begin(), held_marks_.begin() + static_cast<std::ptrdiff_t>(k));
}

bool EdgeTrimmer::Flush() {
  MarksBefore(UINT64_MAX);
  const bool ok = Emit(held_.data(), held_.size());
  held_.clear();
  return ok;
}

bool EdgeTrimmer::Add(const int16_t* samples, size_t count, int sample_rate) {
  if (keep_) {
    made_ += count;
    return Emit(samples, count);
  }
  if (rate_ == 0) {
    rate_ = std::max(sample_rate, 1);
    SizeLead();
  }
  const int64_t tail_start = tail_start_ >= 0 ? static_cast<int64_t>(Seconds(tail_start_)) : -1;
  out_buffer_.clear();
  for (size_t k = 0; k < count; ++k, ++made_) {
    const int16_t sample = samples[k];
    if (!started_) {
      if (!SpeechStarts(sample)) {
        lead_[lead_next_] = sample;
        lead_next_ = (lead_next_ + 1) % lead_keep_;
        continue;
      }
      // The kept silence: zeros where the voice made less than is kept,
      // then the ring in order.
      started_ = true;
      const size_t made_before = static_cast<size_t>(std::min<uint64_t>(made_, lead_keep_));
      out_buffer_.insert(out_buffer_.end(), lead_keep_ - made_before, 0);
      for (size_t j = lead_keep_ - made_before; j < lead_keep_; ++j) {
        out_buffer_.push_back(lead_[(lead_next_ + j) % lead_keep_]);
      }
      shift_ = static_cast<int64_t>(lead_keep_) - static_cast<int64_t>(made_);
    }
    const int64_t at = static_cast<int64_t>(made_ - request_made_);
    const bool loud = std::abs(static_cast<int>(sample)) > kLoudLevel * gain_ ||
                      (tail_before_audio_ && at < tail_start);
    if (loud) {
      if (!held_.empty()) {
        if (!Emit(out_buffer_.data(), out_buffer_.size())) return false;
        out_buffer_.clear();
        if (!Flush()) return false;
      }
      quiet_out_ = 0;
      out_buffer_.push_back(sample);
    } else {
      if (held_.empty()) held_made_ = made_;
      held_.push_back(sample);
    }
  }
  return Emit(out_buffer_.data(), out_buffer_.size());
}

bool EdgeTrimmer::EndRequest() {
  if (keep_ || !started_ || held_.empty()) return true;
  // Where the request's words end, in the held samples: by its timing,
  // else after the last sample above the silence level.
  size_t words_end = 0;
  const bool timed = tail_start_ >= 0;
  const uint64_t tail = request_made_ + (timed ? Seconds(tail_start_) : 0);
  if (timed && tail >= held_made_) {
    words_end = static_cast<size_t>(std::min<uint64_t>(tail - held_made_, held_.size()));
  } else if (!timed) {
    for (size_t k = held_.size(); k > 0; --k) {
      if (std::abs(static_cast<int>(held_[k - 1])) > kQuietLevel * gain_) {
        words_end = k;
        break;
      }
    }
  }
  const size_t margin = Seconds(timed ? kTailSeconds : kLevelTailSeconds);
  const size_t keep =
      std::min(held_.size(), words_end + std::max(margin, Seconds(trailing_pause_)));
  MarksBefore(held_made_ + keep);
  if (!Emit(held_.data(), keep)) return false;
  quiet_out_ = keep - words_end;
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep));
  held_made_ += keep;
  return true;
}

bool EdgeTrimmer::Finish() {
  if (keep_) return true;
  held_.clear();
  bool ok = true;
  if (!started_) {
    // No word: only a requested pause.
    if (leading_pause_ > 0 && rate_ > 0) ok = EmitZeros(Seconds(leading_pause_));
  } else {
    const size_t wanted = Seconds(trailing_pause_);
    if (wanted > quiet_out_) ok = EmitZeros(wanted - static_cast<size_t>(quiet_out_));
  }
  // The marks of the dropped silence: at the end.
  for (const auto& [name, made] : held_marks_) {
    if (mark_ != nullptr) mark_(name, emitted_);
  }
  held_marks_.clear();
  return ok;
}

uint64_t EdgeTrimmer::OutputPosition(uint64_t made) const {
  if (keep_) return made;
  if (started_) {
    const int64_t at = static_cast<int64_t>(made) + shift_;
    return at > 0 ? static_cast<uint64_t>(at) : 0;
  }
  // Before the first word: as far into the kept margin as the sample lies
  // before the word's start (timed), else at the margin's end.
  if (lead_end_ >= 0) {
    const int64_t start = static_cast<int64_t>(request_made_ + Seconds(lead_end_));
    const int64_t at = static_cast<int64_t>(made) - start + static_cast<int64_t>(lead_keep_);
    return at > 0 ? static_cast<uint64_t>(at) : 0;
  }
  return std::min<uint64_t>(made, lead_keep_);
}

}  // namespace tts
}  // namespace speech
