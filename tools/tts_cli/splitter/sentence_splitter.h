// SplitSentences and SentenceSplitter: cut a text into the sentences a host
// sends to the controller one request each, so that the first audio of a
// long text waits only for its first sentence and the engine holds one
// sentence at a time.
//
// A sentence ends at '.', '!' or '?' (any run of them, then any closing
// quotes or brackets) followed by white space and an upper-case letter
// (possibly after opening quotes or brackets), and at a blank line. A
// full-width '。', '！' or '？' (any run, then any closing '」', '』' or '）')
// ends a sentence by itself, outside '「', '『' and '（' brackets. It never
// ends inside a token: numbers ("3.5"), URLs and addresses ("example.com",
// "a.b@c.org") hold no white space after their dots. A period never ends a
// sentence after an abbreviation of the table in the source (case ignored),
// a single letter (an initial, "J. Smith"), or single letters with periods
// between them ("U.S.", "e.g."). Anything not certain stays inside its
// sentence: cutting too seldom costs latency, cutting wrongly costs prosody.
//
// With a bound on the bytes of a sentence, a longer one is cut into pieces
// of at most that many bytes, each as long as the bound allows: after its
// last clause mark within the bound (',', ';' or ':' before white space, a
// dash between spaces, '—', '–', or a full-width '、', '，', '；', '：'), else
// between words: at its last white space, or in text without spaces
// (Japanese) before a kanji or katakana run that follows a particle (を, に,
// ...), whichever is last; else before the last such run that follows
// other hiragana (not the prefixes お and ご); else (a word longer than the
// bound) at the last character boundary within it.
#ifndef TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
#define TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace speech {
namespace tts {

// Cuts a text that arrives in pieces (standard input, as it is typed or
// piped). It hands out a sentence as soon as what follows decides where it
// ends, so the sentences are the same however the text is cut into pieces;
// the text it holds is the current sentence and what arrived after it.
class SentenceSplitter {
 public:
  // `max_bytes`: the largest sentence handed out, 0 for no bound (a bound
  // below 4 is taken as 4, the longest character).
  explicit SentenceSplitter(size_t max_bytes = 0);

  // Appends the next piece of the text.
  void Add(const std::string& text);
  // The input paused with nothing more waiting: a sentence mark that only
  // white space with a line end follows then ends its sentence (a line that
  // ends a sentence is spoken before the next one comes), unless the rules
  // above keep the sentence going after it (an abbreviation).
  void Pause();
  // The end of the text: what is left becomes the last sentences.
  void Finish();
  // The next sentence decided, trimmed of surrounding white space and never
  // empty; false when none is (yet).
  bool Next(std::string* sentence);

 private:
  enum class Step { kWait, kOn, kCut };
  void Scan();
  Step Look(size_t* next);
  bool Partial(size_t at) const;
  void CutLong();
  void Emit(size_t end);

  size_t max_bytes_;
  bool finished_ = false;
  bool paused_ = false;
  // The text from the current sentence on; begin_ is where that sentence
  // starts, scan_ the next byte the rules look at.
  std::string text_;
  size_t begin_ = 0;
  size_t scan_ = 0;
  // Set by a cut: where the next sentence starts.
  size_t cut_end_ = 0;
  size_t cut_next_ = 0;
  int brackets_ = 0;  // open full-width brackets
  std::deque<std::string> ready_;
};

// The sentences of a whole `text` in order, each trimmed of surrounding
// white space and of at most `max_bytes` bytes (0: no bound); empty ones are
// dropped, so a blank text gives none. Concatenated with single spaces they
// hold every non-space character of the text in order.
std::vector<std::string> SplitSentences(const std::string& text, size_t max_bytes = 0);

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
