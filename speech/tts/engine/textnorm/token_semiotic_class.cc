/*
 * Copies a semiotic class between a Say and a Token and names the class a Token carries, each
 * through a chain of tests that stops at its first match. The three chains test the thirteen
 * classes they share in the same order, so a class that is added or moved in one has to be placed
 * alike in the others. Neither copy clears its target first.
 */
#include "speech/tts/engine/textnorm/token_semiotic_class.h"

#include "speech/portable/compat/logging.h"

namespace speech {
namespace tts {
namespace {

// Works byte by byte on A to Z alone, so the bytes of multi-byte UTF-8 characters pass unchanged:
// "USD" becomes "usd", with 'U' (85) going to 85 - 65 + 97 = 117, 'u'.
void LowerAscii(std::string* text) {
  for (char& c : *text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

}  // namespace

bool SaySemioticClassAsToken(const Say& say, Token* token, AlgorithmForm form) {
  if (say.has_cardinal()) {
    *token->mutable_cardinal() = say.cardinal();
  } else if (say.has_ordinal()) {
    *token->mutable_ordinal() = say.ordinal();
  } else if (say.has_time()) {
    *token->mutable_time() = say.time();
  } else if (say.has_date()) {
    *token->mutable_date() = say.date();
  } else if (say.has_fraction()) {
    *token->mutable_fraction() = say.fraction();
  } else if (say.has_digit()) {
    token->set_digit(say.digit());
  } else if (say.has_decimal()) {
    *token->mutable_decimal() = say.decimal();
  } else if (say.has_measure()) {
    *token->mutable_measure() = say.measure();
  } else if (say.has_verbatim()) {
    token->set_verbatim(say.verbatim());
    // Copied only when present, so that the token does not gain a field the say never had.
    if (say.has_concise_emoji()) token->set_concise_emoji(say.concise_emoji());
  } else if (say.has_letters()) {
    token->set_letters(say.letters());
  } else if (say.has_telephone()) {
    *token->mutable_telephone() = say.telephone();
  } else if (say.has_money()) {
    *token->mutable_money() = say.money();
    // The test comes first because mutable_currency() would mark a currency as present on an
    // amount that has none.
    if (token->money().has_currency()) LowerAscii(token->mutable_money()->mutable_currency());
  } else if (say.has_electronic()) {
    *token->mutable_electronic() = say.electronic();
  } else {
    // Reached before anything is written, so the token is as the caller passed it.
    FORM_LOG(form, ERROR, "Unknown semiotic class in Say proto.",
             "Unknown semiotic class in Say proto.");
    return false;
  }
  return true;
}

bool TokenSemioticClassAsSay(const Token& token, Say* say) {
  if (token.has_cardinal()) {
    *say->mutable_cardinal() = token.cardinal();
  } else if (token.has_ordinal()) {
    *say->mutable_ordinal() = token.ordinal();
  } else if (token.has_time()) {
    *say->mutable_time() = token.time();
  } else if (token.has_date()) {
    *say->mutable_date() = token.date();
  } else if (token.has_fraction()) {
    *say->mutable_fraction() = token.fraction();
  } else if (token.has_digit()) {
    say->set_digit(token.digit());
  } else if (token.has_decimal()) {
    *say->mutable_decimal() = token.decimal();
  } else if (token.has_measure()) {
    *say->mutable_measure() = token.measure();
  } else if (token.has_verbatim()) {
    say->set_verbatim(token.verbatim());
  } else if (token.has_letters()) {
    say->set_letters(token.letters());
  } else if (token.has_telephone()) {
    *say->mutable_telephone() = token.telephone();
  } else if (token.has_money()) {
    *say->mutable_money() = token.money();
  } else if (token.has_electronic()) {
    *say->mutable_electronic() = token.electronic();
  } else {
    // Nothing is logged here. A token with just a concept or a connector also ends up here,
    // although TokenSemioticClass has a name for it.
    return false;
  }
  return true;
}

std::string TokenSemioticClass(const Token& token) {
  if (token.has_cardinal()) return "cardinal";
  if (token.has_ordinal()) return "ordinal";
  if (token.has_time()) return "time";
  if (token.has_date()) return "date";
  if (token.has_fraction()) return "fraction";
  if (token.has_digit()) return "digit";
  if (token.has_decimal()) return "decimal";
  if (token.has_measure()) return "measure";
  if (token.has_verbatim()) return "verbatim";
  if (token.has_letters()) return "lseq";
  if (token.has_telephone()) return "telephone";
  if (token.has_money()) return "money";
  if (token.has_electronic()) return "electronic";
  if (token.has_concept()) return "concept";
  if (token.has_connector()) return "connector";
  // The type counts only when no class field is set; PUNCT and SEMIOTIC_CLASS, for example, fall
  // to the default.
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

}  // namespace tts
}  // namespace speech
