// A message's text as the engine gets it: whether it is SSML, its text when
// it is not well formed, and the documents spelling_mode=on and
// punctuation_mode make of it.
#ifndef TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_
#define TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_

#include <string>

namespace sd_ttsengine {

// Whether `text` is read as SSML: after a byte-order mark, white space, an
// XML declaration, comments and a DOCTYPE, it begins with "<speak".
bool LooksLikeSsml(const std::string& text);

// `text` with &, < and > as entities, for the text of an SSML document.
std::string EscapeXml(const std::string& text);

// The text of an SSML document that may not be well formed: its tags,
// comments and declarations out (a tag between two words leaves a space),
// its character references and the five predefined entities decoded (an
// unknown entity stays as written).
std::string SsmlText(const std::string& document);

// A message as spoken letter by letter (spelling_mode=on): the words of an
// SSML document's text (letters and digits, and every non-ASCII character)
// each in a say-as of characters, the spaces and punctuation between them
// outside, except inside say-as, sub and phoneme, which say their text
// their own way; plain text as such a document. A document too broken to
// walk is left as it is.
std::string Spelled(const std::string& text);

// A message with the punctuation of `mode` ("some", "most", "all") spoken:
// each such character in a say-as of characters (which the engine reads by
// its name), a sentence's punctuation (. , ; : ! ?) kept after its name for
// the pause. "some" speaks the symbols (# $ % & * + / < = > @ \ ^ _ ` | ~),
// "most" these and the brackets, quotes, dashes and the rest but for the
// sentence's punctuation, "all" every one. Plain text becomes a document;
// "none", or a document too broken to walk, is left as it is.
std::string WithPunctuationSpoken(const std::string& text, const std::string& mode);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_
