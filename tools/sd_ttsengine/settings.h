// The settings speech-dispatcher sends with SET, and their mapping onto the
// engine: the voice chosen among the catalog's, and the controls' factors.
#ifndef TOOLS_SD_TTSENGINE_SETTINGS_H_
#define TOOLS_SD_TTSENGINE_SETTINGS_H_

#include <string>
#include <vector>

namespace sd_ttsengine {

// What SET gives, kept as speech-dispatcher sends it; the speaker maps it
// onto the engine's voice and controls when a message starts.
struct Settings {
  int rate = 0, pitch = 0, pitch_range = 0, volume = 0;  // -100 .. 100
  std::string voice_type;       // "male1" ... "child_female", or ""
  std::string synthesis_voice;  // a voice name, or ""
  std::string language;         // a language tag, or ""
  std::string punctuation_mode = "none", spelling_mode = "off", cap_let_recogn = "none";
};

// Applies one "name=value" line; returns false (and leaves the setting as it
// was) for a value the parameter does not take. Unknown names are accepted
// and ignored: speech-dispatcher sends parameters a module may not use.
bool ApplySetting(const std::string& line, Settings* settings);

// A voice of the catalog, as ttsengine_list_voices gives it.
struct Voice {
  std::string name, language, gender, method;
  bool is_default = false;
  std::string description;  // what sets it apart, from the catalog
};

// The voice for `settings` among `voices`, or nullptr when there is none
// (the caller keeps the default voice):
//   synthesis_voice naming a voice (any case) takes it;
//   else the voices of `language` (the whole tag, else its primary
//   language; "en_US" reads as "en-US"), or of `fallback` when the language
//   has none;
//   among them the voice type's gender, its number choosing among that
//   gender's voices in catalog order (male2 the second, wrapping around;
//   child_* as the gender), else the language's default voice.
const Voice* ChooseVoice(const std::vector<Voice>& voices, const Settings& settings,
                         const std::string& fallback);

// The engine's controls for speech-dispatcher's -100 .. 100: rate
// 2^(rate/50), 0.25 to 4; pitch 2^(pitch/100), 0.5 to 2 (0 the voice's own
// for both); volume (volume+100)/200, 0 to 1 (100, Debian's default, the
// engine's common loudness of -13 dBFS over speech, 0 half of it, 6 dB
// below, -100 silence); pitch range (pitch_range+100)/100, 0 to 2 (-100 on
// one pitch, 0 the voice's own swings, 100 twice them).
double RateFactor(int rate);
double PitchFactor(int pitch);
double VolumeFactor(int volume);
double PitchRangeFactor(int pitch_range);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_SETTINGS_H_
