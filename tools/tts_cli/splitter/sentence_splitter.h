// SplitSentences: cuts a text into the sentences a host sends to the
// controller one request each, so that the first audio of a long text waits
// only for its first sentence and the engine holds one sentence at a time.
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
// between them ("U.S.", "e.g."). Anything not certain stays inside its sentence: cutting
// too seldom costs latency, cutting wrongly costs prosody.
#ifndef TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
#define TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_

#include <string>
#include <vector>

namespace speech {
namespace tts {

// The sentences of `text` in order, each trimmed of surrounding white space;
// empty ones are dropped, so a blank text gives none. Concatenated with
// single spaces they hold every non-space character of the text in order.
std::vector<std::string> SplitSentences(const std::string& text);

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_SPLITTER_SENTENCE_SPLITTER_H_
