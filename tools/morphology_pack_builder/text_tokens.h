// The word tokens of running text for the morphology tools: pieces between
// white space, with punctuation split off (ASCII punctuation and the
// quotation marks, dashes and ellipsis of Russian and Polish text; a run of
// one punctuation character is one token, "..." or "--"). A hyphen or an
// apostrophe between two letters stays inside the word ("что-то").
// Sentences end after ".", "!", "?" and "…" tokens.
#ifndef TOOLS_MORPHOLOGY_PACK_BUILDER_TEXT_TOKENS_H_
#define TOOLS_MORPHOLOGY_PACK_BUILDER_TEXT_TOKENS_H_

#include <string>
#include <vector>

namespace morphology_tools {

std::vector<std::string> Tokenize(const std::string& text);
std::vector<std::vector<std::string>> Sentences(const std::string& text);

}  // namespace morphology_tools

#endif  // TOOLS_MORPHOLOGY_PACK_BUILDER_TEXT_TOKENS_H_
