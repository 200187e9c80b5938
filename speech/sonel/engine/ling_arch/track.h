// Track: a time-indexed parameter trajectory (F0 contours, spectral and
// aperiodicity tracks, unit acoustics): frames at a nominal frame shift, each
// with a time in seconds, a voicing bit and num_channels() float values.
//
// The frames live in one matrix of num_frames() rows of num_channels() + 1
// floats: column 0 of a row is the frame's time, columns 1 to num_channels()
// its channel values (channels are numbered from 0). Searches by time
// (Index, IndexBelow, IndexAbove, GetSubTrack by times) expect ascending
// times.
//
// File and string forms:
//  - the EST track file (Save, Load): seven header lines
//      EST_File Track / DataType binary2 / NumFrames <n> / NumChannels <c> /
//      FrameShift <%.9f> / VoicingEnabled true|false / EST_Header_End
//    each ended by "\n" (Load takes the keys in any order), then, unpadded
//    and in host byte order, n float times, n voicing bytes (only when
//    voicing is enabled; non-zero is voiced) and n × c float values frame by
//    frame;
//  - the in-memory form (Serialize, StringParse): the same header with
//    "FrameShift" to 5 decimals and "Voicing <0/1 per frame>" in place of
//    "VoicingEnabled", then the whole matrix as raw floats;
//  - a text form for diagnostics (HeaderToString, ToString), never read.
//
// Frame and channel arguments of the accessors and of FrameIn/FrameOut must
// be in range (unchecked). Everything that reads data or takes bounds from a
// caller reports failure by false or null after an ERROR line of the
// engine-core logger; nothing here ends the process. One thread at a time.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_TRACK_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_TRACK_H_

#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/bit_vector.h"
#include "speech/sonel/engine/common/core/float_matrix.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class Track {
 public:
  // No frames, no channels, voicing disabled, frame shift 0.
  Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;
  ~Track();

  // ---- Shape and fields ----
  int num_frames() const { return num_frames_; }
  int num_channels() const { return num_channels_; }
  // The nominal frame step in seconds; 0 when unknown.
  float shift() const { return frame_shift_; }
  bool voicing_enabled() const { return voicing_enabled_; }
  void set_voicing_enabled(bool enabled) { voicing_enabled_ = enabled; }
  // Rows of num_channels() + 1 floats, time first.
  const FloatMatrix& data() const { return data_; }
  const BitVector& voicing() const { return voicing_; }

  float time(int f) const { return data_(f, 0); }
  void set_time(int f, float t) { data_(f, 0) = t; }
  float value(int f, int c) const { return data_(f, c + 1); }
  void set_value(int f, int c, float v) { data_(f, c + 1) = v; }
  bool voiced(int f) const { return voicing_.test(f); }
  void set_voiced(int f, bool v) { voicing_[f] = v; }

  // `frames` frames of `channels` channels. When the frame count changes
  // the voicing vector gets `frames` bits, new ones voiced; values where the
  // old and new shapes overlap are kept, the rest are 0.
  void resize(int frames, int channels);
  // No frames, no channels, frame shift 0; the voicing flag stays.
  void Clear();
  // Copies shape, times, values, voicing bits, voicing flag and frame shift.
  void FillFrom(const Track& other);

  // ---- Searching by time ----
  // The frame nearest `t` (a tie goes to the earlier frame); -1 without
  // frames.
  int Index(float t) const;
  // i - 1 for the first i >= 1 with t <= time(i); the last frame when
  // there is none; -1 without frames.
  int IndexBelow(float t) const;
  // The first i with t <= time(i); the last frame when there is none; -1
  // without frames.
  int IndexAbove(float t) const;

  // ---- Filling ----
  // frame shift = `shift`; time(i) = (first + i) × shift.
  void FillTime(float shift, int first);
  // time(i) = other.time(i) for the frames both tracks have.
  void FillTime(const Track& other);
  // Channel 0 of frame f = v.
  void FrameIn(const float& v, int f);
  // Channel c of frame f = v[c], for the channels both have.
  void FrameIn(const std::vector<float>& v, int f);
  void FrameIn(const std::vector<double>& v, int f);
  // v = the channel values of frame f (resized to num_channels()).
  void FrameOut(std::vector<float>* v, int f) const;
  void FrameOut(std::vector<double>* v, int f) const;
  // resize(frames, channels), then the channel values from `data`: frames ×
  // channels floats, frame by frame. Times are left alone.
  void CopyFrom(const char* data, int frames, int channels);
  // resize(frames, channels), then the matrix (times included) from `m`,
  // which should have `frames` rows of channels + 1 columns; what `m` lacks
  // reads 0 and what it has beyond that shape is dropped.
  void CopyFrom(const FloatMatrix& m, int frames, int channels);
  // The frame times from `times`. When n differs from num_frames() an ERROR
  // line is logged and only the first min(n, num_frames()) frames are set.
  void SetTimes(const float* times, int n);
  // The voicing bits become a copy of `v` (the voicing flag is unchanged);
  // false after an ERROR line when its length is not num_frames().
  bool SetVoicing(const BitVector& v);

  // Appends `num_pads` frames repeating the last frame's values and voicing
  // bit (zero values, voiced, on a track without frames). Times go on by
  // the frame shift, or by the last step between frames when the shift is
  // 0; the frame shift is kept and voicing becomes enabled. 0 does nothing;
  // a negative count fails ("condition failed: num_pads (...) > 0 (0).").
  bool Pad(int num_pads);
  // Pads the shorter of this track and `track` to the other's frame count;
  // `track` must have frames.
  bool MakeSameSize(Track* track);
  // Pads this track, `track_a` and `track_b` to the largest frame count of
  // the three; both arguments must have frames.
  bool MakeSameSize(Track* track_a, Track* track_b);

  // ---- Parts and combinations (new tracks owned by the caller) ----
  // Frames from the last one whose time is at most `start` (the first when
  // `start` lies before it) to before the first one whose time is greater
  // than `end` (at least one frame), with channels first_channel to
  // end_channel - 1 (both -1: all). Channel numbers keep their meaning:
  // the result has end_channel channels, those below first_channel 0. Its
  // frames are voiced, its voicing flag off and its shift 0. Null after an
  // ERROR line on a track without frames, or unless 0 <= first_channel <=
  // end_channel <= num_channels().
  Track* GetSubTrack(float start, float end, int first_channel, int end_channel) const;
  // Frames first_frame to last_frame and channels first_channel to
  // last_channel (all inclusive; channels renumbered from 0), with their
  // times and voicing bits, voicing enabled and the frame shift copied.
  // Null after an ERROR line when a range is empty or out of bounds.
  Track* GetSubTrack(int first_frame, int last_frame, int first_channel,
                     int last_channel) const;

  // Same counts, and times, voicing bits and values within `tolerance`
  // (strictly greater differences fail, each with a WARN line). Frame
  // shifts and voicing flags are not compared.
  bool Equals(const Track& other, float tolerance) const;
  // This track becomes `a`'s channels followed by `b`'s, frame by frame; a
  // frame is voiced only when voiced in both, voicing becomes enabled. The
  // times and frame shift are not written. False (after an ERROR line) when
  // the frame counts differ.
  bool SetCombinedTrack(const Track& a, const Track& b);
  bool SetCombinedTrack(const Track& a, const Track& b, const Track& c);

  // ---- Files and strings ----
  // Writes the EST track file at the current position; false after "Failed
  // to write to track file" at the first short write (the file is then
  // partly written).
  bool Save(tts::FileResource* f) const;
  // Reads an EST track file from the current position. Refuses, after an
  // ERROR line and before allocating, headers that lack a count, give a
  // negative count, a data type other than binary2, a negative frame shift,
  // or more frames than the rest of the file holds. False on any failure;
  // after a failed body read the track is resized and partly filled.
  bool Load(tts::FileResource* f);
  // Appends the in-memory form to *s.
  void Serialize(std::string* s) const;
  // Reads the in-memory form; false after an ERROR line when it is empty,
  // malformed or shorter than its header says (nothing is read past its
  // end).
  bool StringParse(const std::string& s);
  // The header of the text form ("DataType ascii").
  std::string HeaderToString() const;
  // The header, then per frame "<time %.9f> <voicing 0|1>" and " <value>"
  // per channel with `precision` decimals, and "\n".
  std::string ToString(unsigned precision) const;
  std::string ToString() const { return ToString(6); }

 private:
  int num_frames_ = 0;
  int num_channels_ = 0;
  FloatMatrix data_;
  BitVector voicing_;
  bool voicing_enabled_ = false;
  float frame_shift_ = 0.0f;
};

// Every channel value x becomes ln x when x > 0, -1.0e10 otherwise; times
// stay.
void ConvertToLogarithmic(Track* t);
// A new array (free with delete[]) of the channel values frame by frame,
// without times; *size = num_frames × num_channels. Null, *size 0, for a
// track without values.
float* TrackToFloatPointer(const Track& t, int* size);
// Resizes `to` to `from`'s shape and copies times and values; `to` keeps
// its voicing bits, voicing flag and frame shift. Always true.
bool Copy(const Track& from, Track* to);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_TRACK_H_
