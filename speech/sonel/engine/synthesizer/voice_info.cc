/*
 * Turns the first line of a voice file into a type and a type back into that line. Load stores
 * what it parsed in the object and Save writes the stored type, so the two mirror each other.
 * GetVoiceType wraps Load in two rewinds, so a caller can look at the type and still read the file
 * from its start.
 */
#include "speech/sonel/engine/synthesizer/voice_info.h"

#include <cstring>
#include <string>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"

namespace speech {
namespace sonel {

const char VoiceInfo::kHeaderPrefix[] = "VELARTO-VOICE";

const char* VoiceInfo::ToString() const {
  switch (type_) {
    case voiceinfo::ASCII:
      return "ASCII";
    case voiceinfo::MEMORY_MAPPED:
      return "Memory mapped";
    case voiceinfo::HMM:
      return "HMM";
    case voiceinfo::COMPRESSED_HMM:
      return "Compressed HMM";
    default:
      return "Unknown";
  }
}

voiceinfo::Type VoiceInfo::CharToType(char c) const {
  if (c >= '0' && c <= '3') return static_cast<voiceinfo::Type>(c - '0');
  return voiceinfo::UNKNOWN;
}

voiceinfo::Type VoiceInfo::Load(tts::FileResource* file) {
  // Reset first, so that a rejected line leaves UNKNOWN and not the type of an earlier load.
  type_ = voiceinfo::UNKNOWN;
  const std::string line = file_utils::getline(file);
  const size_t prefix_length = std::strlen(kHeaderPrefix);
  // The exact length makes line[prefix_length] a valid index and rejects "VELARTO-VOICE12", which
  // has 15 characters where 14 are wanted. A lone '7' passes here and becomes UNKNOWN without an
  // error line.
  if (line.size() == prefix_length + 1 && line.compare(0, prefix_length, kHeaderPrefix) == 0) {
    type_ = CharToType(line[prefix_length]);
    return type_;
  }
  if (!(line.empty() && file->eof())) {
    SONEL_ERROR("Invalid voice header \"%s\" in file \"%s\"", line.c_str(),
                file->filename().c_str());
  }
  return type_;
}

bool VoiceInfo::Save(tts::FileResource* file) const {
  // UNKNOWN is written as the digit 4, which Load reads back as UNKNOWN.
  const std::string line = std::string(kHeaderPrefix) + std::to_string(static_cast<int>(type_)) +
                           "\r\n";
  return file->write(line.data(), 1, line.size()) == static_cast<int64_t>(line.size());
}

voiceinfo::Type GetVoiceType(tts::FileResource* file) {
  file->Seek(tts::FileResource::FROM_START, 0);
  VoiceInfo info;
  const voiceinfo::Type type = info.Load(file);
  file->Seek(tts::FileResource::FROM_START, 0);
  return type;
}

}  // namespace sonel
}  // namespace speech
