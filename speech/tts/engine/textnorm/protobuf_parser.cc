/*
 * Reads protocol buffer text from the output labels of a single FST path and fills messages
 * through reflection. All reading goes through NextState, which moves position_ one arc forward;
 * NextChar, ReadLabel and ReadValue build on it, and ParseMessage calls itself for nested
 * messages. The input labels passed on the way are gathered in the same position, and
 * ParseTokensFromFST uses them to give each token its place in the original text. The position
 * only moves forward apart from one-step undos and the retry of a quoted value, so a parser object
 * serves for one reading of its path.
 */
#include "speech/tts/engine/textnorm/protobuf_parser.h"

#include <cstdint>

#include "google/protobuf/descriptor.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "strings/numbers.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

const char kRetryMessage[] = "Failure reading field; will try ignoring backslashes.";

// Digits are not label characters, so a label ends before the first one: "ab1" reads as "ab".
bool IsLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// The pipeline's checked conversions of a field value.
bool PipelineNumber(const std::string& value, int32_t* number) {
  // The fixed base 10 keeps a leading zero from meaning octal: "010" reads as 10.
  return safe_strto32_base(value, number, 10);
}
bool PipelineNumber(const std::string& value, int64_t* number) {
  return safe_strto64_base(value, number, 10);
}
bool PipelineNumber(const std::string& value, double* number) {
  return safe_strtod(value, number);
}
bool PipelineNumber(const std::string& value, float* number) {
  return safe_strtof(value, number);
}

// The engine core's conversions: the leading number of the value, whatever
// follows it (0 when there is none).
void CoreNumber(const std::string& value, int32_t* number) {
  *number = sonel::string_utils::ToInt(value);
}
void CoreNumber(const std::string& value, int64_t* number) {
  *number = sonel::string_utils::ToInt64(value);
}
void CoreNumber(const std::string& value, double* number) {
  *number = sonel::string_utils::ToDouble(value);
}
void CoreNumber(const std::string& value, float* number) {
  *number = sonel::string_utils::ToFloat(value);
}

// The number `value` reads as in `form`; false (after the pipeline's ERROR
// line "Unable to convert string to <type_name>.") when the pipeline cannot
// convert it. The engine core takes whatever its helpers read, silently.
template <typename T>
bool ConvertNumber(AlgorithmForm form, const std::string& value, const char* type_name,
                   T* number) {
  // For the value "abc" the engine core's form stores 0 in the field, while the pipeline's form
  // logs and leaves the field as it was.
  if (form == AlgorithmForm::kEngineCore) {
    CoreNumber(value, number);
    return true;
  }
  if (PipelineNumber(value, number)) return true;
  LOG(ERROR) << "Unable to convert string to " << type_name << ".";
  return false;
}

}  // namespace

ProtobufParser::ProtobufParser(const nlp_fst::StdFst* fst) : fst_(fst) {
  if (fst_ == nullptr) return;  // read as the empty text
  position_.state = fst_->Start();
  position_.previous_state = position_.state;
  // A path has fewer arcs than states; stopping there keeps a cyclic FST
  // from being read forever.
  max_steps_ = nlp_fst::CountStates(*fst_);
}

// Follows the first arc of the state only, so the FST should be a single path. Both labels are
// remembered to let PrevState undo the step.
bool ProtobufParser::NextState() {
  Position& p = position_;
  if (p.state == nlp_fst::kNoStateId || p.steps >= max_steps_) return false;
  nlp_fst::ArcIterator<nlp_fst::StdFst> arcs(*fst_, p.state);
  if (arcs.Done()) return false;
  const nlp_fst::StdArc& arc = arcs.Value();
  p.previous_state = p.state;
  p.state = arc.nextstate;
  ++p.steps;
  p.last_input_label = arc.ilabel;
  p.last_output_label = arc.olabel;
  // Label 0 is epsilon and consumes no input. Spaces ahead of a token's first character only push
  // its start forward: a space read at offset 5 makes the token start at 6. Later spaces become
  // part of the text.
  if (arc.ilabel != 0) {
    if (arc.ilabel == ' ' && p.token_text.empty()) {
      ++p.input_offset;
    } else {
      p.token_text.push_back(static_cast<char>(arc.ilabel));
    }
  }
  return true;
}

// Only one earlier state is kept, so a step can be undone once, and NextState must run before the
// next undo.
void ProtobufParser::PrevState() {
  Position& p = position_;
  p.state = p.previous_state;
  --p.steps;
  if (p.last_input_label != 0) {
    // An empty text means that the undone step was a leading space counted in the offset, because
    // any other input character would have left the text non-empty.
    if (!p.token_text.empty()) {
      p.token_text.pop_back();
    } else {
      --p.input_offset;
    }
  }
  p.last_input_label = 0;
  p.last_output_label = 0;
}

// Arcs without output are passed over, but their input is still recorded. A following PrevState
// undoes just the last arc, the one that carried the character, so the same character is read
// again.
bool ProtobufParser::NextChar(char* c) {
  while (NextState()) {
    if (position_.last_output_label != 0) {
      *c = static_cast<char>(position_.last_output_label);
      return true;
    }
  }
  return false;
}

void ProtobufParser::SkipSpaces() {
  char c;
  while (NextChar(&c)) {
    if (c != ' ') {
      // Seeing the end of the spaces takes one character too many, which is handed back for the
      // next reader.
      PrevState();
      return;
    }
  }
}

// Gives a field name or "}" and leaves the position at the first non-space after it. For a field
// written as name: "x" it returns "name" and stops before the quote. False means that the text
// ended or that the next character cannot begin a label.
bool ProtobufParser::ReadLabel(std::string* label) {
  label->clear();
  char c;
  do {
    if (!NextChar(&c)) return false;
  } while (c == ' ');
  if (c == '}') {
    *label = "}";
  } else if (IsLabelChar(c)) {
    label->push_back(c);
    while (NextChar(&c)) {
      // A space or colon belongs to the label and is consumed; another character, such as an
      // opening brace, is handed back.
      if (c == ' ' || c == ':') break;
      if (!IsLabelChar(c)) {
        PrevState();
        break;
      }
      label->push_back(c);
    }
  } else {
    PrevState();
    return false;
  }
  SkipSpaces();
  return true;
}

// Expects the opening quote to be consumed already and appends to what `value` holds. A backslash
// is never stored: with `escapes` the next character is taken literally, so a quote can be part of
// the text; without it the next quote closes the value.
bool ProtobufParser::ReadQuoted(bool escapes, std::string* value) {
  char c;
  bool escaped = false;
  while (NextChar(&c)) {
    if (escaped) {
      value->push_back(c);
      escaped = false;
    } else if (c == '\\') {
      escaped = escapes;
    } else if (c == '"') {
      return true;
    } else {
      value->push_back(c);
    }
  }
  return false;
}

bool ProtobufParser::ReadValue(std::string* value) {
  value->clear();
  char c;
  while (NextChar(&c)) {
    if (c == ' ') return true;
    // The brace also ends the enclosing message, so it is handed back for ReadLabel to find.
    if (c == '}') {
      PrevState();
      return true;
    }
    if (c == '"') {
      // The copy holds the state, step count and gathered input text together, so a retry does not
      // record the same input twice.
      const Position after_quote = position_;
      const size_t before_quote = value->size();
      if (ReadQuoted(true, value)) return true;
      // The engine core reports the retry as an error, the pipeline warns.
      if (form_ == AlgorithmForm::kEngineCore) {
        SONEL_ERROR("%s", kRetryMessage);
      } else {
        LOG(WARNING) << kRetryMessage;
      }
      // For text ending in a\" the first pass takes the quote as content and runs out of text; the
      // second pass drops the backslash, closes at the quote and gives a. The value is first cut
      // back to its length before the quote.
      position_ = after_quote;
      value->resize(before_quote);
      if (ReadQuoted(false, value)) return true;
      break;
    }
    value->push_back(c);
  }
  // Also reached by an unquoted value that runs into the end of the text, as such a value has to
  // be ended by a space or a brace.
  FORM_LOG(form_, ERROR, "Unexpected EOF while reading field",
           "Unexpected EOF while reading field");
  return false;
}

// Bad values are logged and skipped without stopping the parse. Repeated fields gain an element
// with each call, while for a singular field the last value wins.
void ProtobufParser::SetField(const std::string& value, const FieldDescriptor* field,
                              Message* message) {
  const Reflection* reflection = message->GetReflection();
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
      int32_t number;
      // On failure `number` is not set, so the case has to be left before it is used.
      if (!ConvertNumber(form_, value, "int32", &number)) break;
      if (repeated) {
        reflection->AddInt32(message, field, number);
      } else {
        reflection->SetInt32(message, field, number);
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
      int64_t number;
      if (!ConvertNumber(form_, value, "int64", &number)) break;
      if (repeated) {
        reflection->AddInt64(message, field, number);
      } else {
        reflection->SetInt64(message, field, number);
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      double number;
      if (!ConvertNumber(form_, value, "double", &number)) break;
      if (repeated) {
        reflection->AddDouble(message, field, number);
      } else {
        reflection->SetDouble(message, field, number);
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
      float number;
      if (!ConvertNumber(form_, value, "float", &number)) break;
      if (repeated) {
        reflection->AddFloat(message, field, number);
      } else {
        reflection->SetFloat(message, field, number);
      }
      break;
    }
    case FieldDescriptor::CPPTYPE_BOOL:
      if (repeated) {
        // Only the exact text "true" counts as true; "1" or "True" stores false.
        reflection->AddBool(message, field, value == "true");
      } else {
        reflection->SetBool(message, field, value == "true");
      }
      break;
    case FieldDescriptor::CPPTYPE_ENUM: {
      // Looked up among the values of the enums declared in this message; a
      // value of another enum than the field's is as unknown as no value.
      const EnumValueDescriptor* enum_value =
          message->GetDescriptor()->FindEnumValueByName(value);
      if (enum_value == nullptr || enum_value->type() != field->enum_type()) {
        FORM_LOG(form_, ERROR, "Unknown enumeration value " << value,
                 "Unknown enumeration value %s", value.c_str());
      } else if (repeated) {
        reflection->AddEnum(message, field, enum_value);
      } else {
        reflection->SetEnum(message, field, enum_value);
      }
      break;
    }
    // Fields of type bytes share this C++ type and are stored the same way.
    case FieldDescriptor::CPPTYPE_STRING:
      if (repeated) {
        reflection->AddString(message, field, value);
      } else {
        reflection->SetString(message, field, value);
      }
      break;
    // ParseMessage handles nested messages by recursion and does not send them here.
    case FieldDescriptor::CPPTYPE_MESSAGE:
      FORM_LOG(form_, ERROR, "Can't set message fields with ProtobufParser::SetField.",
               "Can't set message fields with ProtobufParser::SetField.");
      break;
    // Unsigned integer fields have no case above, so they end here and stay unset.
    default:
      FORM_LOG(form_, ERROR, "Unknown field type " << static_cast<int>(field->cpp_type()),
               "Unknown field type %d", static_cast<int>(field->cpp_type()));
      break;
  }
}

bool ProtobufParser::ParseMessage(bool top_level, Message* message) {
  const Descriptor* descriptor = message->GetDescriptor();
  const Reflection* reflection = message->GetReflection();
  std::vector<std::string> labels;
  std::string label;
  while (true) {
    if (!ReadLabel(&label)) {
      // The top-level message has no closing brace, so finding no further label is its normal end.
      // A nested message must reach its "}".
      if (top_level) break;
      FORM_LOG(form_, ERROR, "Failed to consume field label.", "Failed to consume field label.");
      return false;
    }
    if (label == "}") break;
    // This field is filled below from the labels actually read, so input that sets it is refused.
    if (label == "field_order") {
      FORM_LOG(form_, ERROR, "field_order should not be specified in the input",
               "field_order should not be specified in the input");
      return false;
    }
    const FieldDescriptor* field = descriptor->FindFieldByName(label);
    if (field == nullptr) {
      FORM_LOG(form_, ERROR, "Unknown field: [" << label << "]", "Unknown field: [%s]",
               label.c_str());
      return false;
    }
    labels.push_back(label);
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      char brace;
      // ReadLabel has already skipped the spaces, which leaves the opening brace as the next
      // character.
      NextChar(&brace);
      // A repeated field gets a new element each time; a singular one that occurs twice is filled
      // further in the same sub-message.
      Message* sub = field->is_repeated() ? reflection->AddMessage(message, field)
                                          : reflection->MutableMessage(message, field);
      if (!ParseMessage(false, sub)) return false;
    } else {
      std::string value;
      if (!ReadValue(&value)) return false;
      SetField(value, field, message);
    }
    SkipSpaces();
  }
  const FieldDescriptor* preserve_order = descriptor->FindFieldByName("preserve_order");
  // Checked after the loop because the flag may itself be one of the fields just read. Without the
  // field, or with it false, no order is recorded.
  if (preserve_order == nullptr || preserve_order->is_repeated() ||
      preserve_order->cpp_type() != FieldDescriptor::CPPTYPE_BOOL ||
      !reflection->GetBool(*message, preserve_order)) {
    return true;
  }
  const FieldDescriptor* field_order = descriptor->FindFieldByName("field_order");
  if (field_order == nullptr || !field_order->is_repeated() ||
      field_order->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
    FORM_LOG(form_, ERROR, "preserve_order requested but no field_order repeated string fields",
             "preserve_order requested but no field_order repeated string fields");
    return false;
  }
  // Repeats are kept, so reading fields a, b, a records the three names a, b, a.
  for (const std::string& name : labels) reflection->AddString(message, field_order, name);
  return true;
}

// Closes the token just parsed, using the input gathered since the previous one. For the text "ab"
// plus two spaces at offset 3, the start is 3, the inclusive end is 4, and the next offset is 7:
// trailing spaces are outside the token but still move the offset.
void ProtobufParser::UpdateTokenIndices(bool mark_semiotic, Token* token) {
  std::string& text = position_.token_text;
  int counted = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0xC0) ++counted;
  }
  int spanned = counted;
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
    --spanned;
  }
  const int start = position_.input_offset;
  const int end = start + spanned - 1;
  token->set_start_index(static_cast<uint32_t>(start));
  token->set_end_index(static_cast<uint32_t>(end));
  last_end_ = end;
  // A name set by the grammar is kept. Only a token without one takes the input text as its name
  // and, on request, the semiotic type.
  if (!token->has_name()) {
    token->set_name(text);
    if (mark_semiotic) token->set_type(Token::SEMIOTIC_CLASS);
  }
  position_.input_offset += counted;
  // FixLookahead may need this text later, so it is copied before the clear; `text` is a reference
  // into the position.
  previous_token_text_ = text;
  text.clear();
}

// Moves the last input byte of the previous token to the front of the new one when no space lies
// between them. With previous text "a," at 0 to 1 and offset 2, the comma moves: the previous
// token ends at 0 and the new one starts at 1.
void ProtobufParser::FixLookahead(Utterance* utterance) {
  if (position_.input_offset != last_end_ + 1) return;
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (structure->tokens_size() == 0 || previous_token_text_.empty()) return;
  Token* last = structure->mutable_tokens(structure->tokens_size() - 1);
  const char moved = previous_token_text_.back();
  // The name is shortened only if it was taken from the input text; a name given by the grammar
  // stays whole.
  if (previous_token_text_ == last->name()) last->mutable_name()->pop_back();
  previous_token_text_.pop_back();
  position_.token_text.insert(position_.token_text.begin(), moved);
  last->set_end_index(last->end_index() - 1);
  --position_.input_offset;
}

// Walks the path from its start without touching position_, so the log shows the complete text
// wherever the parse stopped. The step limit ends the walk on a cyclic FST.
void ProtobufParser::LogFullInput() const {
  std::string text;
  nlp_fst::StdArc::StateId state = fst_ != nullptr ? fst_->Start() : nlp_fst::kNoStateId;
  for (int steps = 0; state != nlp_fst::kNoStateId && steps < max_steps_; ++steps) {
    nlp_fst::ArcIterator<nlp_fst::StdFst> arcs(*fst_, state);
    if (arcs.Done()) break;
    if (arcs.Value().olabel != 0) text.push_back(static_cast<char>(arcs.Value().olabel));
    state = arcs.Value().nextstate;
  }
  FORM_LOG(form_, ERROR, "Full input: [" << text << "]", "Full input: [%s]", text.c_str());
}

bool ProtobufParser::ParseTokensFromFST(Utterance* utterance, bool mark_semiotic,
                                        bool fix_lookahead) {
  LinguisticStructureHelper helper(utterance->mutable_linguistic());
  std::string label;
  while (ReadLabel(&label)) {
    if (label != "tokens") {
      FORM_LOG(form_, ERROR, "Unknown top-level label [" << label << "]",
               "Unknown top-level label [%s]", label.c_str());
      LogFullInput();
      return false;
    }
    // Must run before the new token is appended, because it adjusts the last token in the
    // structure.
    if (fix_lookahead) FixLookahead(utterance);
    char brace;
    NextChar(&brace);
    Token* token = helper.AppendTokenWithoutLinks();
    if (!ParseMessage(false, token)) {
      LogFullInput();
      return false;
    }
    // Runs only after the closing brace, when all input belonging to this token has been gathered.
    // Tokens appended before a later failure stay in the utterance.
    UpdateTokenIndices(mark_semiotic, token);
  }
  return true;
}

// An empty text is a valid message without fields. `message` is not cleared first, so values
// already in it remain unless the text replaces them.
bool ProtobufParser::ParseMessageFromFST(Message* message) {
  return ParseMessage(true, message);
}

}  // namespace tts
}  // namespace speech
