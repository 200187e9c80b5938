/*
 * Copies the semiotic class between a say and a token, names a token's class, clears say styles,
 * and reads or writes a token's morphosyntactic features. The work goes through protobuf
 * reflection: the tables below list field names, FirstPresent picks the first listed field that is
 * set, and Field turns the name into a descriptor. Table order is therefore behaviour, since it
 * decides which class wins when several are present. The functions keep no state between calls and
 * change just the message passed by pointer.
 */
#include "speech/sonel2/arch/converters.h"

#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "strings/strutil.h"

namespace speech {
namespace sonel {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// The class fields a say and a token share, in the order of the copies.
constexpr const char* kCopyOrder[] = {"cardinal", "ordinal",  "time",     "date",    "fraction",
                                      "digit",    "decimal",  "measure",  "verbatim", "letters",
                                      "telephone", "money",   "electronic"};

// Class fields of a token and their names, in the order of naming.
constexpr struct {
  const char* field;
  const char* name;
} kClassNames[] = {
    {"cardinal", "cardinal"}, {"ordinal", "ordinal"},     {"time", "time"},
    {"date", "date"},         {"fraction", "fraction"},   {"digit", "digit"},
    {"decimal", "decimal"},   {"measure", "measure"},     {"verbatim", "verbatim"},
    {"letters", "lseq"},      {"telephone", "telephone"}, {"money", "money"},
    {"electronic", "electronic"}, {"concept", "concept"}, {"connector", "connector"},
};

// Token fields whose payload carries morphosyntactic features, in order.
constexpr const char* kFeatureOrder[] = {"cardinal", "ordinal",   "decimal", "fraction", "time",
                                         "measure",  "percent",   "date",    "address",
                                         "telephone", "money",    "electronic", "abbreviation"};

// Say classes whose style RemoveStylesFromSay clears.
constexpr const char* kStyledClasses[] = {"fraction", "time", "measure", "telephone", "date"};

constexpr char kFeatures[] = "morphosyntactic_features";

// Resolves a name on the message's own type. A name the type lacks ends the process through CHECK,
// so an entry added to a table must exist in each message type that table is used with.
const FieldDescriptor* Field(const Message& message, const char* name) {
  const FieldDescriptor* field = message.GetDescriptor()->FindFieldByName(name);
  CHECK(field != nullptr) << message.GetTypeName() << " has no field " << name;
  return field;
}

// Tests presence, not content: a class given as an empty message, such as "cardinal { }", counts
// as present.
bool Has(const Message& message, const char* name) {
  return message.GetReflection()->HasField(message, Field(message, name));
}

// The first field of `order` present in `message`, or null.
template <size_t N>
const char* FirstPresent(const Message& message, const char* const (&order)[N]) {
  // The table's order decides, not the order in which the fields were set.
  for (const char* name : order) {
    if (Has(message, name)) return name;
  }
  return nullptr;
}

// Copies field `name` of `from` into the namesake of `to`, replacing it.
void CopyField(const Message& from, const char* name, Message* to) {
  // Two descriptors are needed because reflection accepts only fields of the message's own type,
  // and `from` and `to` are of different types.
  const FieldDescriptor* source = Field(from, name);
  const FieldDescriptor* target = Field(*to, name);
  // CopyFrom needs both payloads to be of the same message type. The other branch expects string
  // fields, such as digit, verbatim and letters.
  if (source->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    to->GetReflection()
        ->MutableMessage(to, target)
        ->CopyFrom(from.GetReflection()->GetMessage(from, source));
  } else {
    to->GetReflection()->SetString(to, target, from.GetReflection()->GetString(from, source));
  }
}

// The rule shared by every payload, decimals included: set the features
// unless they are set and may not be overwritten.
void PutOnPayload(const std::string& features, bool overwrite, Message* payload) {
  const FieldDescriptor* field = Field(*payload, kFeatures);
  const Reflection* reflection = payload->GetReflection();
  // A payload that has features still takes new ones when `overwrite` is true; a payload without
  // them takes them either way.
  if (reflection->HasField(*payload, field) && !overwrite) return;
  reflection->SetString(payload, field, features);
}

void PutOnDecimal(const std::string& features, bool overwrite, tts::Decimal* decimal) {
  PutOnPayload(features, overwrite, decimal);
}

}  // namespace

bool SaySemioticClassAsToken(const tts::Say& say, Token* token) {
  const char* name = FirstPresent(say, kCopyOrder);
  if (name == nullptr) {
    SONEL_ERROR("Unknown semiotic class in Say proto.");
    return false;
  }
  CopyField(say, name, token);
  const std::string copied = name;
  // Tied to the class that won: a say with both a cardinal and a verbatim copies the cardinal and
  // leaves the emoji flag behind.
  if (copied == "verbatim" && say.has_concise_emoji()) {
    token->set_concise_emoji(say.concise_emoji());
  }
  // Works on the token's copy, as the say is const. The presence test matters because
  // mutable_currency() would otherwise create an empty currency.
  if (copied == "money" && token->money().has_currency()) {
    LowerString(token->mutable_money()->mutable_currency());
  }
  return true;
}

bool TokenSemioticClassAsSay(const Token& token, tts::Say* say) {
  const char* name = FirstPresent(token, kCopyOrder);
  if (name == nullptr) return false;
  CopyField(token, name, say);
  return true;
}

std::string TokenSemioticClass(const Token& token) {
  for (const auto& entry : kClassNames) {
    if (Has(token, entry.field)) return entry.name;
  }
  // Reached by tokens with none of the named classes, including those holding just a percent,
  // address or abbreviation.
  switch (token.type()) {
    case Token::WORD:
      return "word";
    case Token::HOMOGRAPH:
      return "homograph";
    case Token::EXL:
      return "exl";
    default:
      return "unknown";
  }
}

void RemoveStylesFromSay(tts::Say* say) {
  for (const char* name : kStyledClasses) {
    // MutableMessage creates a missing submessage, so without this test the say would gain empty
    // classes it did not have.
    if (!Has(*say, name)) continue;
    Message* payload = say->GetReflection()->MutableMessage(say, Field(*say, name));
    payload->GetReflection()->ClearField(payload, Field(*payload, "style"));
  }
}

bool TokenMorphoSyntaxManipulator::PutOnToken(const std::string& features, Token* token,
                                              bool overwrite) {
  const char* name = FirstPresent(*token, kFeatureOrder);
  if (name == nullptr) return true;
  const std::string field = name;
  // Decimal and percent both carry a tts::Decimal, so they share one path.
  if (field == "decimal") {
    PutOnDecimal(features, overwrite, token->mutable_decimal());
  } else if (field == "percent") {
    PutOnDecimal(features, overwrite, token->mutable_percent());
  } else {
    PutOnPayload(features, overwrite,
                 token->GetReflection()->MutableMessage(token, Field(*token, name)));
    // The nested decimal gets its own overwrite test. With `overwrite` false, a measure holding
    // 'old' and a decimal 1.5 without features keeps 'old' while the decimal receives the new
    // string.
    if (field == "measure" && token->measure().has_decimal() &&
        token->measure().decimal().has_fractional_part()) {
      PutOnDecimal(features, overwrite, token->mutable_measure()->mutable_decimal());
    }
  }
  return true;
}

bool TokenMorphoSyntaxManipulator::GetFromToken(const Token& token, std::string* features) {
  const char* name = FirstPresent(token, kFeatureOrder);
  if (name == nullptr) return false;
  const Message& payload = token.GetReflection()->GetMessage(token, Field(token, name));
  // There is no fall-through to a later class, and the features of a measure's nested decimal are
  // not consulted.
  if (!Has(payload, kFeatures)) return false;
  *features = payload.GetReflection()->GetString(payload, Field(payload, kFeatures));
  return true;
}

}  // namespace sonel
}  // namespace speech
