// speech::tts::ProtobufParser: reads protobuf messages written as text by a
// grammar (for example `tokens { name: Dr. } tokens { cardinal { integer: 3
// } }`) straight off the single path of a rewrite result, and gives each
// token the span of input characters that produced it.
//
// The path is walked from the start state along the first arc of each state:
// an arc's output label is the next character of the message text, its input
// label the next character of the input text; label 0 adds nothing.
//
// Syntax of the text (epsilons are skipped everywhere):
//   - a label is a run of ASCII letters and underscores; it ends at a space
//     or a colon (consumed) or at any other character (left unread); a "}"
//     where a label would begin is the label "}";
//   - `label: value` sets a scalar field, `label { fields }` a message field
//     (the character after the label is taken as the brace unchecked);
//   - an unquoted value runs to a space (consumed) or a "}" (left unread); a
//     double quote inside it switches to quoted reading for the rest;
//   - a quoted value ends at the next unescaped double quote; a backslash
//     makes the next character part of the value and is dropped. A quoted
//     value that runs to the end of the text is read again from its opening
//     quote with backslashes dropped and not escaping (WARNING "Failure
//     reading field; will try ignoring backslashes.").
// Values convert by the field's type (int32, int64, double, float; bool is
// true for "true" only; an enum by name among the enum values declared in
// the message being parsed; strings as they are); a value that does not
// convert, an unknown enum name and an unsigned field ("Unknown field type "
// and the type number) are logged at ERROR and skipped.
//
// In the engine-core form (set_form) every message goes through the
// engine-core logger, the retry of a quoted value is reported at error
// level, and numbers convert with the engine core's helpers: a value that is
// no number reads as its leading number (0 when it has none), without a
// message. A message whose bool
// field preserve_order reads true records every label read at its level into
// its repeated string field field_order.
//
// A parser serves one parse of one FST, which must outlive it; the FST is
// never changed. A cyclic FST is read only as far as it has states; a null
// FST reads as the empty text.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_PARSER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_PARSER_H_

#include <string>
#include <vector>

#include "google/protobuf/message.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {

class ProtobufParser {
 public:
  explicit ProtobufParser(const nlp_fst::StdFst* fst);
  ProtobufParser(const ProtobufParser&) = delete;
  ProtobufParser& operator=(const ProtobufParser&) = delete;

  // The form whose messages and conversions the parser uses (the pipeline's
  // by default).
  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  // Appends one Token per top-level "tokens" field to the utterance's token
  // list. The sequence ends, successfully, where no label can be read (end
  // of text, or a character such as a digit after the last token). A token
  // without a name is named by its input text and, with `mark_semiotic`,
  // typed SEMIOTIC_CLASS. With `fix_lookahead`, a token that begins right
  // where the previous one ended takes over the previous token's last input
  // byte, which a look-ahead grammar emits one character late. Spans:
  // start_index is the input offset of the token, end_index the offset of
  // its last character, counting one per input byte below 0xC0 (so a
  // two-byte character counts once, a three-byte one twice). On failure
  // (ERROR line, then "Full input: [<text>]") the tokens appended so far,
  // the partly read one included, stay and the result is false.
  bool ParseTokensFromFST(Utterance* utterance, bool mark_semiotic, bool fix_lookahead);

  // Reads the whole text as the fields of `message`; a "}" at the top level
  // ends it successfully with the rest unread.
  bool ParseMessageFromFST(google::protobuf::Message* message);

 private:
  // Where the reader stands, with the input read for the current token.
  struct Position {
    nlp_fst::StdArc::StateId state = nlp_fst::kNoStateId;
    nlp_fst::StdArc::StateId previous_state = nlp_fst::kNoStateId;
    int last_input_label = 0;
    int last_output_label = 0;
    int input_offset = 0;
    std::string token_text;
    int steps = 0;
  };

  // One arc forward; false at the end of the text.
  bool NextState();
  // Undoes the last NextState (once).
  void PrevState();
  // The next non-epsilon output character; false at the end of the text.
  bool NextChar(char* c);
  void SkipSpaces();

  bool ReadLabel(std::string* label);
  bool ReadValue(std::string* value);
  // Reads the rest of a quoted value (after its opening quote) into *value;
  // with `escapes` a backslash escapes the next character. False at the end
  // of the text.
  bool ReadQuoted(bool escapes, std::string* value);
  bool ParseMessage(bool top_level, google::protobuf::Message* message);
  void SetField(const std::string& value, const google::protobuf::FieldDescriptor* field,
                google::protobuf::Message* message);

  void UpdateTokenIndices(bool mark_semiotic, Token* token);
  void FixLookahead(Utterance* utterance);
  // Logs "Full input: [...]" with every output character of the path.
  void LogFullInput() const;

  const nlp_fst::StdFst* fst_;
  AlgorithmForm form_ = AlgorithmForm::kPipeline;
  int max_steps_ = 0;
  Position position_;
  int last_end_ = 0;
  std::string previous_token_text_;
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_PARSER_H_
