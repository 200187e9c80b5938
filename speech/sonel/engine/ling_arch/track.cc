/*
 * Keeps a sequence of frames as rows of one float matrix, time in the first column and channel
 * values after it, with one voicing bit per frame in a separate vector. The two counts, the matrix
 * and the bit vector have to agree, so resize, Clear and FillFrom change them together; padding
 * and combining fill a temporary track and then copy it over this one. The readers parse a text
 * header, compare its counts with the bytes present, and only then resize and fill, so a refused
 * header leaves the track as it was. The file form stores times, voicing bytes and values as
 * separate runs while the string form dumps whole matrix rows, so the two bodies are not
 * interchangeable.
 */
#include "speech/sonel/engine/ling_arch/track.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {
namespace {

// Shared by the writers and by both readers, which stop parsing text at this word and treat what
// follows as raw bytes.
constexpr char kHeaderEnd[] = "EST_Header_End";

// A whole decimal integer that fits an int.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not reset it on success, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const long n = strtol(text.c_str(), &end, 10);
  // The end check refuses "12x", and also "abc", where nothing is converted and end stays at the
  // first character. The limits matter where long is wider than int: 3000000000 then parses
  // without an error but does not fit. On failure *value is not written.
  if (errno != 0 || *end != '\0' || n < std::numeric_limits<int>::min() ||
      n > std::numeric_limits<int>::max()) {
    return false;
  }
  *value = static_cast<int>(n);
  return true;
}

// A whole decimal number.
bool ParseFloat(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float x = strtof(text.c_str(), &end);
  // Words that strtof knows, such as "nan", pass this check, so a caller that needs an ordinary
  // number has to test the result itself.
  if (*end != '\0') return false;
  *value = x;
  return true;
}

// Whether `frames` frames of `channels` channels, with `voicing_bytes`
// bytes per frame and `floats_per_frame` floats per frame, fit in
// `available` bytes. Counts are non-negative.
bool BodyFits(int64_t frames, int64_t floats_per_frame, int64_t voicing_bytes,
              int64_t available) {
  if (frames == 0) return true;
  // Dividing first keeps the product below from overflowing, since both counts come from a header
  // and may be near the int maximum. With 10 frames of 3 floats and 1 voicing byte, 130 bytes give
  // a limit of 13 and (13 - 1) / 4 = 3, which fits; 129 bytes give 12 and 11 / 4 = 2, which is
  // refused.
  const int64_t per_frame_limit = available / frames;
  if (floats_per_frame > (per_frame_limit - voicing_bytes) / 4) return false;
  return frames * (floats_per_frame * 4 + voicing_bytes) <= available;
}

// The times of the frames that a padded track adds after its last frame.
float PadTime(const Track& track, int last, float shift, int k) {
  // Without a last frame to continue from, k = 1 gives the first frame the time `shift`, not 0.
  if (last < 0) return shift * k;
  float step = shift;
  // A single frame has no previous step to borrow, so with a zero shift its pads all repeat its
  // time. With times 0.0 and 0.5 and a zero shift, the pads get 1.0, 1.5 and so on.
  if (step == 0.0f && last > 0) step = track.time(last) - track.time(last - 1);
  return track.time(last) + step * k;
}

}  // namespace

Track::Track() = default;

Track::~Track() { Clear(); }

void Track::resize(int frames, int channels) {
  // This compares with the old count, so it has to run before num_frames_ is overwritten. With an
  // unchanged count the old bits stay, which is why the readers set each bit themselves when their
  // input has no voicing.
  if (frames != num_frames_) voicing_.resize(frames, true);
  // The matrix takes its column count first and its row count second; the extra column holds the
  // time.
  data_.resize(static_cast<unsigned>(channels) + 1, static_cast<unsigned>(frames));
  num_frames_ = frames;
  num_channels_ = channels;
}

void Track::Clear() {
  num_frames_ = 0;
  num_channels_ = 0;
  frame_shift_ = 0.0f;
  data_.clear();
  voicing_.clear();
}

void Track::FillFrom(const Track& other) {
  if (this == &other) return;
  num_frames_ = other.num_frames_;
  num_channels_ = other.num_channels_;
  data_ = other.data_;
  voicing_ = other.voicing_;
  voicing_enabled_ = other.voicing_enabled_;
  frame_shift_ = other.frame_shift_;
}

int Track::Index(float t) const {
  if (num_frames_ <= 0) return -1;
  // The comparison at the end looks at frames k and k - 1, so it needs at least two frames.
  if (num_frames_ == 1) return 0;
  int k;
  if (t >= time(num_frames_ - 1)) {
    k = num_frames_ - 1;
  } else if (t < time(0)) {
    // Before the first frame the nearest one is frame 0, and k = 1 lets the final comparison
    // choose it.
    k = 1;
  } else {
    // time(lo) <= t < time(hi).
    int lo = 0;
    int hi = num_frames_ - 1;
    // Halves the interval until lo and hi are neighbours around t. With times 0, 1, 2, 3 and t =
    // 1.5, mid = 1 moves lo to 1 and mid = 2 moves hi to 2, so k = 2.
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      if (time(mid) <= t) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    k = hi;
  }
  // The strict comparison sends a tie to the earlier frame: for t = 1.5 between times 1 and 2 both
  // distances are 0.5 and the result is k - 1.
  return std::fabs(t - time(k)) < std::fabs(t - time(k - 1)) ? k : k - 1;
}

int Track::IndexBelow(float t) const {
  if (num_frames_ <= 0) return -1;
  // Starting at 1 keeps i - 1 from going below 0, so a time before the first frame yields frame 0.
  // A time equal to a frame's own yields the frame before it: with times 0, 1, 2, t = 1 gives 0
  // and t = 1.5 gives 1.
  for (int i = 1; i < num_frames_; ++i) {
    if (t <= time(i)) return i - 1;
  }
  return num_frames_ - 1;
}

int Track::IndexAbove(float t) const {
  if (num_frames_ <= 0) return -1;
  // Unlike IndexBelow, an exact match returns the matching frame itself: with times 0, 1, 2, t = 1
  // gives 1 and t = 1.5 gives 2.
  for (int i = 0; i < num_frames_; ++i) {
    if (t <= time(i)) return i;
  }
  return num_frames_ - 1;
}

void Track::FillTime(float shift, int first) {
  frame_shift_ = shift;
  // Each time is computed from the frame number rather than by adding to the previous time, so
  // rounding errors do not build up along the track.
  for (int i = 0; i < num_frames_; ++i) set_time(i, (first + i) * shift);
}

void Track::FillTime(const Track& other) {
  // Frames beyond the shorter track keep their times, and the frame shift is not taken over from
  // `other`.
  const int n = std::min(num_frames_, other.num_frames_);
  for (int i = 0; i < n; ++i) set_time(i, other.time(i));
}

// Writes channel 0 unconditionally, so the track needs at least one channel.
void Track::FrameIn(const float& v, int f) { set_value(f, 0, v); }

void Track::FrameIn(const std::vector<float>& v, int f) {
  // Extra elements of v are ignored, and channels that v does not reach keep their old values.
  const int n = std::min<int>(num_channels_, static_cast<int>(v.size()));
  for (int c = 0; c < n; ++c) set_value(f, c, v[c]);
}

void Track::FrameIn(const std::vector<double>& v, int f) {
  const int n = std::min<int>(num_channels_, static_cast<int>(v.size()));
  for (int c = 0; c < n; ++c) set_value(f, c, static_cast<float>(v[c]));
}

void Track::FrameOut(std::vector<float>* v, int f) const {
  v->resize(num_channels_);
  for (int c = 0; c < num_channels_; ++c) (*v)[c] = value(f, c);
}

void Track::FrameOut(std::vector<double>* v, int f) const {
  v->resize(num_channels_);
  for (int c = 0; c < num_channels_; ++c) (*v)[c] = value(f, c);
}

void Track::CopyFrom(const char* data, int frames, int channels) {
  resize(frames, channels);
  const size_t row_bytes = static_cast<size_t>(channels) * sizeof(float);
  for (int f = 0; f < frames; ++f) {
    // Copied row by row because the source has no time column while each matrix row begins with
    // one; the + 1 steps over it.
    std::memcpy(data_.row(f) + 1, data + f * row_bytes, row_bytes);
  }
}

void Track::CopyFrom(const FloatMatrix& m, int frames, int channels) {
  // This first resize brings the counts and the voicing bits to the new shape; the assignment
  // after it replaces only the matrix.
  resize(frames, channels);
  data_ = m;
  // Keeps the track's shape whatever the matrix holds.
  data_.resize(static_cast<unsigned>(channels) + 1, static_cast<unsigned>(frames));
}

void Track::SetTimes(const float* times, int n) {
  if (n != num_frames_) {
    SONEL_ERROR("Track::SetTimes: input `times` has different number of frames (%d != %d)", n,
                num_frames_);
  }
  // A wrong length is reported but not fatal: the common part is still set, and the bound keeps
  // both the input and the track within range.
  const int count = std::min(n, num_frames_);
  for (int i = 0; i < count; ++i) set_time(i, times[i]);
}

bool Track::SetVoicing(const BitVector& v) {
  // The bits are looked up by frame number, so a vector of another length would break the pairing
  // of bits and frames.
  if (static_cast<int64_t>(v.size()) != num_frames_) {
    SONEL_ERROR("Track::SetVoicing: input has different number of frames (%d != %d)",
                static_cast<int>(v.size()), num_frames_);
    return false;
  }
  voicing_ = v;
  return true;
}

bool Track::Pad(int num_pads) {
  if (num_pads == 0) return true;
  SOFT_CHECK_GT(num_pads, 0, false);
  const int old_frames = num_frames_;
  const int last = old_frames - 1;
  // The longer copy is built aside because the loops below still read this track's rows, bits and
  // times.
  Track padded;
  padded.resize(old_frames + num_pads, num_channels_);
  for (int f = 0; f < old_frames; ++f) {
    // The whole row is copied, time included. The pad rows below copy only the values, since each
    // of them needs a time of its own.
    std::memcpy(padded.data_.row(f), data_.row(f), (num_channels_ + 1) * sizeof(float));
    padded.set_voiced(f, voiced(f));
  }
  for (int k = 1; k <= num_pads; ++k) {
    const int f = last + k;
    // On a track without frames nothing is copied, and the new rows keep the zeros and voiced bits
    // that resize gave them.
    if (last >= 0) {
      std::memcpy(padded.data_.row(f) + 1, data_.row(last) + 1, num_channels_ * sizeof(float));
      padded.set_voiced(f, voiced(last));
    }
    padded.set_time(f, PadTime(*this, last, frame_shift_, k));
  }
  padded.frame_shift_ = frame_shift_;
  padded.voicing_enabled_ = true;
  FillFrom(padded);
  return true;
}

bool Track::MakeSameSize(Track* track) {
  // Only the argument must have frames. This track may be empty, and is then filled with
  // zero-valued frames.
  SOFT_CHECK_GT(track->num_frames(), 0, false);
  // At least one of the two differences is 0, so at least one Pad call returns without touching
  // its track. Neither difference can be negative, which Pad would refuse.
  const int max_frames = std::max(num_frames(), track->num_frames());
  SOFT_CHECK(Pad(max_frames - num_frames()), false);
  SOFT_CHECK(track->Pad(max_frames - track->num_frames()), false);
  return true;
}

bool Track::MakeSameSize(Track* track_a, Track* track_b) {
  SOFT_CHECK_GT(track_a->num_frames(), 0, false);
  SOFT_CHECK_GT(track_b->num_frames(), 0, false);
  const int max_frames =
      std::max(num_frames(), std::max(track_a->num_frames(), track_b->num_frames()));
  SOFT_CHECK(Pad(max_frames - num_frames()), false);
  SOFT_CHECK(track_a->Pad(max_frames - track_a->num_frames()), false);
  SOFT_CHECK(track_b->Pad(max_frames - track_b->num_frames()), false);
  return true;
}

Track* Track::GetSubTrack(float start, float end, int first_channel, int end_channel) const {
  if (num_frames_ <= 0) {
    SONEL_ERROR("Cannot take a sub track of a track without frames");
    return nullptr;
  }
  if (first_channel == -1 && end_channel == -1) {
    first_channel = 0;
    end_channel = num_channels_;
  } else if (first_channel < 0 || end_channel < first_channel || end_channel > num_channels_) {
    SONEL_ERROR("Incorrect number of channels for sub track");
    return nullptr;
  }
  // The last frame whose time is at most `start`.
  int first = num_frames_ - 1;
  for (int i = 0; i < num_frames_; ++i) {
    if (time(i) > start) {
      // If even frame 0 lies after `start`, i - 1 would be -1, so the range begins at frame 0.
      first = std::max(0, i - 1);
      break;
    }
  }
  // The first frame whose time is greater than `end`.
  int last = num_frames_ - 1;
  for (int i = 0; i < num_frames_; ++i) {
    if (time(i) > end) {
      last = i;
      break;
    }
  }
  // `last` is exclusive here: with times 0, 1, 2, 3, start 0.5 and end 2.5, first is 0 and last is
  // 3, giving frames 0 to 2. If `end` lies before `start` the difference can be zero or negative,
  // and one frame is still returned.
  const int count = std::max(1, last - first);
  // Allocated after the argument checks, so the error returns above have nothing to free.
  Track* sub = new Track;
  sub->resize(count, end_channel);
  for (int j = 0; j < count; ++j) {
    sub->set_time(j, time(first + j));
    for (int c = first_channel; c < end_channel; ++c) sub->set_value(j, c, value(first + j, c));
  }
  return sub;
}

Track* Track::GetSubTrack(int first_frame, int last_frame, int first_channel,
                          int last_channel) const {
  if (first_frame < 0 || first_frame > last_frame || last_frame >= num_frames_) {
    SONEL_ERROR("Incorrect frame indices for sub-track 0<%d<=%d<%d\n", first_frame, last_frame,
                num_frames_);
    return nullptr;
  }
  if (first_channel < 0 || first_channel > last_channel || last_channel >= num_channels_) {
    SONEL_ERROR("Incorrect channel indices for sub-track 0<%d<=%d<%d\n", first_channel,
                last_channel, num_channels_);
    return nullptr;
  }
  Track* sub = new Track;
  // Both ends are inclusive: frames 2 to 4 make 3 frames, and channels 1 to 1 make one channel
  // that becomes channel 0 of the result.
  const int frames = last_frame - first_frame + 1;
  const int channels = last_channel - first_channel + 1;
  sub->resize(frames, channels);
  for (int j = 0; j < frames; ++j) {
    const int f = first_frame + j;
    sub->set_time(j, time(f));
    sub->set_voiced(j, voiced(f));
    for (int c = 0; c < channels; ++c) sub->set_value(j, c, value(f, first_channel + c));
  }
  sub->voicing_enabled_ = true;
  sub->frame_shift_ = frame_shift_;
  return sub;
}

bool Track::Equals(const Track& other, float tolerance) const {
  // The shapes must match before the loops, because they index both tracks by this track's counts.
  if (num_frames_ != other.num_frames_ || num_channels_ != other.num_channels_) return false;
  for (int i = 0; i < num_frames_; ++i) {
    const float dt = time(i) - other.time(i);
    if (std::fabs(dt) > tolerance) {
      SONEL_WARN("time error(%d)=%f", i, dt);
      return false;
    }
    if (voiced(i) != other.voiced(i)) {
      SONEL_WARN("voicing error(frame %d): other=%d, this=%d", i, other.voiced(i) ? 1 : 0,
                 voiced(i) ? 1 : 0);
      return false;
    }
    for (int j = 0; j < num_channels_; ++j) {
      const float dv = value(i, j) - other.value(i, j);
      if (std::fabs(dv) > tolerance) {
        SONEL_WARN("error(%d, %d)=%f, [%f,%f]", i, j, dv, other.value(i, j), value(i, j));
        return false;
      }
    }
  }
  return true;
}

bool Track::SetCombinedTrack(const Track& a, const Track& b) {
  if (a.num_frames_ != b.num_frames_) {
    SONEL_ERROR("Mismatching number of frames: %d vs. %d", a.num_frames_, b.num_frames_);
    return false;
  }
  // Built aside, so that `a` or `b` may be this track.
  Track combined;
  // Starting from a copy of this track carries its times and frame shift into the result. The
  // resize keeps the times of frames it already had, and frames it lacked get time 0.
  combined.FillFrom(*this);
  combined.resize(a.num_frames_, a.num_channels_ + b.num_channels_);
  for (int f = 0; f < a.num_frames_; ++f) {
    for (int c = 0; c < a.num_channels_; ++c) combined.set_value(f, c, a.value(f, c));
    for (int c = 0; c < b.num_channels_; ++c) {
      combined.set_value(f, a.num_channels_ + c, b.value(f, c));
    }
    combined.set_voiced(f, a.voiced(f) && b.voiced(f));
  }
  combined.voicing_enabled_ = true;
  FillFrom(combined);
  return true;
}

bool Track::SetCombinedTrack(const Track& a, const Track& b, const Track& c) {
  // Joining in two steps puts the channels in the order a, b, c and leaves a frame voiced only if
  // it is voiced in all three.
  Track ab;
  if (!ab.SetCombinedTrack(a, b)) return false;
  return SetCombinedTrack(ab, c);
}

bool Track::Save(tts::FileResource* f) const {
  char shift[64];
  // Even the largest float has 39 digits before the point, so with sign, point and 9 decimals it
  // takes 50 characters and fits.
  snprintf(shift, sizeof(shift), "%.9f", frame_shift_);
  const std::string header = "EST_File Track\nDataType binary2\nNumFrames " +
                             std::to_string(num_frames_) + "\nNumChannels " +
                             std::to_string(num_channels_) + "\nFrameShift " + shift +
                             "\nVoicingEnabled " + (voicing_enabled_ ? "true" : "false") +
                             "\n" + kHeaderEnd + "\n";
  if (f->write(header.data(), 1, header.size()) != static_cast<int64_t>(header.size())) {
    SONEL_ERROR("Failed to write to track file");
    return false;
  }
  // The body is staged in one block: times, voicing bytes, values.
  const size_t frames = num_frames_;
  const size_t channels = num_channels_;
  std::string body;
  // For 2 frames of 3 channels with voicing this is 8 + 2 + 24 = 34 bytes.
  body.resize(frames * 4 + (voicing_enabled_ ? frames : 0) + frames * channels * 4);
  char* out = &body[0];
  for (size_t i = 0; i < frames; ++i, out += 4) {
    const float t = time(i);
    std::memcpy(out, &t, 4);
  }
  if (voicing_enabled_) {
    for (size_t i = 0; i < frames; ++i) *out++ = voiced(i) ? 1 : 0;
  }
  for (size_t i = 0; i < frames; ++i, out += channels * 4) {
    std::memcpy(out, data_.row(i) + 1, channels * 4);
  }
  // A track without frames has an empty body, so the file ends with its header; Load accepts that
  // case.
  if (!body.empty() && f->write(body.data(), 1, body.size()) != static_cast<int64_t>(body.size())) {
    SONEL_ERROR("Failed to write to track file");
    return false;
  }
  return true;
}

bool Track::Load(tts::FileResource* f) {
  bool found_end = false;
  // The counts start at 0, which is a legal value, so these flags are what tells a missing count
  // from a zero one.
  bool have_frames = false;
  bool have_channels = false;
  bool voicing = false;
  int frames = 0;
  int channels = 0;
  float shift = 0.0f;
  std::string data_type;
  for (;;) {
    const std::string token = file_utils::GetToken(f);
    if (token.empty()) break;
    if (token == kHeaderEnd) {
      found_end = true;
      break;
    }
    if (token == "EST_File") {
      // The word after EST_File is consumed but not compared with anything. A key not listed here
      // is skipped, and its value is then skipped as a token in its own right.
      file_utils::GetToken(f);
    } else if (token == "DataType") {
      data_type = file_utils::GetToken(f);
    } else if (token == "NumFrames" || token == "NumChannels") {
      const std::string text = file_utils::GetToken(f);
      int* count = token == "NumFrames" ? &frames : &channels;
      if (!ParseInt(text, count)) {
        SONEL_ERROR("Invalid %s in the track header: '%s'", token.c_str(), text.c_str());
        return false;
      }
      (token == "NumFrames" ? have_frames : have_channels) = true;
    } else if (token == "VoicingEnabled") {
      voicing = file_utils::GetToken(f) == "true";
    } else if (token == "FrameShift") {
      const std::string text = file_utils::GetToken(f);
      if (!ParseFloat(text, &shift)) {
        SONEL_ERROR("Invalid frame shift: '%s'", text.c_str());
        return false;
      }
    }
  }
  // A header of a track without frames may end the file.
  if (!found_end || (f->eof() && !(have_frames && frames == 0))) {
    SONEL_ERROR("Unexpected end of file while loading track");
    return false;
  }
  if (!have_frames) {
    SONEL_ERROR("NumFrames was not found in the track header");
    return false;
  }
  if (!have_channels) {
    SONEL_ERROR("NumChannels was not found in the track header");
    return false;
  }
  if (data_type != "binary2") {
    SONEL_ERROR("Track is not binary2 format data");
    return false;
  }
  // Written as a negation so that NaN, for which each ordered comparison is false, is refused
  // along with negative shifts.
  if (!(shift >= 0.0f)) {
    SONEL_ERROR("Invalid frame shift: %f", shift);
    return false;
  }
  // The largest int is refused because channels + 1, the row length, would not fit an int.
  if (frames < 0 || channels < 0 || channels == std::numeric_limits<int>::max()) {
    SONEL_ERROR("Invalid track size in the header: %d frames of %d channels", frames, channels);
    return false;
  }
  const int64_t position = f->Tell();
  // If the position is unknown the body counts as empty, so only a header with zero frames can
  // pass the check below.
  const int64_t available = position < 0 ? 0 : f->length() - position;
  if (!BodyFits(frames, static_cast<int64_t>(channels) + 1, voicing ? 1 : 0, available)) {
    SONEL_ERROR("The track header gives %d frames of %d channels, more than the file holds",
                frames, channels);
    return false;
  }
  // The track is first changed here, after the header checks; a failure from this point on leaves
  // it partly filled.
  resize(frames, channels);
  frame_shift_ = shift;
  voicing_enabled_ = voicing;
  if (frames == 0) return true;

  std::vector<float> times(frames);
  if (f->SafeRead(times.data(), frames, false) != frames) {
    SONEL_ERROR("Failed to read frames from track");
    return false;
  }
  // The file holds the times as one run, while in the matrix they are a column, so they go through
  // a separate vector.
  for (int i = 0; i < frames; ++i) set_time(i, times[i]);
  if (voicing) {
    std::vector<uint8_t> bits(frames);
    if (f->SafeRead(bits.data(), frames, false) != frames) {
      SONEL_ERROR("Failed to read (voicing) frames from track");
      return false;
    }
    for (int i = 0; i < frames; ++i) set_voiced(i, bits[i] != 0);
  } else {
    // Without voicing bytes each frame is marked voiced explicitly, since resize keeps the old
    // bits when the frame count is unchanged.
    for (int i = 0; i < frames; ++i) set_voiced(i, true);
  }
  if (channels > 0) {
    // Read in blocks of rows through a small buffer, then spread over the
    // rows beside the times.
    constexpr int kBlockFloats = 16384;
    // 5 channels give 3276 rows, or 16380 floats, per block. Above 16384 channels the division
    // gives 0, and the buffer then holds a single row.
    const int rows_per_block = std::max(1, kBlockFloats / channels);
    std::vector<float> block(static_cast<size_t>(rows_per_block) * channels);
    for (int first = 0; first < frames; first += rows_per_block) {
      // The last block may be shorter than the buffer, and asking for a full one would fail at the
      // end of the file.
      const int rows = std::min(rows_per_block, frames - first);
      const int64_t count = static_cast<int64_t>(rows) * channels;
      if (f->SafeRead(block.data(), count, false) != count) {
        SONEL_ERROR("Failed to read frames from track");
        return false;
      }
      for (int r = 0; r < rows; ++r) {
        std::memcpy(data_.row(first + r) + 1, block.data() + static_cast<int64_t>(r) * channels,
                    channels * sizeof(float));
      }
    }
  }
  return true;
}

void Track::Serialize(std::string* s) const {
  char shift[64];
  snprintf(shift, sizeof(shift), "%.*f", 5, frame_shift_);
  s->append("EST_File Track\nDataType binary2\n");
  s->append("NumFrames " + std::to_string(num_frames_) + "\n");
  s->append("NumChannels " + std::to_string(num_channels_) + "\n");
  s->append(std::string("FrameShift ") + shift + "\n");
  s->append("Voicing " + voicing_.ToString() + "\n");
  s->append(kHeaderEnd);
  s->append("\n");
  // Counts the time column too, because the matrix goes out as one run of rows. This relies on the
  // rows lying back to back in memory, as does the copy in StringParse.
  const size_t floats = static_cast<size_t>(num_frames_) * (num_channels_ + 1);
  if (floats > 0) {
    s->append(reinterpret_cast<const char*>(data_.data()), floats * sizeof(float));
  }
}

bool Track::StringParse(const std::string& s) {
  if (s.empty()) {
    SONEL_ERROR("Track: data is emtpy");
    return false;
  }
  size_t pos = 0;
  // The next token: separated by blanks, tabs and line feeds, a carriage
  // return before a separator dropped; `pos` ends on its separator.
  auto next_token = [&s, &pos]() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n')) ++pos;
    const size_t start = pos;
    while (pos < s.size() && s[pos] != ' ' && s[pos] != '\t' && s[pos] != '\n') ++pos;
    std::string token = s.substr(start, pos - start);
    // Lets a header with "\r\n" line ends match the same words.
    if (!token.empty() && token.back() == '\r') token.pop_back();
    return token;
  };
  if (next_token() != "EST_File") {
    SONEL_ERROR("This is not EST_File");
    return false;
  }
  if (next_token() != "Track") {
    SONEL_ERROR("This is not Track data");
    return false;
  }
  // Here -1 marks a count that has not been seen, so a missing count is caught by the same test as
  // a negative one.
  int frames = -1;
  int channels = -1;
  float shift = 0.0f;
  bool have_voicing = false;
  std::string bits;
  bool found_end = false;
  while (pos < s.size()) {
    const std::string key = next_token();
    if (key == kHeaderEnd) {
      found_end = true;
      break;
    }
    if (key.empty()) break;
    if (key == "Voicing") {
      // The rest of the line: a track without frames has no bits.
      const size_t line_end = s.find('\n', pos);
      const size_t stop = line_end == std::string::npos ? s.size() : line_end;
      bits = s.substr(pos, stop - pos);
      pos = stop;
      have_voicing = true;
      continue;
    }
    // Each key other than Voicing takes one value with it, so an unknown key is skipped together
    // with its value.
    const std::string value = next_token();
    if (key == "DataType") {
      if (value != "binary2") {
        SONEL_ERROR("Expected binary2 data, found %s", value.c_str());
        return false;
      }
    } else if (key == "NumFrames" || key == "NumChannels") {
      if (!ParseInt(value, key == "NumFrames" ? &frames : &channels)) {
        SONEL_ERROR("Track: invalid %s '%s'", key.c_str(), value.c_str());
        return false;
      }
    } else if (key == "FrameShift") {
      if (!ParseFloat(value, &shift)) {
        SONEL_ERROR("Track: invalid FrameShift '%s'", value.c_str());
        return false;
      }
    }
  }
  if (!found_end) {
    SONEL_ERROR("Track: no EST_Header_End in the data");
    return false;
  }
  if (frames < 0 || channels < 0 || channels == std::numeric_limits<int>::max()) {
    SONEL_ERROR("Track: missing or invalid frame or channel count (%d frames, %d channels)",
                frames, channels);
    return false;
  }
  const BitVector voicing(bits);
  if (have_voicing && static_cast<int64_t>(voicing.size()) != frames) {
    SONEL_ERROR("Track: %d voicing bits for %d frames", static_cast<int>(voicing.size()), frames);
    return false;
  }
  // The body starts after the separator that ends "EST_Header_End".
  const size_t body = pos < s.size() ? pos + 1 : pos;
  const int64_t available = static_cast<int64_t>(s.size() - body);
  if (!BodyFits(frames, static_cast<int64_t>(channels) + 1, 0, available)) {
    SONEL_ERROR("Track: data holds less than %d frames of %d channels", frames, channels);
    return false;
  }
  // Nothing in the track is written before this point, so each earlier failure leaves its old
  // contents in place.
  resize(frames, channels);
  frame_shift_ = shift;
  if (have_voicing) {
    voicing_ = voicing;
    voicing_enabled_ = true;
  } else {
    for (int i = 0; i < frames; ++i) set_voiced(i, true);
  }
  const size_t floats = static_cast<size_t>(frames) * (channels + 1);
  // The rows arrive with their times in the first column, so this one copy restores both times and
  // values.
  if (floats > 0) std::memcpy(data_.data(), s.data() + body, floats * sizeof(float));
  return true;
}

std::string Track::HeaderToString() const {
  char shift[64];
  snprintf(shift, sizeof(shift), "%.9f", frame_shift_);
  return "EST_File Track\nDataType ascii\nNumFrames " + std::to_string(num_frames_) +
         "\nNumChannels " + std::to_string(num_channels_) + "\nFrameShift " + shift +
         "\nVoicingEnabled " + (voicing_enabled_ ? "true" : "false") + "\n" + kHeaderEnd + "\n";
}

std::string Track::ToString(unsigned precision) const {
  std::string text = HeaderToString();
  char buffer[128];
  // Besides limiting the output, the cap keeps the conversion to int in range; a very large
  // unsigned value could otherwise turn negative.
  const int digits = static_cast<int>(std::min(precision, 60u));
  for (int f = 0; f < num_frames_; ++f) {
    snprintf(buffer, sizeof(buffer), "%.9f %d", time(f), voiced(f) ? 1 : 0);
    text += buffer;
    for (int c = 0; c < num_channels_; ++c) {
      // Large values with many decimals do not fit a fixed buffer.
      const int n = snprintf(nullptr, 0, " %.*f", digits, value(f, c));
      // One character more than n leaves room for the terminator that snprintf writes; it is cut
      // off again before the piece is appended.
      std::string piece(n + 1, '\0');
      snprintf(&piece[0], piece.size(), " %.*f", digits, value(f, c));
      piece.resize(n);
      text += piece;
    }
    text += "\n";
  }
  return text;
}

void ConvertToLogarithmic(Track* t) {
  for (int f = 0; f < t->num_frames(); ++f) {
    for (int c = 0; c < t->num_channels(); ++c) {
      const float x = t->value(f, c);
      // The floor value stands in where the logarithm is undefined, at zero and below. The
      // conversion is in place and should run once: 0.5 becomes about -0.693, and a second pass
      // would turn that into -1.0e10.
      t->set_value(f, c, x > 0.0f ? std::log(x) : -1.0e10f);
    }
  }
}

float* TrackToFloatPointer(const Track& t, int* size) {
  // Multiplied as 64-bit because the product of two int counts can exceed an int.
  const int64_t n = static_cast<int64_t>(t.num_frames()) * t.num_channels();
  *size = static_cast<int>(n);
  if (n <= 0) {
    *size = 0;
    return nullptr;
  }
  float* out = new float[n];
  for (int f = 0; f < t.num_frames(); ++f) {
    for (int c = 0; c < t.num_channels(); ++c) {
      // Frames are packed without the time column: with 3 channels, channel 1 of frame 2 lands at
      // 2 * 3 + 1 = 7.
      out[static_cast<int64_t>(f) * t.num_channels() + c] = t.value(f, c);
    }
  }
  return out;
}

bool Copy(const Track& from, Track* to) {
  // If the frame count changes, this also adjusts the voicing bits of `to`: it keeps those of the
  // frames it already had, and added frames are voiced whatever `from` says.
  to->resize(from.num_frames(), from.num_channels());
  for (int f = 0; f < from.num_frames(); ++f) {
    to->set_time(f, from.time(f));
    for (int c = 0; c < from.num_channels(); ++c) to->set_value(f, c, from.value(f, c));
  }
  return true;
}

}  // namespace sonel
}  // namespace speech
