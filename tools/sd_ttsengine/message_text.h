// A message's text as the engine gets it: whether it is SSML, and the
// document spelling_mode=on makes of it.
#ifndef TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_
#define TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_

#include <string>

namespace sd_ttsengine {

// Whether `text` is read as SSML: it begins, after white space, as a
// document does.
bool LooksLikeSsml(const std::string& text);

// `text` with &, < and > as entities, for the text of an SSML document.
std::string EscapeXml(const std::string& text);

// A message as spoken letter by letter (spelling_mode=on): the words of an
// SSML document's text (letters and digits, and every non-ASCII character)
// each in a say-as of characters, the spaces and punctuation between them
// outside, except inside say-as, sub and phoneme, which say their text
// their own way; plain text as such a document. A document too broken to
// walk is left as it is (and refused by the engine).
std::string Spelled(const std::string& text);

}  // namespace sd_ttsengine

#endif  // TOOLS_SD_TTSENGINE_MESSAGE_TEXT_H_
