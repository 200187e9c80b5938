// ReadSsml: an SSML 1.1 document as the speech.tts.Sentence requests the
// engine takes, one request per sentence, so that every road speaks SSML
// through the markup it already reads.
//
// Each `s`, each `p` and each sentence of text outside them (as the given
// cutter finds it) is one request. Elements become say fields by one table
// in the source (break: the say's pause; prosody and emphasis: its voicemod
// dur_scale and f0_scale, volume a gain beside the say; say-as: a semiotic
// class, letters, digits or verbatim, or text for the classifier with what
// its format asks (a time's clock as the say's morphosyntactic_features,
// a currency's code before a bare amount), a format or detail without a
// counterpart warned once by its value; sub: the alias as text; phoneme: a
// lexicon entry of the request, said as that word; xml:lang, and voice's
// name and gender, the voice asked for each say). Elements the engine
// cannot honour (audio, desc, lexicon, lookup, token, w, and
// any element unknown to SSML) speak their text, with one warning per
// element name; an unknown interpret-as speaks its text with a warning.
//
// The document is parsed by expat: no DTD or external entity is ever
// loaded, a document that declares entities is refused (so no reference
// expands to more than one character), and nesting deeper than
// kMaxSsmlDepth is refused. A document that is not well formed, or has an attribute value
// this reader does not know, is refused as a whole: nothing of it is to be
// spoken.
#ifndef SPEECH_TTS_ENGINE_SSML_SSML_READER_H_
#define SPEECH_TTS_ENGINE_SSML_SSML_READER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "speech/tts/public/tts_markup.pb.h"

namespace speech {
namespace tts {

// A mark of the document, before the say of index `say` of its request
// (the request's say count when no say of it follows).
struct SsmlMark {
  std::string name;
  int say = 0;
};

// What the document asks of the voice of a say: the xml:lang of the
// innermost element around it that gives one (speak, p, s, lang, voice),
// and the name and gender of the innermost voice element; empty when not
// asked.
struct SsmlVoice {
  std::string language;
  std::string name;
  std::string gender;
};

// One request and what goes with it that the markup cannot hold.
struct SsmlRequest {
  Sentence sentence;
  // The voice asked for each say, in the order of the says.
  std::vector<SsmlVoice> voices;
  // The amplitude factor of each say, in the order of the says.
  std::vector<float> volume;
  std::vector<SsmlMark> marks;
};

struct SsmlDocument {
  // The speak element's xml:lang, or empty.
  std::string language;
  // In document order. A request without says holds only marks (at the
  // end of the document, or before nothing else).
  std::vector<SsmlRequest> requests;
  // Lines for standard error: one per element name skipped, per unknown
  // interpret-as, per value that cannot be honoured.
  std::vector<std::string> warnings;
};

// Cuts a text into sentences (each non-empty, trimmed).
using SentenceCutter = std::function<std::vector<std::string>(const std::string&)>;

// Deepest element nesting accepted.
constexpr int kMaxSsmlDepth = 1000;

// Reads `ssml` into *document; the empty string, or the reason it is
// refused (with the line and column where expat or this reader found the
// fault). `cut` cuts the text outside `s` elements into sentences, also
// where a sentence ends before an element; null keeps each paragraph's
// text one sentence. `max_bytes` (0: none) bounds the text of one request,
// inside `s`, `p` and inline markup alike: a longer one is cut before a
// word (after a clause mark near the bound), marks, breaks and factors
// keeping their places.
std::string ReadSsml(const std::string& ssml, const SentenceCutter& cut, SsmlDocument* document,
                     size_t max_bytes = 0);

// A request of a streamed document, handed over as soon as it is
// complete; false stops the stream.
using SsmlRequestFn = std::function<bool(SsmlRequest&& request)>;

// Checks `ssml` as ReadSsml reads it, keeping no request: the empty
// string or the reason it is refused; *document gets the language and the
// warnings (its requests stay empty). Linear in the document, and its
// memory a small constant beyond it.
std::string CheckSsml(const std::string& ssml, size_t max_bytes, SsmlDocument* document);

// Reads `ssml` as ReadSsml does, but hands each request to `request` as
// soon as the text after it has decided it (at most two requests are held
// at a time), so that a long document is spoken as it is read. Check the
// document first (CheckSsml): a fault found here ends the stream with its
// reason after the requests before it. A stop by `request` ends it with "".
std::string StreamSsml(const std::string& ssml, const SentenceCutter& cut, size_t max_bytes,
                       const SsmlRequestFn& request);

// The requests of a document as a host pulls them: each as soon as the
// text after it has decided it, reading the document 64 KiB at a time, so
// that the first request of a long document comes at once. Check the
// document first (CheckSsml); `ssml` must outlive the stream.
class SsmlStream {
 public:
  SsmlStream(const std::string& ssml, const SentenceCutter& cut, size_t max_bytes);
  ~SsmlStream();
  // The next request; false at the end, or after a fault (error()).
  bool Next(SsmlRequest* request);
  // Why the reading stopped early, or empty.
  const std::string& error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether `text` begins, after white space (and a byte-order mark), with
// "<?xml" or a speak element ("<speak", "<ssml:speak"), and so is read as
// SSML without being asked.
bool LooksLikeSsml(const std::string& text);

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_SSML_SSML_READER_H_
