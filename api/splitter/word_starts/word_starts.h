// The word starts of a loaded controller's Japanese analysis, for the
// sentence splitter (../sentence_splitter.h) of any client of the
// controller:
//
//   TtsController controller;
//   controller.Init(definition, search_path);
//   SentenceSplitter splitter(kLongestSentenceBytes,
//                             JapaneseWordStarts(controller, definition));
//
// A long Japanese sentence without any mark is then cut only between two
// words of the tokenizer the definition's tokenizer stage uses (its
// dictionary segmentation, the grammar's number and symbol runs), never
// inside a word, a number or a run the grammar reads as one.
#ifndef TOOLS_TTS_CLI_SPLITTER_WORD_STARTS_WORD_STARTS_H_
#define TOOLS_TTS_CLI_SPLITTER_WORD_STARTS_WORD_STARTS_H_

#include "speech/mirel3/pipeline/pipeline.pb.h"
#include "speech/tts/engine/controller/tts_controller.h"
#include "api/splitter/sentence_splitter.h"

namespace speech {
namespace tts {

// The word starts of the Japanese tokenizer resource that the stage
// "JapaneseTokenizerRuzenStream" of `definition` (the definition the
// controller was initialised with) refers to, looked up in the controller's
// global resources; null (the splitter then cuts at spaces) when the
// definition has no such stage or the controller no such resource. The
// function reads the controller's resource: it must not outlive the
// controller. It may be called from any thread, beside requests.
WordStarts JapaneseWordStarts(const TtsController& controller,
                              const mirel::PipelineDef& definition);

}  // namespace tts
}  // namespace speech

#endif  // TOOLS_TTS_CLI_SPLITTER_WORD_STARTS_WORD_STARTS_H_
