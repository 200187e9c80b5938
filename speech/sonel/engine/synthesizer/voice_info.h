// speech::sonel::VoiceInfo: the one-line header that begins every
// engine-core voice file: "VELARTO-VOICE", one type digit, CR LF
// ("VELARTO-VOICE2\r\n" for an HMM voice, 16 bytes). Voice loaders read it
// first to choose the reader; voice writers write it first.
#ifndef SPEECH_SONEL_ENGINE_SYNTHESIZER_VOICE_INFO_H_
#define SPEECH_SONEL_ENGINE_SYNTHESIZER_VOICE_INFO_H_

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace voiceinfo {

// The storage type of a voice; the number is the header digit.
enum Type : int {
  ASCII = 0,
  MEMORY_MAPPED = 1,
  HMM = 2,
  COMPRESSED_HMM = 3,
  UNKNOWN = 4,
};

}  // namespace voiceinfo

class VoiceInfo {
 public:
  // "VELARTO-VOICE" (13 characters).
  static const char kHeaderPrefix[];

  explicit VoiceInfo(voiceinfo::Type type = voiceinfo::UNKNOWN) : type_(type) {}
  VoiceInfo(const VoiceInfo&) = default;
  VoiceInfo& operator=(const VoiceInfo&) = default;

  // "ASCII", "Memory mapped", "HMM", "Compressed HMM" or "Unknown".
  const char* ToString() const;
  // '0' to '3' give types 0 to 3; any other character UNKNOWN.
  voiceinfo::Type CharToType(char c) const;

  // Reads one line and returns (and keeps) its type: UNKNOWN for a line that
  // is not the prefix and one character, after the ERROR "Invalid voice
  // header \"%s\" in file \"%s\"" unless the line is empty at the end of
  // the file.
  voiceinfo::Type Load(tts::FileResource* file);
  // Writes the header line of this type at the current position; false
  // when it was not written whole.
  bool Save(tts::FileResource* file) const;

  voiceinfo::Type type() const { return type_; }
  void set_type(voiceinfo::Type type) { type_ = type; }

 private:
  voiceinfo::Type type_;
};

// The header type of a file, read from its start; the file is left at
// position 0.
voiceinfo::Type GetVoiceType(tts::FileResource* file);

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_SYNTHESIZER_VOICE_INFO_H_
