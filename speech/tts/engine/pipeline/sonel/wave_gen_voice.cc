/*
 * Keeps one current creator per kind of voice in a process-wide map that registrations change and
 * lookups read.
 */
#include "speech/tts/engine/pipeline/sonel/wave_gen_voice.h"

#include <map>
#include <utility>

namespace speech {
namespace tts {
namespace {

// Made on first use, so registrations of any load order find it.
std::map<std::string, WaveGenVoiceCreator>& Creators() {
  // Never deleted, so static registrations can still reach the map when they are destroyed at
  // exit.
  static auto* creators = new std::map<std::string, WaveGenVoiceCreator>;
  return *creators;
}

}  // namespace

WaveGenVoice::~WaveGenVoice() = default;

const WaveGenVoiceCreator* FindWaveGenVoiceCreator(const std::string& kind) {
  const auto found = Creators().find(kind);
  return found == Creators().end() ? nullptr : &found->second;
}

WaveGenVoiceRegistration::WaveGenVoiceRegistration(const std::string& kind,
                                                   WaveGenVoiceCreator creator)
    : kind_(kind) {
  WaveGenVoiceCreator& slot = Creators()[kind];
  // For a new kind the slot is an empty function, which later tells the destructor to erase the
  // entry.
  previous_ = std::move(slot);
  slot = std::move(creator);
}

// Registrations of one kind must end in reverse order, since each restores what it replaced.
WaveGenVoiceRegistration::~WaveGenVoiceRegistration() {
  if (previous_) {
    Creators()[kind_] = std::move(previous_);
  } else {
    Creators().erase(kind_);
  }
}

}  // namespace tts
}  // namespace speech
