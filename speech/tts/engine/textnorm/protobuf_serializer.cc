/*
 * Walks a message by reflection and writes its text renderings as byte arcs into one FST,
 * splitting numbers into digit groups on the way. SerializeToFst resets the FST and starts the
 * recursion: SerializeToFstInternal picks the field orders, SerializePermutation chains the fields
 * of one order, and SerializeField writes a value or opens a nested serializer on the same FST.
 * State ids link these calls: each continues from the state the previous one returned. Number
 * values pass through FactorNumbers, whose forms become parallel paths. The token functions at the
 * end handle features fields and share no state with the serializer.
 */
#include "speech/tts/engine/textnorm/protobuf_serializer.h"

#include <algorithm>
#include <set>

#include "google/protobuf/text_format.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/pipeline/resources/proto_data_file.h"

namespace speech {
namespace tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using Weight = nlp_fst::StdArc::Weight;

// Orders of the fields of one message written at most.
constexpr int kMaxPermutations = 5040;

// Fields whose values are also written in factorized form.
bool IsNumberField(const std::string& name) {
  // Only the field's name is compared, not its message, so a Token's own name field matches as
  // well. The set is built on the first call and never deleted, so no destructor runs at exit.
  static const std::set<std::string>* const kNames = new std::set<std::string>{
      "integer",         "numerator", "denominator", "hours",        "minutes",
      "seconds",         "integer_part", "fractional_part", "exponent", "year",
      "day",             "country_code", "number_part", "extension", "name",
      "number",          "post_code",    "po_box"};
  return kNames->count(name) > 0;
}

// Plain ASCII test without locale: the bytes of a multi-byte UTF-8 character count as non-digits
// and land in a prefix or suffix.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The sort and next_permutation have to share this order, or the permutation loop could end before
// all orders were seen.
bool ByNumber(const FieldDescriptor* a, const FieldDescriptor* b) {
  return a->number() < b->number();
}

// Exponent tables, by digit position counted from the right.
const int kWesternShortScale[19] = {0, 1, 2, 3, 1, 2, 6, 1, 2, 9, 1, 2, 12, 1, 2, 15, 1, 2, 18};
// Index 0 is the units digit, where 0 means no marker. Position 9 holds 3 here and 9 in the short
// scale, so 1000000000 becomes 1[E3][E6] here and 1[E9] there.
const int kWesternLongScale[19] = {0, 1, 2, 3, 1, 2, 6, 1, 2, 3, 1, 2, 12, 1, 2, 3, 1, 2, 18};
// Groups of four digits: 123456 becomes 1[E1]2[E4]3[E3]4[E2]5[E1]6.
const int kEastAsian[19] = {0, 1, 2, 3, 4, 1, 2, 3, 8, 1, 2, 3, 12, 1, 2, 3, 16, 1, 2};
// Groups of two digits above the first three: 123456 becomes 1[E5]2[E1]3[E3]4[E2]5[E1]6.
const int kSouthAsian[19] = {0, 1, 2, 3, 1, 5, 1, 7, 1, 9, 1, 11, 1, 13, 1, 15, 1, 17, 1};
// The pattern 1 to 6 repeats, so 10000000 becomes 1[E1][E6].
const int kSouthEastAsian[19] = {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};

// One numbering system: its annotation, bit, table and options.
struct NumberingSystem {
  const char* annotation;
  unsigned bit;
  // Borrowed table of 19 entries. Its length is not stored, so longer digit runs have to be
  // rejected before it is read.
  const int* exponents;
  bool zero_marks;
  bool units_before_tens;
  bool after;
};

// The bits are distinct powers of two, so callers can OR several systems together. Factorize walks
// the array from the top, which makes this also the order of the forms.
const NumberingSystem kSystems[] = {
    {FactorNumbers::kWesternShortScaleAnnot, 1, kWesternShortScale, false, false, false},
    {FactorNumbers::kWesternLongScaleAnnot, 2, kWesternLongScale, false, false, false},
    {FactorNumbers::kWesternShortScaleGermanicAnnot, 4, kWesternShortScale, false, true, false},
    {FactorNumbers::kWesternLongScaleGermanicAnnot, 8, kWesternLongScale, false, true, false},
    {FactorNumbers::kEastAsianAnnot, 16, kEastAsian, false, false, false},
    {FactorNumbers::kSouthAsianAnnot, 32, kSouthAsian, false, false, false},
    {FactorNumbers::kSouthEastAsianAnnot, 64, kSouthEastAsian, false, false, false},
    {FactorNumbers::kChineseAnnot, 128, kEastAsian, true, false, false},
    {FactorNumbers::kArabicOrdinalsAnnot, 256, kWesternShortScale, false, true, true},
};

// The patterns of the factorization, compiled once.
struct FactorPatterns {
  RE2 zero_runs{"(\\[ZERO\\])+"};
  RE2 final_zero{"\\[ZERO\\]$"};
  RE2 inner_zero{"\\]\\[ZERO\\]\\["};
  // Used with FullMatch, so the tens group has to close the text, with at most one units digit
  // behind it.
  RE2 tens_then_units{"(.*)(\\d\\[E1\\])(\\d?)"};
  RE2 last_digit{"(.+)(\\d)"};
  RE2 units_before_tens{"(\\d\\[E1\\])(\\d)"};
};

// Built on first use; the language guarantees a single initialization even when several threads
// get here together.
const FactorPatterns& Patterns() {
  static const FactorPatterns* const kPatterns = new FactorPatterns();
  return *kPatterns;
}

}  // namespace

// In "00WShort:7" with its quotes, the groups are the opening quote and 00. A form without leading
// zeros does not match, since its only possible 0 is a lone digit that no later digit follows.
const RE2& ProtobufSerializer::kReTrailingZeroes = *new RE2("(\\D*)(0+)\\D+\\d");

// Start 0 is the id SerializeToFst gives to the first state of the emptied FST.
ProtobufSerializer::ProtobufSerializer(const Message* message, nlp_fst::StdVectorFst* fst,
                                       unsigned factorization)
    : ProtobufSerializer(message, fst, 0, factorization) {}

// The reflection is read at once, so message must not be null. Only the pointers are kept, so
// message and FST have to outlive the calls made on the serializer.
ProtobufSerializer::ProtobufSerializer(const Message* message, nlp_fst::StdVectorFst* fst,
                                       int start, unsigned factorization)
    : message_(message),
      reflection_(message->GetReflection()),
      fst_(fst),
      start_(start),
      factorization_(factorization) {}

void ProtobufSerializer::SerializeToFst() {
  fst_->DeleteStates();
  // DeleteStates drops the start state too, so the new state, with id 0, has to be made the start
  // again, and start_ has to follow.
  fst_->SetStart(fst_->AddState());
  start_ = 0;
  const int end = SerializeToFstInternal();
  // For a message without fields, end is the start state itself, and the FST accepts just the
  // empty string.
  fst_->SetFinal(end, Weight::One());
  // Joins, dropped quotes, dropped zeros and dropped features are all arcs with label 0. They
  // vanish here, and their weights move onto what remains.
  nlp_fst::RmEpsilon(fst_);
}

// A nested message is written anew for each order of the fields around it, so the counts multiply:
// 3 outer fields, one of them a message of 4 plain fields, give 6 * 24 = 144 nested texts.
int ProtobufSerializer::SerializeToFstInternal() {
  std::vector<const FieldDescriptor*> fields;
  reflection_->ListFields(*message_, &fields);
  // The caller goes on from the start state, so an empty nested message comes out as its name and
  // two braces with two spaces between them.
  if (fields.empty()) return start_;
  // Made before the texts, so its id is lower than theirs and StripTrailingSpace, which searches
  // from the highest id, meets the newest text first.
  const int end = fst_->AddState();

  const FieldDescriptor* preserve_order = nullptr;
  const FieldDescriptor* field_order = nullptr;
  for (const FieldDescriptor* field : fields) {
    if (field->name() == "preserve_order") preserve_order = field;
    if (field->name() == "field_order") field_order = field;
  }
  if (preserve_order != nullptr && !preserve_order->is_repeated() &&
      preserve_order->cpp_type() == FieldDescriptor::CPPTYPE_BOOL) {
    const bool preserve = reflection_->GetBool(*message_, preserve_order);
    // Without field_order the flag has no effect beyond the warning: control falls through to the
    // permutations below.
    if (field_order == nullptr) {
      if (preserve) {
        FORM_LOG(form_, WARNING,
                 "preserve_order is true," << " but no field_order field defined for this message",
                 "preserve_order is true, but no field_order field defined for this message");
      }
    } else if (preserve && field_order->is_repeated() &&
               field_order->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      std::vector<const FieldDescriptor*> order;
      const int count = reflection_->FieldSize(*message_, field_order);
      for (int i = 0; i < count; ++i) {
        const std::string name = reflection_->GetRepeatedString(*message_, field_order, i);
        const FieldDescriptor* named = message_->GetDescriptor()->FindFieldByName(name);
        // An unknown name is dropped and the rest of the order still counts: foo, integer writes
        // integer and then preserve_order.
        if (named == nullptr) {
          FORM_LOG(form_, ERROR, "Couldn't find field " << name, "Couldn't find field %s",
                   name.c_str());
          continue;
        }
        order.push_back(named);
      }
      // Added even when the recorded order already names it; it is then written twice.
      order.push_back(preserve_order);
      SerializePermutation(order);
      StripTrailingSpace(end);
      return end;
    }
  }

  // next_permutation returns false once it wraps back to sorted order, so a sorted start yields
  // each order once. A present field_order takes part although it is not written, so different
  // orders can spell the same text. Eight fields have 40320 orders; the cap keeps the 5040 that
  // begin with the lowest number.
  std::sort(fields.begin(), fields.end(), ByNumber);
  int written = 0;
  do {
    SerializePermutation(fields);
    StripTrailingSpace(end);
  } while (++written < kMaxPermutations && std::next_permutation(fields.begin(), fields.end(),
                                                                 ByNumber));
  return end;
}

// Each field leaves its trailing space as the separator, so the next can start at the returned
// state. The elements of a repeated field stay together, in index order.
int ProtobufSerializer::SerializePermutation(const std::vector<const FieldDescriptor*>& order) {
  int state = start_;
  for (const FieldDescriptor* field : order) {
    if (field->name() == "field_order") continue;
    if (field->is_repeated()) {
      const int count = reflection_->FieldSize(*message_, field);
      for (int i = 0; i < count; ++i) state = SerializeField(field, i, state);
    } else {
      state = SerializeField(field, -1, state);
    }
  }
  return state;
}

int ProtobufSerializer::SerializeField(const FieldDescriptor* field, int index, int state) {
  if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    // The nested text ends without a space, so the closing string supplies the one before the
    // brace; its own last byte separates this field from the next.
    const int open = SerializeString(field->name() + " { ", state);
    const Message& nested = index >= 0 ? reflection_->GetRepeatedMessage(*message_, field, index)
                                       : reflection_->GetMessage(*message_, field);
    ProtobufSerializer serializer(&nested, fst_, open, factorization_);
    // Has to precede the recursion, or messages logged inside would go to the default form's
    // logger.
    serializer.set_form(form_);
    const int close = serializer.SerializeToFstInternal();
    return SerializeString(" } ", close);
  }
  const int name_end = SerializeString(field->name() + ": ", state);
  std::string value;
  // Bytes fields share this cpp_type but not the type, so they take the printer's branch. Text
  // strings are copied byte for byte between the quotes, without escapes.
  if (field->cpp_type() == FieldDescriptor::CPPTYPE_STRING &&
      field->type() == FieldDescriptor::TYPE_STRING) {
    value = "\"" +
            (index >= 0 ? reflection_->GetRepeatedString(*message_, field, index)
                        : reflection_->GetString(*message_, field)) +
            "\"";
  } else {
    google::protobuf::TextFormat::Printer printer;
    printer.SetUseUtf8StringEscaping(true);
    printer.PrintFieldValueToString(*message_, field, index, &value);
  }
  int value_end = SerializeString(value, name_end);
  // The value goes in with its quotes, so the forms carry them too. They start at name_end, beside
  // the plain value, and the returned state gathers all alternatives for the one trailing space.
  if (factorization_ != 0 && IsNumberField(field->name())) {
    value_end = SerializeFactorizedNumber(value, name_end, value_end);
  }
  const int result = SerializeChar(' ', value_end);
  // The bypass lands behind the trailing space, while StripTrailingSpace leaves from before it. In
  // an order that ends with this field the bypass therefore leads nowhere, and the features can be
  // left out only where another field follows.
  if (field->name() == "morphosyntactic_features") {
    fst_->AddArc(state, nlp_fst::StdArc(0, 0, Weight(1.0), result));
  }
  return result;
}

int ProtobufSerializer::SerializeString(const std::string& text, int state,
                                        bool optional_quotes) {
  const int start = state;
  for (size_t i = 0; i < text.size(); ++i) {
    const int next = fst_->AddState();
    // Through unsigned char, so a UTF-8 byte such as 0xC3 gives label 195 and not a negative one.
    const int label = static_cast<unsigned char>(text[i]);
    fst_->AddArc(state, nlp_fst::StdArc(label, label, Weight::One(), next));
    // The parallel epsilon arc frees this one quote, so a text may keep the quote on one side and
    // drop it on the other.
    if (optional_quotes && text[i] == '"' && (i == 0 || i + 1 == text.size())) {
      fst_->AddArc(state, nlp_fst::StdArc(0, 0, Weight::One(), next));
    }
    state = next;
  }
  // A second chain from the same start holds the inner text and joins the quoted end, so both
  // quotes stay or both go. The call repeats this for an inner text that is itself quoted, and
  // ends because the text shrinks by two each time.
  if (!optional_quotes && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const int unquoted = SerializeString(text.substr(1, text.size() - 2), start);
    fst_->AddArc(unquoted, nlp_fst::StdArc(0, 0, Weight::One(), state));
  }
  return state;
}

int ProtobufSerializer::SerializeString(const std::string& text, int state) {
  return SerializeString(text, state, false);
}

int ProtobufSerializer::SerializeChar(char c, int state) {
  const int next = fst_->AddState();
  const int label = static_cast<unsigned char>(c);
  fst_->AddArc(state, nlp_fst::StdArc(label, label, Weight::One(), next));
  return next;
}

// The ends are linked in a row: with the value ending at A and forms at B and C, epsilon arcs run
// from A to B and from B to C, and C is returned. Each alternative thus reaches the last end.
int ProtobufSerializer::SerializeFactorizedNumber(const std::string& value, int start, int end) {
  std::vector<std::string> forms;
  if (!FactorNumbers(value).Factorize(&forms, factorization_)) return end;
  for (const std::string& form : forms) {
    std::string prefix;
    std::string zeros;
    int form_end;
    if (RE2::PartialMatch(form, kReTrailingZeroes, &prefix, &zeros)) {
      // The zeros sit right after the prefix's non-digits: the first match
      // of "\D*0+" in a form is its start.
      const int before_zeros = prefix.empty() ? start : SerializeString(prefix, start, true);
      // Cutting the form into three pieces leaves the opening quote first in its piece and the
      // closing quote last in its own, where optional_quotes looks for them.
      const int after_zeros = SerializeString(zeros, before_zeros, true);
      // Steps over the zeros, so 00WShort:7 is also accepted as WShort:7.
      fst_->AddArc(before_zeros, nlp_fst::StdArc(0, 0, Weight::One(), after_zeros));
      form_end = SerializeString(form.substr(prefix.size() + zeros.size()), after_zeros, true);
    } else {
      form_end = SerializeString(form, start);
    }
    fst_->AddArc(end, nlp_fst::StdArc(0, 0, Weight::One(), form_end));
    end = form_end;
  }
  return end;
}

// Ids grow with each AddState, so the highest states belong to the text just written, and this has
// to run before more is added. The state after the space has no arcs, and the one before it begins
// with the space arc; both are passed over. The next state's first arc carries the last byte or a
// join, so its target is where the text stood before the space.
void ProtobufSerializer::StripTrailingSpace(int end) {
  for (int state = fst_->NumStates() - 1; state > 0; --state) {
    if (fst_->NumArcs(state) == 0) continue;
    nlp_fst::ArcIterator<nlp_fst::StdVectorFst> arcs(*fst_, state);
    if (arcs.Value().ilabel == ' ') continue;
    fst_->AddArc(arcs.Value().nextstate, nlp_fst::StdArc(0, 0, Weight::One(), end));
    return;
  }
}

std::string ProtobufSerializer::SerializeToString() const {
  return PrintToString(*message_, true, false);
}

const char FactorNumbers::kWesternShortScaleAnnot[] = "WShort";
const char FactorNumbers::kWesternLongScaleAnnot[] = "WLong";
const char FactorNumbers::kWesternShortScaleGermanicAnnot[] = "WShortGermanic";
const char FactorNumbers::kWesternLongScaleGermanicAnnot[] = "WLongGermanic";
const char FactorNumbers::kEastAsianAnnot[] = "EAsia";
const char FactorNumbers::kSouthAsianAnnot[] = "SAsia";
const char FactorNumbers::kSouthEastAsianAnnot[] = "SEAsia";
const char FactorNumbers::kChineseAnnot[] = "Chinese";
const char FactorNumbers::kArabicOrdinalsAnnot[] = "ArabicOrdinals";

// One index runs through all the scans. A zero moves to the prefix only while another digit
// follows, so 000 gives prefix 00 and digits 0, and a quoted 007 gives a quote with 00, then 7,
// then the closing quote.
FactorNumbers::FactorNumbers(const std::string& number) {
  const size_t n = number.size();
  size_t i = 0;
  for (; i < n && !IsDigit(number[i]); ++i) prefix_ += number[i];
  for (; i + 1 < n && number[i] == '0' && IsDigit(number[i + 1]); ++i) prefix_ += '0';
  for (; i < n && IsDigit(number[i]); ++i) digits_ += number[i];
  for (; i < n && !IsDigit(number[i]); ++i) suffix_ += number[i];
  // One digit after the suffix is ignored; a longer rest is a second run.
  bad_ = digits_.empty() || n - i >= 2;
}

unsigned FactorNumbers::ScaleBits(const std::string& name) {
  for (const NumberingSystem& system : kSystems) {
    if (name == system.annotation) return system.bit;
  }
  return 0;
}

bool FactorNumbers::Factorize(std::vector<std::string>* forms, unsigned bits) {
  // The exponent tables have 19 entries, and position n - 1 - j would run past them for a longer
  // run.
  if (bad_ || digits_.size() > 19 || (digits_.size() >= 2 && digits_[0] == '0')) return false;
  const size_t before = forms->size();
  for (const NumberingSystem& system : kSystems) {
    if ((bits & system.bit) == 0) continue;
    DoFactorization(forms, system.exponents, system.annotation, system.zero_marks,
                    system.units_before_tens, system.after);
  }
  // Compares sizes because the vector may already hold forms from earlier calls.
  return forms->size() > before;
}

void FactorNumbers::DoFactorization(std::vector<std::string>* forms, const int* exponents,
                                    const std::string& annotation, bool zero_marks,
                                    bool units_before_tens, bool after) const {
  // The loop below writes no digit for a zero, so a lone 0 would come out empty.
  if (digits_ == "0") {
    forms->push_back(prefix_ + annotation + ":0" + suffix_);
    return;
  }
  const FactorPatterns& patterns = Patterns();
  const int n = static_cast<int>(digits_.size());
  std::string text;
  int previous = -1;
  for (int j = 0; j < n; ++j) {
    const int exponent = exponents[n - 1 - j];
    const std::string marker = exponent != 0 ? "[E" + std::to_string(exponent) + "]" : "";
    // A zero loses its marker while a larger exponent was written last, but keeps it when it
    // closes a group. 20000 in the short scale: 2 writes 2[E1], the next zero has exponent 3, not
    // below 1, and adds [E3], and the last three zeros are dropped.
    if (digits_[j] != '0') {
      text += digits_[j];
      text += marker;
      previous = exponent;
    } else if (exponent < previous) {
      if (zero_marks) text += "[ZERO]";
    } else {
      text += marker;
      previous = exponent;
    }
  }
  // Runs are merged first, so one removal is enough at the end. 1000000 gives 1[E2][ZERO][E4] and
  // four more [ZERO]; merging leaves one of these, the end rule drops it, and the inner rule
  // reduces the rest to 1[E2][E4].
  if (zero_marks) {
    RE2::GlobalReplace(&text, patterns.zero_runs, "[ZERO]");
    RE2::GlobalReplace(&text, patterns.final_zero, "");
    RE2::GlobalReplace(&text, patterns.inner_zero, "][");
  }
  // Has to run before the swap below, since the pattern expects units behind tens. 123 goes from
  // 1[E2]2[E1]3 to 2[E1]3[AFTER]1[E2], and the swap then makes it 32[E1][AFTER]1[E2]. 105 has no
  // tens group and takes the second pattern.
  if (after) {
    std::string head, tens, units;
    if (RE2::FullMatch(text, patterns.tens_then_units, &head, &tens, &units)) {
      if (!head.empty()) text = tens + units + "[AFTER]" + head;
    } else if (RE2::FullMatch(text, patterns.last_digit, &head, &units)) {
      text = units + "[AFTER]" + head;
    }
  }
  // Works on all groups: 25025 turns from 2[E1]5[E3]2[E1]5 into 52[E1][E3]52[E1].
  if (units_before_tens) RE2::GlobalReplace(&text, patterns.units_before_tens, "\\2\\1");
  forms->push_back(prefix_ + annotation + ":" + text + suffix_);
  // 1984 is read as 19 hundreds and 84: 91[E1][E2], then 4, then 8[E1]. Zero units or tens are
  // left out, so 1905 ends in a plain 5.
  if (units_before_tens && n == 4 && digits_[1] != '0') {
    std::string hundreds = {digits_[1], digits_[0]};
    hundreds += "[E1][E2]";
    if (digits_[3] != '0') hundreds += digits_[3];
    if (digits_[2] != '0') {
      hundreds += digits_[2];
      hundreds += "[E1]";
    }
    forms->push_back(prefix_ + annotation + "Hundreds" + ":" + hundreds + suffix_);
  }
}

namespace {

// The token's field of the first class (in the manipulator's order) that it
// carries; null when it has none.
const FieldDescriptor* FindClass(const Token& token) {
  // The list decides, not the order in the token's text: a token with a date and a cardinal counts
  // as a cardinal.
  static const char* const kClasses[] = {"cardinal",  "ordinal",   "decimal",   "fraction",
                                         "time",      "measure",   "percent",   "date",
                                         "address",   "telephone", "money",     "electronic",
                                         "abbreviation"};
  const Reflection* reflection = token.GetReflection();
  for (const char* name : kClasses) {
    const FieldDescriptor* field = token.GetDescriptor()->FindFieldByName(name);
    if (field != nullptr && reflection->HasField(token, field)) return field;
  }
  return nullptr;
}

// The features field of a class message (every class has one).
const FieldDescriptor* FeaturesField(const Message& message) {
  return message.GetDescriptor()->FindFieldByName("morphosyntactic_features");
}

void PutFeatures(const std::string& features, bool overwrite, Message* message) {
  const FieldDescriptor* field = FeaturesField(*message);
  if (field == nullptr) return;
  const Reflection* reflection = message->GetReflection();
  if (!reflection->HasField(*message, field) || overwrite) {
    reflection->SetString(message, field, features);
  }
}

}  // namespace

bool TokenMorphoSyntaxManipulator::PutOnToken(const std::string& features, Token* token,
                                              bool overwrite) {
  const FieldDescriptor* class_field = FindClass(*token);
  if (class_field == nullptr) return true;
  // The field is known to be present, so MutableMessage returns the existing submessage and does
  // not create one.
  PutFeatures(features, overwrite, token->GetReflection()->MutableMessage(token, class_field));
  // The presence checks come before mutable_decimal, which would otherwise create a decimal. The
  // overwrite rule applies to each message by itself, so the decimal can take the features while
  // the measure keeps its own.
  if (class_field->name() == "measure" && token->measure().has_decimal() &&
      token->measure().decimal().has_fractional_part()) {
    PutFeatures(features, overwrite, token->mutable_measure()->mutable_decimal());
  }
  return true;
}

bool TokenMorphoSyntaxManipulator::GetFromToken(const Token& token, std::string* features) {
  const FieldDescriptor* class_field = FindClass(token);
  if (class_field == nullptr) return false;
  const Message& message = token.GetReflection()->GetMessage(token, class_field);
  const FieldDescriptor* field = FeaturesField(message);
  // The output string is assigned only on success; after false it still holds what the caller put
  // there.
  if (field == nullptr || !message.GetReflection()->HasField(message, field)) return false;
  *features = message.GetReflection()->GetString(message, field);
  return true;
}

}  // namespace tts
}  // namespace speech
