/*
 * Finds the engine's data directory, reads the voice catalog in it and picks a voice by name,
 * alias or language. The directory comes from the environment or from a search beside the library
 * or the program; ReadVoiceCatalog turns the catalog there into a list of voices, and FindVoice
 * searches that list. Each line is split, parsed into a Voice and checked against the voices
 * before it, so that names stay unique between voices and every language ends up with exactly one
 * default. Errors are texts for the user: ReadVoiceCatalog returns one, empty on success, while
 * the other functions fill in `error`.
 */
#include "api/voice_catalog.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "file/file.h"

namespace speech {
namespace tts {

const char kVoiceCatalogFile[] = "voices.txt";
const char kDataDirVariable[] = "TTSENGINE_DATA_DIR";

namespace {

constexpr char kAliasFlag[] = "alias=";

// A line's voice, or what is wrong with its fields and its description.
std::string ParseVoice(const std::string& data_dir, const std::vector<std::string>& fields,
                       const std::string& description, Voice* voice) {
  // Comes first because the fields are indexed up to 7 below. They were split at white space, so
  // none is empty and front() is valid.
  if (fields.size() != 8) {
    return "expected 8 fields (name language gender method rate definition search-path flags) "
           "and a quoted description, found " + std::to_string(fields.size()) + " fields";
  }
  voice->name = fields[0];
  voice->language = fields[1];
  voice->gender = fields[2];
  voice->method = fields[3];
  voice->description = description;
  char* end = nullptr;
  const long rate = std::strtol(fields[4].c_str(), &end, 10);
  // Text left after the number is refused ("fast", "32000Hz"). A number too large for long is
  // clamped by strtol and then fails the range, which also makes the cast to int lossless.
  if (*end != '\0' || rate < 1000 || rate > 192000) return "bad sample rate \"" + fields[4] + "\"";
  voice->sample_rate = static_cast<int>(rate);
  for (int k : {5, 6}) {
    // ".." is refused anywhere in the path, so even a file name like "a..b" is not accepted.
    if (fields[k].front() == '/' || fields[k].find("..") != std::string::npos) {
      return "the path \"" + fields[k] + "\" is not inside the data directory";
    }
  }
  voice->definition = data_dir + "/" + fields[5];
  voice->search_path = fields[6] == "." ? data_dir : data_dir + "/" + fields[6];
  std::istringstream flags(fields[7]);
  for (std::string flag; std::getline(flags, flag, ',');) {
    if (flag == "default") {
      voice->is_default = true;
    } else if (flag == "buffered") {
      voice->buffered = true;
    } else if (flag.compare(0, 5, "gain=") == 0) {
      const double gain = std::strtod(flag.c_str() + 5, &end);
      // "gain=" alone needs the size test, as strtod then stops at the terminator and *end looks
      // fine. The negated range also refuses NaN, which strtod can return.
      if (flag.size() == 5 || *end != '\0' || !(gain >= -20 && gain <= 20)) {
        return "bad gain \"" + flag + "\" (gain=<dB>, -20 to 20)";
      }
      voice->gain_db = gain;
    } else if (flag.rfind(kAliasFlag, 0) == 0 && flag.size() > sizeof kAliasFlag - 1) {
      // sizeof counts the terminator, hence the - 1: "alias=bob" gives "bob". A bare "alias=" is
      // reported below as an unknown flag.
      voice->aliases.push_back(flag.substr(sizeof kAliasFlag - 1));
    } else if (flag != "-") {
      return "unknown flag \"" + flag + "\" (default, buffered, alias=NAME, gain=<dB> or -)";
    }
  }
  return "";
}

// Splits a catalog line (its comment removed) into its white-space
// separated fields and the description in double quotes that may end it;
// false when a quote is not closed at the end of the line.
bool SplitLine(const std::string& line, std::vector<std::string>* fields,
               std::string* description) {
  // Without a quote `open` is npos, and substr then takes the whole line.
  const size_t open = line.find('"');
  std::istringstream words(line.substr(0, open));
  for (std::string word; words >> word;) fields->push_back(word);
  if (open == std::string::npos) return true;
  const size_t close = line.rfind('"');
  // A single quote is found from both ends, so `close` equals `open`. As the last quote closes the
  // description, quotes inside it are kept.
  if (close == open || line.find_first_not_of(" \t\r", close + 1) != std::string::npos) {
    return false;
  }
  *description = line.substr(open + 1, close - open - 1);
  return true;
}

// Exact and case-sensitive, unlike the match by language.
bool NamedBy(const Voice& voice, const std::string& name) {
  if (voice.name == name) return true;
  for (const std::string& alias : voice.aliases) {
    if (alias == name) return true;
  }
  return false;
}

// Whether `name` names `language` or a language it is a prefix of at a "-"
// ("en" names "en-US"), case ignored; the POSIX form "en_US" (with a
// codeset or modifier, "en_US.UTF-8", "ca_ES@valencia", ignored) is taken
// as "en-US".
bool LanguageMatches(const std::string& name, const std::string& language) {
  std::string tag = name.substr(0, name.find_first_of(".@"));
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  // ".UTF-8" leaves an empty tag, which matches nothing. The length check keeps language[k] in
  // range in the loop.
  if (tag.empty() || tag.size() > language.size()) return false;
  for (size_t k = 0; k < tag.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(tag[k])) !=
        std::tolower(static_cast<unsigned char>(language[k]))) {
      return false;
    }
  }
  // "en" fits "en-US" because a "-" follows it there; "e" does not, as an "n" follows.
  return tag.size() == language.size() || language[tag.size()] == '-';
}

}  // namespace

std::string ReadVoiceCatalog(const std::string& data_dir, std::vector<Voice>* voices) {
  // After an error the list can still hold the voices read before the bad line, so use it only
  // when the result is empty.
  voices->clear();
  const std::string path = data_dir + "/" + kVoiceCatalogFile;
  std::ifstream in(path);
  if (!in) return "no voice catalog " + path + " (is " + data_dir + " a data directory?)";
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const size_t hash = line.find('#');
    // Cuts at the first "#" even inside quotes, so a description cannot contain one.
    if (hash != std::string::npos) line.erase(hash);
    std::vector<std::string> fields;
    std::string description;
    if (!SplitLine(line, &fields, &description)) {
      return path + ":" + std::to_string(number) + ": the description's quote is not closed "
             "at the end of the line";
    }
    // Blank and comment lines are skipped but still counted, which keeps the line numbers in the
    // messages right.
    if (fields.empty() && description.empty()) continue;
    Voice voice;
    const std::string problem = ParseVoice(data_dir, fields, description, &voice);
    if (!problem.empty()) return path + ":" + std::to_string(number) + ": " + problem;
    // Compares the name and all aliases with those of every earlier voice, so a name in FindVoice
    // fits one voice at most.
    for (const Voice& other : *voices) {
      std::vector<std::string> names = voice.aliases;
      names.push_back(voice.name);
      for (const std::string& name : names) {
        if (NamedBy(other, name)) {
          return path + ":" + std::to_string(number) + ": the voice " + name + " is named twice";
        }
      }
      if (other.is_default && voice.is_default && other.language == voice.language) {
        return path + ":" + std::to_string(number) + ": a second default voice of " +
               voice.language;
      }
    }
    voices->push_back(voice);
  }
  // getline ends the loop at the end of the file and on a read error alike; only bad() tells them
  // apart.
  if (in.bad()) return "cannot read the voice catalog " + path;
  if (voices->empty()) return "the voice catalog " + path + " has no voice";
  // Needs the whole list, since a language's default may stand after its other voices.
  for (const Voice& voice : *voices) {
    bool has_default = false;
    for (const Voice& other : *voices) has_default |= other.is_default && other.language == voice.language;
    if (!has_default) return path + ": the language " + voice.language + " has no default voice";
  }
  return "";
}

// Names and aliases are tried on all voices before any language, so an alias "en" wins over the
// language. Otherwise "en" gives the first default voice in catalog order whose language fits. The
// result points into `voices` and lasts only as long as that vector is unchanged.
const Voice* FindVoice(const std::vector<Voice>& voices, const std::string& name,
                       std::string* error) {
  for (const Voice& voice : voices) {
    if (name.empty() ? voice.is_default : NamedBy(voice, name)) return &voice;
  }
  for (const Voice& voice : voices) {
    if (voice.is_default && LanguageMatches(name, voice.language)) return &voice;
  }
  *error = name.empty() ? "the voice catalog has no default voice"
                        : "unknown voice \"" + name + "\" (no voice or language of that name)";
  return nullptr;
}

namespace {

// The data directory for the binary at `binary` (see LibraryDataDirectory),
// `installed` the installed data relative to the binary's directory.
std::string FindDataDirectory(const std::string& binary, const char* installed,
                              std::string* error) {
  const std::vector<std::string> relative_dirs = {installed, "../data"};
  const char* variable = std::getenv(kDataDirVariable);
  // Taken as it is, without looking for a catalog there; a wrong directory shows only when
  // ReadVoiceCatalog fails.
  if (variable != nullptr && variable[0] != '\0') return variable;
  const size_t slash = binary.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : binary.substr(0, slash);
  std::string looked;
  for (const std::string& relative : relative_dirs) {
    const std::string candidate = dir + "/" + relative;
    if (file::Exists(candidate + "/" + kVoiceCatalogFile)) {
      // realpath allocates the result, which is copied and then freed. It removes links and "..",
      // and if it fails the unresolved path is returned.
      char* real = realpath(candidate.c_str(), nullptr);
      if (real == nullptr) return candidate;
      const std::string found = real;
      std::free(real);
      return found;
    }
    looked += (looked.empty() ? "" : ", ") + candidate;
  }
  *error = "no data directory with a voice catalog (" + std::string(kVoiceCatalogFile) +
           ") beside " + binary + " (looked in " + looked + "; " + kDataDirVariable +
           " names another)";
  return "";
}

}  // namespace

std::string LibraryDataDirectory(std::string* error) {
  Dl_info info;
  // Looks up this function's own address, which gives the file that contains this code: the shared
  // library, or the program if it is linked in.
  if (dladdr(reinterpret_cast<void*>(&LibraryDataDirectory), &info) == 0 ||
      info.dli_fname == nullptr) {
    *error = "cannot tell where the engine's library is, to find its data";
    return "";
  }
  // The library's own file, not a link to it in another directory (the
  // data are beside the file).
  char* library = realpath(info.dli_fname, nullptr);
  const std::string path = library != nullptr ? library : info.dli_fname;
  // free accepts the null pointer left by a failed realpath; the path was copied before.
  std::free(library);
  return FindDataDirectory(path, TTSENGINE_DATA_FROM_LIBRARY, error);
}

std::string ProgramDataDirectory(std::string* error) {
  // A link that Linux keeps to the running program's file, so this does not depend on argv or the
  // working directory.
  char* program = realpath("/proc/self/exe", nullptr);
  if (program == nullptr) {
    *error = "cannot tell where the program is (/proc/self/exe), to find its data";
    return "";
  }
  const std::string path = program;
  std::free(program);
  return FindDataDirectory(path, TTSENGINE_DATA_FROM_PROGRAM, error);
}

}  // namespace tts
}  // namespace speech
