/*
 * Rebuilds a sentence of one markup as a sentence of the other, field by field.
 * Sonel1MarkupToTtsMarkup passes each say to ConvertSay and handles the sentence style and the
 * entries itself; StyleToInt and LeadingZeroIntToString serve as the shared value conversions.
 * Most fields are guarded by a presence check, so that what is absent in the input stays absent in
 * the output. The functions keep no state, and the output is added to, not cleared.
 */
#include "speech/sonel/engine/text_normalizer/sonel1_markup_to_tts_markup.h"

#include "google/protobuf/message.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace internal {
namespace {

// Sets an int32 field the pipeline schema marks as deprecated (kept for
// this markup) through reflection.
void SetDeprecatedInt32(google::protobuf::Message* message, const char* field, int value) {
  // The field is looked up by name at run time, so the compiler does not notice a misspelt or
  // renamed field. The name must exist in the message and be a singular int32, or the reflection
  // call fails.
  message->GetReflection()->SetInt32(message, message->GetDescriptor()->FindFieldByName(field),
                                     value);
}

// Being a template, it lets std::to_string pick the overload for the field's own integer type, so
// no value is narrowed on the way; -12 gives "-12".
template <typename T>
std::string Text(T value) {
  return std::to_string(value);
}

// The integer part, fraction and sign of a decimal (its style is the
// caller's).
void ConvertDecimal(const markup::Decimal& in, tts::Decimal* out) {
  // The integer part is a number and becomes text, while the fraction is text already and is
  // copied as it stands, which keeps its leading zeros.
  if (in.has_number()) out->set_integer_part(Text(in.number()));
  if (in.has_fraction()) out->set_fractional_part(in.fraction());
  if (in.has_negative()) out->set_negative(in.negative());
}

// The fields are tested one by one and not as alternatives, so a say that has several set comes
// out with several set. Measure and percent are the exception, as both are written to the output's
// measure.
void ConvertSay(const markup::Say& in, tts::Say* out) {
  if (in.has_text()) out->set_text(in.text());
  if (in.has_digit()) out->set_digit(in.digit());
  if (in.has_words()) out->set_words(in.words());
  if (in.has_letters()) out->set_letters(in.letters());
  if (in.has_verbatim()) out->set_verbatim(in.verbatim());
  if (in.has_cardinal()) out->mutable_cardinal()->set_integer(Text(in.cardinal()));
  if (in.has_ordinal()) out->mutable_ordinal()->set_integer(Text(in.ordinal()));
  if (in.has_decimal()) {
    ConvertDecimal(in.decimal(), out->mutable_decimal());
    if (in.decimal().has_style()) {
      // Set here and not in ConvertDecimal, because percent uses that function too and its style
      // is not carried.
      SetDeprecatedInt32(out->mutable_decimal(), "style", StyleToInt(in.decimal().style()));
    }
  }
  if (in.has_measure()) {
    const markup::Measure& measure = in.measure();
    tts::Measure* converted = out->mutable_measure();
    if (measure.has_number()) converted->mutable_decimal()->set_integer_part(Text(measure.number()));
    if (measure.has_fraction()) converted->mutable_decimal()->set_fractional_part(measure.fraction());
    if (measure.has_units()) {
      // The prefix is joined to the unit without a space: "kilo" and "meter" give "kilometer". A
      // prefix without units is not carried.
      converted->set_units(measure.has_units_prefix() ? measure.units_prefix() + measure.units()
                                                      : measure.units());
    }
    if (measure.has_style()) converted->set_style(StyleToInt(measure.style()));
  } else if (in.has_percent()) {
    // A percent becomes a measure with the unit "percent". The else keeps it from overwriting the
    // number and units of a measure in the same say.
    tts::Measure* converted = out->mutable_measure();
    ConvertDecimal(in.percent(), converted->mutable_decimal());
    converted->set_units("percent");
  }
  if (in.has_fraction()) {
    // Neither part has a presence check, so an unset one is written as the text of its default
    // value. The style of the fraction is not carried.
    out->mutable_fraction()->set_numerator(Text(in.fraction().numerator()));
    out->mutable_fraction()->set_denominator(Text(in.fraction().denominator()));
  }
  if (in.has_money()) {
    const markup::Money& money = in.money();
    tts::Money* converted = out->mutable_money();
    if (money.has_major()) converted->mutable_amount()->set_integer_part(Text(money.major()));
    // Minor and currency are written even when unset: a money with just major 4 gets the
    // fractional part "0" and an empty currency. A minor of number 5 with one zero gives "05",
    // which keeps five hundredths apart from five tenths.
    converted->mutable_amount()->set_fractional_part(LeadingZeroIntToString(money.minor()));
    converted->set_currency(string_utils::ToLower(money.currency()));
    if (money.has_style()) converted->set_style(StyleToInt(money.style()));
  }
  if (in.has_telephone()) {
    const markup::Telephone& telephone = in.telephone();
    tts::Telephone* converted = out->mutable_telephone();
    if (telephone.has_country_code()) converted->set_country_code(Text(telephone.country_code()));
    // Each part stays a separate string in its input order, and its zeros survive: number 12 with
    // two zeros gives "0012".
    for (const markup::LeadingZeroInt& part : telephone.part()) {
      converted->add_number_part(LeadingZeroIntToString(part));
    }
    if (telephone.has_style()) converted->set_style(StyleToInt(telephone.style()));
  }
  if (in.has_date()) {
    const markup::Date& date = in.date();
    tts::Date* converted = out->mutable_date();
    if (date.has_day()) converted->set_day(Text(date.day()));
    // The month is an enum, and its numeric value is what gets written, so MONTH12 gives "12".
    if (date.has_month()) converted->set_month(Text(static_cast<int>(date.month())));
    if (date.has_year()) converted->set_year(Text(date.year()));
    if (date.has_style()) converted->set_style(StyleToInt(date.style()));
  }
  if (in.has_time()) {
    const markup::Time& time = in.time();
    tts::Time* converted = out->mutable_time();
    if (time.has_hours()) converted->set_hours(time.hours());
    if (time.has_minutes()) converted->set_minutes(time.minutes());
    // Hours and minutes have ordinary setters and stay numbers; seconds is a deprecated field and
    // goes through reflection.
    if (time.has_seconds()) SetDeprecatedInt32(converted, "seconds", time.seconds());
    if (time.has_zone()) converted->set_zone(time.zone());
    if (time.has_style()) converted->set_style(StyleToInt(time.style()));
  }
  if (in.has_wordsequence()) {
    for (const markup::Word& word : in.wordsequence().word()) {
      tts::MarkupWord* converted = out->add_word_sequence();
      // Id and variant are both set without a check, so a word without a variant comes out with an
      // empty one that counts as present.
      converted->set_id(word.id());
      converted->set_variant(word.variant());
    }
  }
  // Both markups use the same message type here, so the whole message is copied.
  if (in.has_voicemod()) *out->mutable_voicemod() = in.voicemod();
  if (in.has_pause()) out->set_pause(in.pause());
}

}  // namespace

int StyleToInt(const std::string& style) {
  // The first character is dropped unchecked, so "s3" gives 3 and "x12" gives 12. The size test
  // also protects substr(1), which throws on an empty string.
  if (style.size() > 1) return string_utils::ToInt(style.substr(1));
  SONEL_WARN("Failed to convert style [%s]", style.c_str());
  return 1;
}

std::string LeadingZeroIntToString(const markup::LeadingZeroInt& value) {
  const std::string zeros(value.zeros(), '0');
  // Number 0 with two zeros gives "00" and not "000". With no zeros it falls through and gives
  // "0", so the result is not empty.
  if (value.number() == 0 && value.zeros() > 0) return zeros;
  return zeros + Text(value.number());
}

void Sonel1MarkupToTtsMarkup(const markup::Sentence& input, tts::Sentence* output) {
  for (const markup::Say& say : input.say()) ConvertSay(say, output->add_say());
  // The output style is created just when the input has one, so an empty sentence adds nothing.
  // Fields the input style leaves out keep the value they had in the output.
  if (input.has_style()) {
    const markup::Style& style = input.style();
    tts::Style* converted = output->mutable_style();
    if (style.has_fraction()) converted->set_fraction(StyleToInt(style.fraction()));
    if (style.has_time()) converted->set_time(StyleToInt(style.time()));
    if (style.has_money()) converted->set_money(StyleToInt(style.money()));
    if (style.has_measure()) converted->set_measure(StyleToInt(style.measure()));
    if (style.has_telephone()) converted->set_telephone(StyleToInt(style.telephone()));
    if (style.has_date()) converted->set_date(StyleToInt(style.date()));
  }
  for (const auto& entry : input.entry()) *output->add_entry() = entry;
}

}  // namespace internal
}  // namespace sonel
}  // namespace speech
