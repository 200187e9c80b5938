// The voice catalog: the shipped definitions that speak text, by name, read
// from the file kVoiceCatalogFile of a data directory (see that file for its
// form), and where the data directory is.
//
//   std::vector<speech::tts::Voice> voices;
//   std::string error = speech::tts::ReadVoiceCatalog(data_dir, &voices);
//   const speech::tts::Voice* voice = speech::tts::FindVoice(voices, "ja", &error);
//
// The C API (ttsengine.h) and tts_cli both choose their voices here.
#ifndef API_VOICE_CATALOG_H_
#define API_VOICE_CATALOG_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {

// The catalog's name in a data directory.
extern const char kVoiceCatalogFile[];
// The environment variable that names another data directory.
extern const char kDataDirVariable[];

struct Voice {
  std::string name;      // "en-US-slt-hmm"
  std::string language;  // BCP 47: "en-US"
  std::string gender;    // "female" or "male"
  std::string method;    // "hmm", "lstm", "unit" or "hybrid"
  int sample_rate = 0;   // Hz
  // What sets it apart from the others, in one line ("" when the catalog
  // gives none).
  std::string description;
  // Earlier names that still choose it ("en-US-slt-vantok").
  std::vector<std::string> aliases;
  // The definition and its search path, absolute (the catalog's paths are
  // relative to its data directory).
  std::string definition;
  std::string search_path;
  // The definition speaks buffered requests only.
  bool buffered = false;
  // The default voice of its language; the catalog's first default is the
  // default voice.
  bool is_default = false;
  // The gain, in dB, that brings the voice's speech to the engine's common
  // loudness (output_level.h).
  double gain_db = 0;
};

// Reads the catalog of `data_dir` into *voices (in the file's order); the
// empty string, or what is wrong (a missing file, a bad line, named by its
// number, a name or alias given twice, a language without exactly one
// default).
std::string ReadVoiceCatalog(const std::string& data_dir, std::vector<Voice>* voices);

// The voice called `name` (or one of its aliases), or else the default
// voice of the language `name` ("ja", "ja-JP", "en": the first language it
// is a prefix of, up to a "-"; case ignored, and "en_US" or "en_US.UTF-8"
// taken as "en-US"), or for an empty name the default voice; null with
// *error set when none.
const Voice* FindVoice(const std::vector<Voice>& voices, const std::string& name,
                       std::string* error);

// The data directory: the environment variable kDataDirVariable when set
// and not empty, else the installed data beside the binary (the library
// that holds this code, or the running program, links resolved):
// share/ttsengine of its prefix, or in the build tree the build's "data". The empty string when
// neither holds a catalog, with the places looked at in *error.
std::string LibraryDataDirectory(std::string* error);
std::string ProgramDataDirectory(std::string* error);

}  // namespace tts
}  // namespace speech

#endif  // API_VOICE_CATALOG_H_
