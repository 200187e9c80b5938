#include "speech/portable/compat/proto_checks.h"

#include "google/protobuf/text_format.h"

namespace compat {

std::string OneLineText(const google::protobuf::Message& message) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetUseShortRepeatedPrimitives(true);
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintToString(message, &text);
  // Single-line mode leaves a blank after the last field.
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace compat
