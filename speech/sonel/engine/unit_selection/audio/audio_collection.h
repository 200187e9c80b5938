// speech::sonel::AudioCollection: fills a UnitAudio with the audio of one
// selected unit, through a FileCollectionResource (a set of recordings
// addressed by index); CompositeFileCollectionResource reads them from a
// CompositeAudio (composite_audio.h), which it does not own.
//
// A unit is given by its recording ("filename_id"), its first pitchmark
// ("start_pm", at least 1), its pitchmark count ("num_pm_to_end") and
// optionally the count up to its middle ("num_pm_to_mid"); it covers
// pitchmarks start_pm - 1 .. start_pm + num_pm_to_end of its recording.
// Every read goes through a private clone of the file resource; the WaveIO
// passed in is the caller's and is reused across reads.
//
// Every read returns false after an ERROR line and leaves what it was
// filling empty (samples, pitchmarks) or unvoiced (voicing): a unit whose
// pitchmarks cannot all be read, are out of order or lie outside its
// recording is refused before any buffer is sized from them.
#ifndef SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_AUDIO_COLLECTION_H_
#define SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_AUDIO_COLLECTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/wave_data.h"
#include "speech/sonel/engine/unit_selection/audio/unit_audio.h"
#include "speech/sonel/libs/io/wave_io.h"

namespace speech {
namespace sonel {

class CompositeAudio;
class Track;

// A set of recordings addressed by index.
class FileCollectionResource {
 public:
  virtual ~FileCollectionResource() = default;
  virtual int NameToIndex(const std::string& name) const = 0;
  virtual std::string IndexToName(unsigned index) const = 0;
  virtual int size() const = 0;
  virtual int sample_rate() const = 0;
  // `count` samples of recording `file` from sample `start`, through `io`
  // (switched to the recording's coding when it has another).
  virtual bool ReadSamples(int file, int start, int count, std::vector<int16_t>* samples,
                           WaveIO* io) const = 0;
  // `count` pitchmarks (or voicing bytes) of recording `file` from `start`.
  virtual bool ReadPitchmarks(int file, int start, int count, int* pitchmarks) const = 0;
  virtual bool ReadVoicedUnvoicedLabels(int file, int start, int count,
                                        unsigned char* labels) const = 0;
  // The unit's frame positions and sample count (samples sized, zero).
  virtual bool ReadUnitAudioHeaderInfo(int file, int start_pm, int num_pm_to_mid,
                                       int num_pm_to_end, bool has_mid, UnitAudio* unit) const = 0;
  virtual WaveData* GetWave(int file) const = 0;
  virtual Track* GetTrack(int file) const = 0;
  virtual int GetPitchmark(int file, int k) const = 0;
  virtual uint32_t checksum_id() const = 0;
};

class CompositeFileCollectionResource : public FileCollectionResource {
 public:
  CompositeFileCollectionResource() = default;
  // `caf` is not owned and must outlive this resource.
  void Initialise(const CompositeAudio* caf) { caf_ = caf; }

  int NameToIndex(const std::string& name) const override;
  std::string IndexToName(unsigned index) const override;
  int size() const override;
  // 22050 without a composite audio.
  int sample_rate() const override;
  bool ReadSamples(int file, int start, int count, std::vector<int16_t>* samples,
                   WaveIO* io) const override;
  bool ReadPitchmarks(int file, int start, int count, int* pitchmarks) const override;
  bool ReadVoicedUnvoicedLabels(int file, int start, int count,
                                unsigned char* labels) const override;
  bool ReadUnitAudioHeaderInfo(int file, int start_pm, int num_pm_to_mid, int num_pm_to_end,
                               bool has_mid, UnitAudio* unit) const override;
  WaveData* GetWave(int file) const override;
  Track* GetTrack(int file) const override;
  int GetPitchmark(int file, int k) const override;
  uint32_t checksum_id() const override;

 private:
  const CompositeAudio* caf_ = nullptr;
};

class AudioCollection {
 public:
  // Without recordings (every read fails).
  AudioCollection() = default;
  // Owns `resource`.
  explicit AudioCollection(FileCollectionResource* resource) : resource_(resource) {}
  virtual ~AudioCollection();
  AudioCollection(const AudioCollection&) = delete;
  AudioCollection& operator=(const AudioCollection&) = delete;

  const FileCollectionResource* resource() const { return resource_.get(); }

  // The unit's frame positions, from the parameters of its specification.
  bool ReadUnitAudioParam(UnitAudio* unit) const;
  // The same parameters, then samples, pitchmarks and voicing.
  bool ReadSamplesAndPitchmarks(UnitAudio* unit, WaveIO* io) const;
  bool ReadSamplesAndPitchmarks(int file, int start_pm, int num_pm_to_mid, int num_pm_to_end,
                                bool has_mid, UnitAudio* unit, WaveIO* io) const;
  // The unit's samples (after its header read), with the extra samples the
  // caller sized, or without them at a recording's edge.
  bool ReadSamples(int file, UnitAudio* unit, WaveIO* io) const;
  bool ResizeAudioAndReadSamples(int file, int start, int count, UnitAudio* unit,
                                 WaveIO* io) const;
  bool ReadPitchmarks(int file, int start, int count, UnitAudio* unit) const;
  bool ReadVoicedUnvoicedLabels(int file, int start, int count, UnitAudio* unit) const;

 private:
  // "filename_id", "start_pm", "num_pm_to_end" and "num_pm_to_mid" of the
  // unit's specification; false after an ERROR line when one is missing.
  bool UnitParameters(const UnitAudio& unit, int* file, int* start_pm, int* num_pm_to_mid,
                      int* num_pm_to_end, bool* has_mid) const;

  std::unique_ptr<FileCollectionResource> resource_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_UNIT_SELECTION_AUDIO_AUDIO_COLLECTION_H_
