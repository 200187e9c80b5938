/*
 * Turns "name=value" lines into fields of a Settings and later reads those fields to pick a voice
 * and scale the engine's controls. ApplySetting checks numbers and fixed choices as they arrive,
 * but stores a voice name or language unchecked; ChooseVoice resolves those two against the voice
 * list it is given. No state is kept here: results depend on the arguments alone, and the four
 * factor functions are plain arithmetic.
 */
#include "tools/sd_ttsengine/settings.h"

#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace sd_ttsengine {
namespace {

// A string setting's value: "NULL" (speech-dispatcher's "not set") is "".
std::string StringValue(const std::string& value) { return value == "NULL" ? "" : value; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Without a separator the find gives npos, so the whole tag is kept: "en-US" and "en" both yield
// "en".
std::string PrimaryLanguage(const std::string& tag) {
  return Lower(tag.substr(0, tag.find_first_of("-_")));
}

}  // namespace

// The split is at the first "=", so a value may itself contain one. Nothing is trimmed: "rate =5"
// has the name "rate " and is accepted as unknown.
bool ApplySetting(const std::string& line, Settings* settings) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  std::string name = line.substr(0, eq), value = line.substr(eq + 1);
  int* number = name == "rate"          ? &settings->rate
                : name == "pitch"       ? &settings->pitch
                : name == "pitch_range" ? &settings->pitch_range
                : name == "volume"      ? &settings->volume
                                        : nullptr;
  if (number != nullptr) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    // The empty check is needed because strtol reads "" as 0 and leaves end on the terminator.
    // "12x" stops at the x and fails, as does "NULL", since numbers have no unset form.
    if (value.empty() || *end != '\0' || errno != 0 || v < -100 || v > 100) return false;
    *number = static_cast<int>(v);
    return true;
  }
  // The values each choice takes; NULL ("not set") gives the first value
  // named, the default ("" for voice).
  struct Choice {
    const char* name;
    std::string* field;
    std::vector<const char*> values;
  };
  const Choice choices[] = {
      {"punctuation_mode", &settings->punctuation_mode, {"none", "some", "most", "all"}},
      {"spelling_mode", &settings->spelling_mode, {"off", "on"}},
      {"cap_let_recogn", &settings->cap_let_recogn, {"none", "spell", "icon"}},
      {"voice", &settings->voice_type,
       {"", "male1", "male2", "male3", "female1", "female2", "female3", "child_male",
        "child_female"}},
  };
  for (const Choice& choice : choices) {
    if (name != choice.name) continue;
    if (value == "NULL") {
      *choice.field = choice.values.front();
      return true;
    }
    for (const char* allowed : choice.values) {
      // The empty entry serves only as voice's default for NULL; a bare "voice=" is refused.
      if (value == allowed && *allowed != '\0') {
        *choice.field = value;
        return true;
      }
    }
    return false;
  }
  if (name == "synthesis_voice") {
    settings->synthesis_voice = StringValue(value);
  } else if (name == "language") {
    settings->language = StringValue(value);
  }
  return true;
}

// The result points into `voices`, so it is valid only while that vector is alive and unchanged.
const Voice* ChooseVoice(const std::vector<Voice>& voices, const Settings& settings,
                         const std::string& fallback) {
  if (!settings.synthesis_voice.empty()) {
    for (const Voice& v : voices)
      if (Lower(v.name) == Lower(settings.synthesis_voice)) return &v;
  }
  auto in_language = [&](const std::string& tag) {
    std::string wanted = Lower(tag);
    std::replace(wanted.begin(), wanted.end(), '_', '-');
    std::vector<const Voice*> exact, primary;
    for (const Voice& v : voices) {
      if (Lower(v.language) == wanted) exact.push_back(&v);
      if (PrimaryLanguage(v.language) == PrimaryLanguage(wanted)) primary.push_back(&v);
    }
    // Asking for "en_GB" when the list has only "en-US" finds no exact match and takes the primary
    // one.
    return exact.empty() ? primary : exact;
  };
  std::vector<const Voice*> candidates;
  // "c" is the C locale's name, which speech-dispatcher sends for no language.
  if (!settings.language.empty() && Lower(settings.language) != "c")
    candidates = in_language(settings.language);
  if (candidates.empty() && !fallback.empty()) candidates = in_language(fallback);
  if (candidates.empty()) return nullptr;
  const std::string& type = settings.voice_type;
  // "female" contains "male", so it must be tested first.
  std::string gender = type.find("female") != std::string::npos ? "female"
                       : type.find("male") != std::string::npos ? "male"
                                                                : "";
  if (!gender.empty()) {
    std::vector<const Voice*> of_gender;
    for (const Voice* v : candidates)
      if (Lower(v->gender) == gender) of_gender.push_back(v);
    if (!of_gender.empty()) {
      // "male2" gives index 1, which wraps to 0 if there is one male voice; "child_male" ends in
      // no digit and gives 0.
      int number = std::isdigit(static_cast<unsigned char>(type.back())) ? type.back() - '1' : 0;
      return of_gender[static_cast<size_t>(number) % of_gender.size()];
    }
  }
  for (const Voice* v : candidates)
    if (v->is_default) return v;
  return candidates.front();
}

double RateFactor(int rate) { return std::pow(2.0, rate / 50.0); }
double PitchFactor(int pitch) { return std::pow(2.0, pitch / 100.0); }
// The double divisor avoids integer division: volume 50 gives 150 / 200.0 = 0.75, not 0.
double VolumeFactor(int volume) { return (volume + 100) / 200.0; }
double PitchRangeFactor(int pitch_range) { return (pitch_range + 100) / 100.0; }

}  // namespace sd_ttsengine
