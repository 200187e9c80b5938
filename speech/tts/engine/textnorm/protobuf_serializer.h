// Grammar input written from protobuf messages.
//
// speech::tts::ProtobufSerializer writes one message as a weighted byte
// acceptor holding every rendering a grammar may expect, in the token text
// format that ProtobufParser reads: each present field as `name: value` or
// `name { fields }`, fields separated by single spaces and the message's text
// ending without one, in every order of its fields (at most 5040 orders,
// those first in lexicographic order of field numbers). Alternatives:
//   - a quoted string value is also accepted without its quotes;
//   - a `morphosyntactic_features` field may be left out, at weight 1.0;
//   - with factorization bits, a field named integer, numerator,
//     denominator, hours, minutes, seconds, integer_part, fractional_part,
//     exponent, year, day, country_code, number_part, extension, name,
//     number, post_code or po_box is also accepted in each digit-group form
//     of its value (FactorNumbers);
//   - with preserve_order true and field_order present, the message is
//     written only in the recorded order, followed by preserve_order itself
//     (fields not named are left out, named absent singular fields are
//     written with their defaults); field_order is never written.
// Every arc carries the same label on both sides; text arcs and joins weigh
// One. A serializer lives for one message and one FST (which it only
// borrows); nested messages get serializers of their own on the same FST.
// In the engine-core form (set_form, inherited by the nested serializers)
// its two messages go through the engine-core logger.
//
// speech::tts::FactorNumbers makes the digit-group ("factorized") forms of a
// number text: the text's prefix, an annotation naming the numbering system,
// ":", each digit followed by the marker "[E<exponent>]" of its group (for
// example 1984 in the Western short scale: "WShort:1[E3]9[E2]8[E1]4") and the
// suffix.
//
// speech::tts::TokenMorphoSyntaxManipulator reads and writes the
// morphosyntactic_features of the first semiotic class a token carries among
// cardinal, ordinal, decimal, fraction, time, measure, percent, date,
// address, telephone, money, electronic and abbreviation.
#ifndef SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_SERIALIZER_H_
#define SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_SERIALIZER_H_

#include <string>
#include <vector>

#include <re2/re2.h>

#include "google/protobuf/descriptor.h"
#include "google/protobuf/message.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/textnorm/algorithm_form.h"
#include "speech/tts/engine/utterance/token.pb.h"

namespace speech {
namespace tts {

class ProtobufSerializer {
 public:
  // A top-level serializer: the message's text starts at state 0.
  // `factorization` holds FactorNumbers::ScaleBits bits (0: no factorized
  // forms). Neither pointer is owned.
  ProtobufSerializer(const google::protobuf::Message* message, nlp_fst::StdVectorFst* fst,
                     unsigned factorization);
  // A nested serializer whose text starts at `start`.
  ProtobufSerializer(const google::protobuf::Message* message, nlp_fst::StdVectorFst* fst,
                     int start, unsigned factorization);

  // The form whose logger the messages go to (the pipeline's by default).
  void set_form(AlgorithmForm form) { form_ = form; }
  AlgorithmForm form() const { return form_; }

  // Rebuilds the FST as the acceptor of the message's renderings (joins
  // removed by epsilon removal).
  void SerializeToFst();
  // Writes every rendering of the message from the start state; returns the
  // state where they all end.
  int SerializeToFstInternal();
  // Writes the fields in `order` from the start state; returns the end of
  // the last one.
  int SerializePermutation(const std::vector<const google::protobuf::FieldDescriptor*>& order);
  // Writes one field (`index` -1 for a singular field, else the element)
  // from `state`, with its alternatives and its trailing space; returns the
  // state after the space.
  int SerializeField(const google::protobuf::FieldDescriptor* field, int index, int state);
  // A chain of byte arcs from `state`; returns its end. With
  // `optional_quotes` a double quote in the first or last position may be
  // left out; without, a text between double quotes is also accepted
  // without them.
  int SerializeString(const std::string& text, int state, bool optional_quotes);
  int SerializeString(const std::string& text, int state);
  // One byte arc to a new state; returns it.
  int SerializeChar(char c, int state);
  // Adds the factorized forms of `value` as alternatives reached from
  // `start`, joined after `end`; returns the new common end.
  int SerializeFactorizedNumber(const std::string& value, int start, int end);
  // Joins the last rendering written to `end` without its final space.
  void StripTrailingSpace(int end);
  // The message in protobuf text format on one line.
  std::string SerializeToString() const;

  // "(\D*)(0+)\D+\d": leading zeros that a factorized form carries in its
  // prefix, in front of the annotation.
  static const RE2& kReTrailingZeroes;

 private:
  const google::protobuf::Message* message_;
  const google::protobuf::Reflection* reflection_;
  nlp_fst::StdVectorFst* fst_;
  int start_;
  unsigned factorization_;
  AlgorithmForm form_ = AlgorithmForm::kPipeline;
};

class FactorNumbers {
 public:
  // Annotations of the numbering systems, with their bits 1 to 256 in this
  // order.
  static const char kWesternShortScaleAnnot[];
  static const char kWesternLongScaleAnnot[];
  static const char kWesternShortScaleGermanicAnnot[];
  static const char kWesternLongScaleGermanicAnnot[];
  static const char kEastAsianAnnot[];
  static const char kSouthAsianAnnot[];
  static const char kSouthEastAsianAnnot[];
  static const char kChineseAnnot[];
  static const char kArabicOrdinalsAnnot[];

  // Splits `number` into a prefix (non-digits, then leading zeros followed
  // by a digit), one digit run and a suffix.
  explicit FactorNumbers(const std::string& number);

  // The bit of a numbering system's annotation; 0 for any other name.
  static unsigned ScaleBits(const std::string& name);

  // Appends the forms of every system whose bit is set, in bit order; true
  // when any was appended. Nothing for a text that is not one digit run
  // between a prefix and a suffix, a run of more than 19 digits, or a run of
  // two or more digits starting with 0.
  bool Factorize(std::vector<std::string>* forms, unsigned bits);

  // Appends the forms of one system: `exponents` gives the group exponent
  // of each digit position counted from the right (19 entries, 0 for no
  // marker); `zero_marks` writes "[ZERO]" for skipped zeros (runs merged,
  // none at the end); `after` moves the leading digits behind "[AFTER]";
  // `units_before_tens` writes a units digit before its tens digit and, for
  // four digits with a non-zero second digit, also the reading as hundreds
  // (annotation + "Hundreds").
  void DoFactorization(std::vector<std::string>* forms, const int* exponents,
                       const std::string& annotation, bool zero_marks, bool units_before_tens,
                       bool after) const;

 private:
  bool bad_ = false;
  std::string digits_;
  std::string prefix_;
  std::string suffix_;
};

class TokenMorphoSyntaxManipulator {
 public:
  // Sets the features of the token's class when it has none or `overwrite`
  // is set; a measure's decimal with a fractional part gets the same. A
  // token with none of the classes is left alone. Always true.
  static bool PutOnToken(const std::string& features, Token* token, bool overwrite);
  // The class's features; false when it has none (or there is no class).
  static bool GetFromToken(const Token& token, std::string* features);
};

}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_TEXTNORM_PROTOBUF_SERIALIZER_H_
