// Every script spoken: a request is cut into runs by the script of its
// text, and each run goes to a voice that reads it.
//
//   - Latin letters are read by every voice (the Japanese road writes Latin
//     words in kana itself); kana and kanji (and the Japanese punctuation
//     and full-width forms) by the Japanese voices. Text in a script the
//     engine's voice cannot read goes to the default voice of an installed
//     language that can, opened on first use and kept with the engine; its
//     audio comes at the engine's sample rate through the resampler.
//   - Cyrillic and Greek, which no shipped voice reads, are written in
//     Latin letters first (Romanize) and read by the voice of their run.
//   - Digits, spaces and punctuation belong to the run they stand in.
//
// SpeakRouted is what ttsengine_speak calls for each request (engine.h's
// SpeakRequest for one voice).
#ifndef API_SCRIPT_ROUTER_H_
#define API_SCRIPT_ROUTER_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/ttsengine/ttsengine.h"
#include "speech/tts/engine/ssml/ssml_reader.h"

namespace speech {
namespace tts {

enum class Script { kCommon, kLatin, kJapanese, kCyrillic, kGreek };

// The script of a code point (kCommon: digits, punctuation, spaces,
// symbols, and scripts not named here).
Script ScriptOf(char32_t c);

// Whether a voice of `language` (BCP 47, "en-US", "ja-JP") reads `script`.
bool LanguageReads(const std::string& language, Script script);

// `text` (UTF-8) with its Cyrillic letters romanized as BGN/PCGN 1947 does
// for Russian (Москва "Moskva", Жуков "Zhukov", щи "shchi"; its middle dots
// and the apostrophes of the hard and soft signs left out) and its Greek
// letters as ELOT 743 (ISO 843) transcribes Modern Greek (Αθήνα "Athina",
// ευχαριστώ "efcharisto", μπαρ "mpar"), accents dropped; every other
// character as it is.
std::string Romanize(const std::string& text);

// One part of a request and who speaks it.
struct RequestRun {
  // The language whose default voice speaks the run; empty: the engine's
  // own voice.
  std::string language;
  // The run's says, their volumes and the marks before them (a mark's say
  // counts within the run).
  SsmlRequest request;
};

// Cuts `request` into runs (see above) for a voice of `voice_language`,
// with the languages of the installed voices `installed`: text says are
// romanized, then cut where the voice that reads them changes (a cut say
// keeps its other fields on each part, its pause on the last). A request
// the voice reads whole is one run of the voice's own. Text no installed
// voice reads stays with the voice.
std::vector<RequestRun> SplitByScript(const SsmlRequest& request,
                                      const std::string& voice_language,
                                      const std::vector<std::string>& installed);

// The voices of other languages an engine has opened for its runs, by
// language, and the catalog's languages.
class RoutedVoices {
 public:
  RoutedVoices() = default;
  RoutedVoices(const RoutedVoices&) = delete;
  RoutedVoices& operator=(const RoutedVoices&) = delete;

  // The data directory (empty: the installed data) and the installed
  // voices' languages, at the engine's open.
  void Init(const std::string& data_dir, std::vector<std::string> languages);
  const std::vector<std::string>& languages() const { return languages_; }

  // The open engine of `language`'s default voice, opened on the first
  // call; null with *error set when it does not open (and on each later
  // call, without trying again).
  ttsengine* Get(const std::string& language, std::string* error);

 private:
  struct Close {
    void operator()(ttsengine* engine) const { ttsengine_close(engine); }
  };
  std::string data_dir_;
  std::vector<std::string> languages_;
  std::map<std::string, std::unique_ptr<ttsengine, Close>> open_;
  std::map<std::string, std::string> failed_;
};

}  // namespace tts
}  // namespace speech

#endif  // API_SCRIPT_ROUTER_H_
