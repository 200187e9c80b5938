/*
 * Converts a whole utterance between the engine-core form (sonel::UtteranceP) and the pipeline
 * form (Utterance), in both directions. Each token, word, syllable and phoneme goes through
 * CopyByName, which takes a copy, removes the fields that need special care, and moves the rest by
 * field name, through reflection where possible and through text format otherwise. Links, stress,
 * tone and aligner statistics are then written by hand, which must come after the copy because the
 * copy clears its target. Specifications and diagnostics are converted separately at the end. A
 * failed step ends the conversion with false and leaves the target partly filled.
 */
#include "speech/tts/engine/utterance/sonel2_utterance_conversion.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/io/tokenizer.h"
#include "google/protobuf/message.h"
#include "google/protobuf/text_format.h"
#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/base/phonology_defs.pb.h"
#include "speech/tts/engine/utterance/diagnostics_wrapper.pb.h"
#include "speech/tts/engine/utterance/linguistic_structure_helper.h"
#include "speech/tts/engine/utterance/specification_helper.h"

namespace speech {
namespace tts {
namespace {

// For a step that ends the conversion. It does not stop the caller, which must still return false
// itself. A failed copy is logged twice, once by CopyByName and once by the caller, whose line
// tells which kind of item it was.
void LogError(const std::string& line) {
  LOG(ERROR) << line;
  compat::BreakpointOnError();
}

// Reports the text parser's errors and warnings as the parser itself does,
// but for the use of a deprecated field: the copy carries every field that
// is set, and a deprecated one (such as the suffix of a time the grammars
// write) is copied as any other.
class CopyErrorCollector : public google::protobuf::io::ErrorCollector {
 public:
  // `type` is the name of the target message type and goes into each reported line.
  explicit CopyErrorCollector(const std::string& type) : type_(type) {}
  void AddError(int line, google::protobuf::io::ColumnNumber column,
                const std::string& message) override {
    LOG(ERROR) << "Error parsing text-format " << type_ << ": " << line + 1 << ":"
               << column + 1 << ": " << message;
  }
  void AddWarning(int line, google::protobuf::io::ColumnNumber column,
                  const std::string& message) override {
    // The parser gives no code for the kind of warning, so the message text is what tells a
    // deprecated field from the rest.
    if (message.find("deprecated field") != std::string::npos) return;
    LOG(WARNING) << "Warning parsing text-format " << type_ << ": " << line + 1 << ":"
                 << column + 1 << ": " << message;
  }

 private:
  const std::string type_;
};

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Copies fields by name through reflection, as printing a message in text
// format and parsing the text into another type does, where that is plain:
// a source field whose namesake in the target has the same type and label
// (an enum value by its name, a message field recursively), outside a oneof,
// neither a map nor a group. For each pair of message types (a source type,
// its target type) reached from one pair, the namesake of each source field
// (by the field's index) where it is plain, else null. Built once,
// read-only afterwards.
class NameCopy {
 public:
  // Walks the two types once, up front; Copy then does nothing but look up the result.
  NameCopy(const Descriptor* from, const Descriptor* to) { Add(from, to); }

  // Copies the fields set in `from` into the cleared `to`; false when one
  // is not plain, or `from` or a message it holds has unknown fields (which
  // the text form prints by number) or extensions (printed by the source
  // type's names): then `to` is partly written and the text form decides.
  bool Copy(const Message& from, Message* to) const {
    const Reflection* source = from.GetReflection();
    if (!source->GetUnknownFields(from).empty()) return false;
    // Add has entered each pair that a plain field leads to, so nested messages find theirs here.
    // Using find instead of operator[] leaves the table unchanged, which lets one const NameCopy
    // serve several threads.
    const auto namesakes = namesakes_.find({from.GetDescriptor(), to->GetDescriptor()});
    if (namesakes == namesakes_.end()) return false;
    const Reflection* target = to->GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // Lists the fields that are set, so an unset field stays unset in the target instead of being
    // written with its default value.
    source->ListFields(from, &fields);
    for (const FieldDescriptor* field : fields) {
      // This must come before the lookup below: the index of an extension is not a position among
      // the fields of the message type and would pick a wrong entry of the vector.
      if (field->is_extension()) return false;
      const FieldDescriptor* other = namesakes->second[field->index()];
      if (other == nullptr) return false;
      // A singular field runs the loop once and passes -1 as its index, which CopyValue reads as
      // not repeated.
      const int count = field->is_repeated() ? source->FieldSize(from, field) : 1;
      for (int i = 0; i < count; ++i) {
        if (!CopyValue(from, field, field->is_repeated() ? i : -1, to, other, source, target)) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  // Copies one value (`index` of a repeated field, -1 for a singular one).
  bool CopyValue(const Message& from, const FieldDescriptor* field, int index, Message* to,
                 const FieldDescriptor* other, const Reflection* source,
                 const Reflection* target) const {
    const bool repeated = index >= 0;
// Expands to one case of the switch: it appends to a repeated field or sets a singular one. The
// getter and the setter share a C++ type because Add pairs fields of the same declared type.
#define ENGINE_COPY_SCALAR(CPPTYPE, Name)                                        \
  case FieldDescriptor::CPPTYPE:                                                 \
    if (repeated) {                                                              \
      target->Add##Name(to, other, source->GetRepeated##Name(from, field, index)); \
    } else {                                                                     \
      target->Set##Name(to, other, source->Get##Name(from, field));              \
    }                                                                            \
    return true;
    switch (field->cpp_type()) {
      ENGINE_COPY_SCALAR(CPPTYPE_INT32, Int32)
      ENGINE_COPY_SCALAR(CPPTYPE_INT64, Int64)
      ENGINE_COPY_SCALAR(CPPTYPE_UINT32, UInt32)
      ENGINE_COPY_SCALAR(CPPTYPE_UINT64, UInt64)
      ENGINE_COPY_SCALAR(CPPTYPE_FLOAT, Float)
      ENGINE_COPY_SCALAR(CPPTYPE_DOUBLE, Double)
      ENGINE_COPY_SCALAR(CPPTYPE_BOOL, Bool)
      ENGINE_COPY_SCALAR(CPPTYPE_STRING, String)
#undef ENGINE_COPY_SCALAR
      case FieldDescriptor::CPPTYPE_ENUM: {
        const google::protobuf::EnumValueDescriptor* value =
            repeated ? source->GetRepeatedEnum(from, field, index) : source->GetEnum(from, field);
        // The two enum types may give the same name different numbers, so the value is looked up
        // by name in the target's type. A name missing there ends the reflection copy, and the
        // text form decides.
        const google::protobuf::EnumValueDescriptor* namesake =
            other->enum_type()->FindValueByName(value->name());
        if (namesake == nullptr) return false;
        if (repeated) {
          target->AddEnum(to, other, namesake);
        } else {
          target->SetEnum(to, other, namesake);
        }
        return true;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE:
        // AddMessage or MutableMessage creates the nested target even when the source message is
        // empty, so its presence is carried over. The nested pair of types goes through the same
        // checks as the outer one.
        return Copy(repeated ? source->GetRepeatedMessage(from, field, index)
                             : source->GetMessage(from, field),
                    repeated ? target->AddMessage(to, other) : target->MutableMessage(to, other));
    }
    return false;
  }

  void Add(const Descriptor* from, const Descriptor* to) {
    // A pair already entered is left alone. Together with the entry made on the next line, before
    // the recursion, this ends the walk for message types that contain themselves.
    if (namesakes_.count({from, to}) != 0) return;
    namesakes_[{from, to}].assign(from->field_count(), nullptr);
    for (int i = 0; i < from->field_count(); ++i) {
      const FieldDescriptor* field = from->field(i);
      const FieldDescriptor* other = to->FindFieldByName(field->name());
      // The declared type is compared, not the C++ type: an int32 and a sint32 field of the same
      // name are not paired and go through the text form. A field skipped here keeps its null
      // entry, which matters only for messages that have it set.
      if (other == nullptr || other->type() != field->type() ||
          other->is_repeated() != field->is_repeated() || field->is_map() || other->is_map() ||
          field->type() == FieldDescriptor::TYPE_GROUP || other->containing_oneof() != nullptr ||
          field->containing_oneof() != nullptr) {
        continue;
      }
      namesakes_[{from, to}][i] = other;
      // The declared types are equal at this point, so when one field holds a message the other
      // does too.
      if (field->message_type() != nullptr) Add(field->message_type(), other->message_type());
    }
  }

  std::map<std::pair<const Descriptor*, const Descriptor*>, std::vector<const FieldDescriptor*>>
      namesakes_;
};

// Copies every field of `source` into `target` by name: a copy of the
// source is cleaned, loses its links, is printed in text format and parsed
// into the target (which the parse clears). Missing required fields are
// accepted; a field name the target type lacks fails. Where every field of
// the copy is plain (NameCopy) it is copied through reflection instead: the
// same target at a fraction of the cost.
template <typename From, typename To>
bool CopyByName(const From& source, void (*cleanup)(From*), void (*strip_links)(From*),
                To* target) {
  // One table for each pair of types the template is used with, built on the first call and shared
  // by later ones. It depends on the types alone, so it holds whatever cleanup is passed.
  static const NameCopy name_copy(From::descriptor(), To::descriptor());
  // Cleaning works on a copy, so the caller's source stays whole and can still supply the links,
  // stress, tone and statistics that were removed here.
  From copy(source);
  cleanup(&copy);
  strip_links(&copy);
  // Reflection appends to repeated fields, so leftovers in the target would mix with the copied
  // values. This also wipes an own_index set before the call.
  target->Clear();
  if (name_copy.Copy(copy, target)) return true;
  std::string item_as_text;
  if (!google::protobuf::TextFormat::PrintToString(copy, &item_as_text)) {
    LogError("Error: !(norvik::protobuf::TextFormat::PrintToString(copy, &item_as_text))");
    return false;
  }
  google::protobuf::TextFormat::Parser parser;
  CopyErrorCollector errors(target->GetTypeName());
  parser.RecordErrorsTo(&errors);
  parser.AllowPartialMessage(true);
  // ParseFromString clears the target first, which removes whatever an abandoned reflection copy
  // has left in it.
  if (!parser.ParseFromString(item_as_text, target)) {
    LogError("Error: !(parser.ParseFromString(item_as_text, target))");
    return false;
  }
  return true;
}

// Stands in as the cleanup for items with nothing to remove: words in both directions, and
// pipeline tokens.
template <typename T>
void NoCleanup(T*) {}

// Engine-core items hold their links as three separate fields, while the pipeline form keeps them
// in a `links` message. They are taken out of the copy, and ConvertFromSonel2 writes them from the
// source.
template <typename S>
void StripSonel2Links(S* item) {
  item->clear_parent();
  item->clear_first_daughter();
  item->clear_last_daughter();
}

// The opposite direction: the whole `links` message goes, and ConvertToSonel2 sets the three
// engine-core fields. The own_index is not written to the engine-core item.
template <typename T>
void StripLinks(T* item) {
  item->clear_links();
}

// Engine-core clean-ups before the copy towards the pipeline form. The
// fields dropped here have no pipeline namesake and would fail the parse.
void CleanupSonel2Token(sonel::Token* token) {
  // Dropping homographs or a semiotic class loses data, so both are logged as warnings, but the
  // conversion goes on.
  if (token->homograph_size() != 0) {
    LOG(WARNING) << "condition failed: token->homograph_size() (" << token->homograph_size()
                 << ") == 0 (0).";
    token->clear_homograph();
  }
  if (token->has_semiotic_class()) {
    LOG(WARNING) << "Error: token->has_semiotic_class()";
    token->clear_semiotic_class();
  }
}

void CleanupSonel2Syllable(sonel::Syllable* syllable) {
  // Stress and tone exist in both forms, but as plain numbers here and as enumerations in the
  // pipeline. They are removed from the copy and set afterwards by ConvertStressAndToneFromSonel2,
  // which checks their values. The two supra-segmental fields are dropped without a log line.
  syllable->clear_stress();
  syllable->clear_tone();
  syllable->clear_supra_segmental_model_name();
  syllable->clear_supra_segmental_slam_values();
}

// The statistics have other field names in the pipeline form, so a copy by name cannot carry them;
// ConvertStatsFromSonel2 maps them one by one.
void CleanupSonel2Phoneme(sonel::Phoneme* phoneme) { phoneme->clear_stats(); }

// Pipeline clean-ups before the copy towards the engine-core form.
void CleanupSyllable(Syllable* syllable) {
  // ConvertStressAndToneToSonel2 sets both again after the copy, as plain numbers.
  syllable->clear_stress();
  syllable->clear_tone();
}

// ConvertStatsToSonel2 writes these after the copy under their engine-core names.
void CleanupPhoneme(Phoneme* phoneme) { phoneme->clear_aligner_stats(); }

// One engine-core item into the pipeline item `target` (just appended, its
// own_index set), with its links.
template <typename S, typename T>
bool ConvertFromSonel2(const S& source, void (*cleanup)(S*), T* target) {
  // Saved before the copy, which clears the target and its links with it; without this the item
  // would lose its own index.
  const int32_t own_index = target->links().own_index();
  if (!CopyByName(source, cleanup, StripSonel2Links<S>, target)) return false;
  Links* links = target->mutable_links();
  links->set_own_index(own_index);
  // A link is written only when the source has it, so an absent link stays absent and does not
  // become 0, which is a valid index. The largest unsigned value, 4294967295, becomes -1.
  if (source.has_parent()) links->set_parent(static_cast<int32_t>(source.parent()));
  if (source.has_first_daughter()) {
    links->set_first_child(static_cast<int32_t>(source.first_daughter()));
  }
  if (source.has_last_daughter()) {
    links->set_last_child(static_cast<int32_t>(source.last_daughter()));
  }
  return true;
}

// One pipeline item into the engine-core item `target` (just added).
template <typename T, typename S>
bool ConvertToSonel2(const T& source, void (*cleanup)(T*), S* target) {
  if (!CopyByName(source, cleanup, StripLinks<T>, target)) return false;
  const Links& links = source.links();
  // The reverse cast: a stored link of -1 goes out as 4294967295 and comes back as -1 through
  // ConvertFromSonel2, still present. An absent link is not written.
  if (links.has_parent()) target->set_parent(static_cast<uint32_t>(links.parent()));
  if (links.has_first_child()) target->set_first_daughter(static_cast<uint32_t>(links.first_child()));
  if (links.has_last_child()) target->set_last_daughter(static_cast<uint32_t>(links.last_child()));
  return true;
}

bool ConvertStressAndToneFromSonel2(const sonel::Syllable& syllable, Syllable* target) {
  if (syllable.has_stress()) {
    // The engine-core value is a plain number that may match no enumerator, so it is tested before
    // the cast. An unknown value fails the whole conversion instead of being dropped.
    if (!Stress_IsValid(syllable.stress())) {
      LOG(ERROR) << "Unknown stress value encountered while converting to new utterance: "
                 << syllable.ShortDebugString();
      return false;
    }
    target->set_stress(static_cast<Stress>(syllable.stress()));
  }
  if (syllable.has_tone()) {
    if (!Tone_IsValid(syllable.tone())) {
      LOG(ERROR) << "Unknown tone value encountered while converting to new utterance: "
                 << syllable.ShortDebugString();
      return false;
    }
    target->set_tone(static_cast<Tone>(syllable.tone()));
  }
  return true;
}

// The pipeline enumerations hold only values the engine core accepts, so
// this direction cannot meet an unknown value.
void ConvertStressAndToneToSonel2(const Syllable& syllable, sonel::Syllable* target) {
  if (syllable.has_stress()) target->set_stress(syllable.stress());
  if (syllable.has_tone()) target->set_tone(syllable.tone());
}

void ConvertStatsFromSonel2(const sonel::Phoneme& phoneme, Phoneme* target) {
  // Returning here keeps a phoneme without statistics from getting an empty aligner_stats message,
  // so its presence matches the source.
  if (!phoneme.has_stats()) return;
  const sonel::PhoneStats& stats = phoneme.stats();
  Phoneme::AlignerStatistics* out = target->mutable_aligner_stats();
  if (stats.has_abszdur()) out->set_abs_z_duration(stats.abszdur());
  if (stats.has_zscore()) out->set_z_score(stats.zscore());
  if (stats.has_phon_score()) out->set_phone_score(stats.phon_score());
  if (stats.has_cut()) out->set_cut_time(stats.cut());
  if (stats.has_score()) out->set_score(stats.score());
}

void ConvertStatsToSonel2(const Phoneme& phoneme, sonel::Phoneme* target) {
  // The same pairs of names as in ConvertStatsFromSonel2, read the other way. A statistic added to
  // one function needs its counterpart in the other, or it is lost on a round trip.
  if (!phoneme.has_aligner_stats()) return;
  const Phoneme::AlignerStatistics& stats = phoneme.aligner_stats();
  sonel::PhoneStats* out = target->mutable_stats();
  if (stats.has_abs_z_duration()) out->set_abszdur(stats.abs_z_duration());
  if (stats.has_z_score()) out->set_zscore(stats.z_score());
  if (stats.has_phone_score()) out->set_phon_score(stats.phone_score());
  if (stats.has_cut_time()) out->set_cut(stats.cut_time());
  if (stats.has_score()) out->set_score(stats.score());
}

bool ConvertSpecificationsFromSonel2(const sonel::UtteranceP& source, Utterance* target,
                                     Specification_Type type) {
  // The engine-core form has one list of specifications with no mark of their kind, so the
  // caller's `type` decides which kind of pipeline specification they become.
  SpecificationHelper specs(target, type);
  for (const sonel::Specification& spec : source.specifications()) {
    Specification* out = specs.AppendWithoutLinks();
    if (out == nullptr) {
      LogError("Error: !(target_spec != nullptr)");
      return false;
    }
    // Specifications are copied field by field, not by CopyByName, as several names differ: `f`
    // becomes feature_data, and the three times move into a nested timing message.
    if (spec.has_name()) out->set_name(spec.name());
    if (spec.has_model_name()) out->set_model_name(spec.model_name());
    if (spec.has_supra_segmental_model_name()) {
      out->set_supra_segmental_model_name(spec.supra_segmental_model_name());
    }
    if (spec.durations_size() > 0) *out->mutable_durations() = spec.durations();
    if (spec.has_f()) out->mutable_feature_data()->CopyFrom(spec.f());
    // The times are guarded one by one because the mutable calls create voice_building and timing;
    // a specification without times gets neither message.
    if (spec.has_start()) {
      out->mutable_voice_building()->mutable_timing()->set_start_seconds(spec.start());
    }
    if (spec.has_mid()) {
      out->mutable_voice_building()->mutable_timing()->set_mid_seconds(spec.mid());
    }
    if (spec.has_end()) {
      out->mutable_voice_building()->mutable_timing()->set_end_seconds(spec.end());
    }
    // A specification without a parent keeps none (0 would hang it under
    // the first phoneme); all ones is how the other direction writes none.
    if (spec.has_parent() && spec.parent() != UINT32_MAX) {
      out->mutable_links()->set_parent(static_cast<int32_t>(spec.parent()));
    }
  }
  return true;
}

bool ConvertSpecificationsToSonel2(const Utterance& source, sonel::UtteranceP* target,
                                   Specification_Type type) {
  // The switch finds out whether the utterance has the stream for `type` and picks the warning to
  // log when it does not.
  bool has_stream = false;
  const char* missing = "";
  switch (type) {
    case Specification::UNIT_SELECTION:
      has_stream = source.has_unit_selection_data();
      missing = "Unit selection specification doesn't exist";
      break;
    case Specification::PARAMETRIC_SYNTHESIS:
      has_stream = source.has_parametric_synthesis_data();
      missing = "Parametric synthesis specification doesn't exist";
      break;
    case Specification::SUPRASEGMENTAL_SYLLABLE:
      has_stream = source.has_suprasegmental_syllable_data();
      missing = "Suprasegmental syllable specification doesn't exist";
      break;
    default:
      // NONE would also end here, but ConvertToSonel2Utterance does not call this function for it.
      LogError("Specification type not supported");
      return false;
  }
  if (!has_stream) {
    // A missing stream is not a failure: the result simply has no specifications. A type without a
    // case above does fail.
    LOG(WARNING) << missing;
    return true;
  }
  const SpecificationHelper specs(source, type);
  for (int i = 0; i < specs.Size(); ++i) {
    const Specification& spec = specs.Get(i);
    sonel::Specification* out = target->add_specifications();
    if (spec.has_name()) out->set_name(spec.name());
    if (spec.has_model_name()) out->set_model_name(spec.model_name());
    if (spec.has_supra_segmental_model_name()) {
      out->set_supra_segmental_model_name(spec.supra_segmental_model_name());
    }
    if (spec.durations_size() > 0) *out->mutable_durations() = spec.durations();
    if (spec.has_feature_data()) out->mutable_f()->CopyFrom(spec.feature_data());
    // Reading through an absent voice_building or timing gives a default message with no times
    // set, so no check for the outer messages is needed.
    const TimingInfo& timing = spec.voice_building().timing();
    if (timing.has_start_seconds()) out->set_start(timing.start_seconds());
    if (timing.has_mid_seconds()) out->set_mid(timing.mid_seconds());
    if (timing.has_end_seconds()) out->set_end(timing.end_seconds());
    // Unlike the links of other items, the parent is written even when absent, as 4294967295.
    // ConvertSpecificationsFromSonel2 skips that value, so a specification without a parent has
    // none after a round trip. A stored parent of -1 casts to the same number and therefore comes
    // back as absent.
    out->set_parent(spec.links().has_parent() ? static_cast<uint32_t>(spec.links().parent())
                                              : UINT32_MAX);
  }
  return true;
}

}  // namespace

bool ConvertFromSonel2Utterance(const sonel::UtteranceP& source, Utterance* target,
                                Specification_Type type) {
  // A null target is a programming error and ends the process; it is not reported through the
  // return value.
  CHECK(target != nullptr);
  target->Clear();
  // The id is signed in the engine core and unsigned here. The cast keeps the bits, so -1 becomes
  // 18446744073709551615 and returns to -1 in the other direction.
  if (source.has_id()) target->set_id(static_cast<uint64_t>(source.id()));
  if (source.has_filename()) target->set_filename(source.filename());
  // Copied without a presence check, so the target has a sentence message even when the source has
  // no input.
  target->mutable_sentence()->CopyFrom(source.input());

  LinguisticStructureHelper helper(target->mutable_linguistic());
  // Links are indices, so the items of each list are appended one for one and in source order.
  // Skipping or reordering an item would make the links of others point to the wrong place.
  for (const sonel::Token& token : source.tokens()) {
    if (!ConvertFromSonel2<sonel::Token, Token>(token, CleanupSonel2Token,
                                                helper.AppendTokenWithoutLinks())) {
      LogError(
          "Error: !((ConvertFromSonel2<sonel::Token, Token>( token, CleanupSonel2Token, "
          "helper.AppendTokenWithoutLinks())))");
      return false;
    }
  }
  for (const sonel::Word& word : source.words()) {
    if (!ConvertFromSonel2<sonel::Word, Word>(word, NoCleanup<sonel::Word>,
                                              helper.AppendWordWithoutLinks())) {
      LogError(
          "Error: !((ConvertFromSonel2<sonel::Word, Word>( word, NoCleanup<sonel::Word>, "
          "helper.AppendWordWithoutLinks())))");
      return false;
    }
  }
  for (const sonel::Syllable& syllable : source.syllables()) {
    Syllable* target_syllable = helper.AppendSyllableWithoutLinks();
    if (!ConvertFromSonel2<sonel::Syllable, Syllable>(syllable, CleanupSonel2Syllable,
                                                      target_syllable)) {
      LogError(
          "Error: !((ConvertFromSonel2<sonel::Syllable, Syllable>( syllable, "
          "CleanupSyllable<sonel::Syllable>, target_syllable)))");
      return false;
    }
    // Must follow ConvertFromSonel2, whose copy clears the target syllable, and reads the original
    // syllable because the cleaned copy has lost both values.
    if (!ConvertStressAndToneFromSonel2(syllable, target_syllable)) {
      LogError("Error: !(ConvertStressAndToneFromSonel2(syllable, target_syllable))");
      return false;
    }
  }
  for (const sonel::Phoneme& phoneme : source.phonemes()) {
    Phoneme* target_phoneme = helper.AppendPhonemeWithoutLinks();
    if (!ConvertFromSonel2<sonel::Phoneme, Phoneme>(phoneme, CleanupSonel2Phoneme,
                                                    target_phoneme)) {
      LogError(
          "Error: !((ConvertFromSonel2<sonel::Phoneme, Phoneme>( phoneme, CleanupSonel2Phoneme, "
          "target_phoneme)))");
      return false;
    }
    ConvertStatsFromSonel2(phoneme, target_phoneme);
  }

  // With NONE, specifications in the source are left out without a warning. An empty list skips
  // the call as well, so the specification helper is not created for it.
  if (source.specifications_size() > 0 && type != Specification::NONE &&
      !ConvertSpecificationsFromSonel2(source, target, type)) {
    return false;
  }
  // mutable_linguistic() above has created the message even for a source without items; clearing
  // it makes such an utterance read as having no linguistic structure. The helper works on that
  // message, so this comes after its last use.
  if (helper.Empty()) target->clear_linguistic();
  // Diagnostics travel in an extension of the engine-core utterance, which the other direction
  // writes.
  if (source.HasExtension(DiagnosticsWrapper::id)) {
    target->mutable_diagnostics()->CopyFrom(
        source.GetExtension(DiagnosticsWrapper::id).diagnostics());
  }
  return true;
}

std::unique_ptr<Utterance> ConvertFromSonel2Utterance(const sonel::UtteranceP& source,
                                                      Specification_Type type) {
  std::unique_ptr<Utterance> target(new Utterance);
  // On failure the partly filled utterance is destroyed and the caller gets null, so this overload
  // does not hand out an incomplete result.
  if (!ConvertFromSonel2Utterance(source, target.get(), type)) return nullptr;
  return target;
}

bool ConvertToSonel2Utterance(const Utterance& source, sonel::UtteranceP* target,
                              Specification_Type type) {
  CHECK(target != nullptr);
  target->Clear();
  if (source.has_id()) target->set_id(static_cast<int64_t>(source.id()));
  if (source.has_filename()) target->set_filename(source.filename());
  target->mutable_input()->CopyFrom(source.sentence());

  // When the source has no linguistic structure this is the default message with empty lists, and
  // the loops below do nothing.
  const LinguisticStructure& linguistic = source.linguistic();
  for (const Token& token : linguistic.tokens()) {
    // The item is added to the target before it is converted, so after a failure the target's last
    // token may be incomplete.
    if (!ConvertToSonel2<Token, sonel::Token>(token, NoCleanup<Token>, target->add_tokens())) {
      LogError(
          "Error: !((ConvertToSonel2<Token, sonel::Token>( token, NoCleanup<Token>, "
          "target->add_tokens())))");
      return false;
    }
  }
  for (const Word& word : linguistic.words()) {
    if (!ConvertToSonel2<Word, sonel::Word>(word, NoCleanup<Word>, target->add_words())) {
      LogError(
          "Error: !((ConvertToSonel2<Word, sonel::Word>( word, NoCleanup<Word>, "
          "target->add_words())))");
      return false;
    }
  }
  for (const Syllable& syllable : linguistic.syllables()) {
    sonel::Syllable* target_syllable = target->add_syllables();
    if (!ConvertToSonel2<Syllable, sonel::Syllable>(syllable, CleanupSyllable, target_syllable)) {
      LogError(
          "Error: !((ConvertToSonel2<Syllable, sonel::Syllable>( syllable, "
          "CleanupSyllable<Syllable>, target_syllable)))");
      return false;
    }
    // Runs after the copy for the same reason as in the other direction: an earlier value would be
    // cleared.
    ConvertStressAndToneToSonel2(syllable, target_syllable);
  }
  for (const Phoneme& phoneme : linguistic.phonemes()) {
    sonel::Phoneme* target_phoneme = target->add_phonemes();
    if (!ConvertToSonel2<Phoneme, sonel::Phoneme>(phoneme, CleanupPhoneme, target_phoneme)) {
      LogError(
          "Error: !((ConvertToSonel2<Phoneme, sonel::Phoneme>( phoneme, CleanupPhoneme, "
          "target_phoneme)))");
      return false;
    }
    ConvertStatsToSonel2(phoneme, target_phoneme);
  }

  // The check matters because MutableExtension creates the extension; without it an utterance with
  // no diagnostics would come back with an empty diagnostics message.
  if (source.has_diagnostics()) {
    target->MutableExtension(DiagnosticsWrapper::id)
        ->mutable_diagnostics()
        ->CopyFrom(source.diagnostics());
  }
  // Runs last, so a type that is not supported fails after the rest of the target has been filled.
  if (type != Specification::NONE && !ConvertSpecificationsToSonel2(source, target, type)) {
    return false;
  }
  return true;
}

std::unique_ptr<sonel::UtteranceP> ConvertToSonel2Utterance(const Utterance& source,
                                                            Specification_Type type) {
  std::unique_ptr<sonel::UtteranceP> target(new sonel::UtteranceP);
  // As in the other direction, a failure gives null and the partial result is destroyed.
  if (!ConvertToSonel2Utterance(source, target.get(), type)) return nullptr;
  return target;
}

}  // namespace tts
}  // namespace speech
