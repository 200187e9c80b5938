/*
 * Walks an utterance's tokens from left to right and types the untyped ones in place, by grammar
 * rewrite first and by lexicon lookup second. Run gets chunk text from MakeChunk, rewrites it and
 * parses the best path back into the chunk's first token; ClassifyByLexicon takes over once every
 * window has failed. InitGrm must succeed before Run, because it supplies the grammar and the
 * pointers the lookup uses.
 */
#include "speech/tts/engine/textnorm/classify_grm.h"

#include <algorithm>
#include <vector>

#include "speech/portable/compat/logging.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/phonology/base/lexical_word.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"

namespace speech {
namespace tts {
namespace {

const char kClassifyRule[] = "CLASSIFY";

}  // namespace

ClassifyGrm::ClassifyGrm() : GrmAlgorithm("classify_grm") {}

bool ClassifyGrm::InitGrm(const GrmManager* grm, const Phonology* phonology,
                          const Lexicon* lexicon) {
  // The rule name and the grammar are set before Init, which fails when the grammar lacks that
  // rule.
  set_required_fst_name(kClassifyRule);
  set_grm(grm);
  if (!Init()) return false;
  phonology_ = phonology;
  lexicon_ = lexicon;
  return true;
}

bool ClassifyGrm::MakeChunk(const LinguisticStructure& structure, int first, int end,
                            std::string* chunk) const {
  chunk->clear();
  for (int t = first; t < end; ++t) {
    const Token& token = structure.tokens(t);
    if (token.name().empty()) return false;
    // The last token is exempt, so an untyped "g" and a typed "h" can still form "gh", while a
    // typed token in the middle rejects the window.
    if (t + 1 < end && token.has_type()) return false;
    *chunk += token.name();
    if (token.has_next_space() && token.next_space()) *chunk += ' ';
  }
  return true;
}

bool ClassifyGrm::Run(Utterance* utterance, bool diagnostics) const {
  TextnormDiagnostics* record = GetDiagnostics(utterance, diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  // The count stays valid for the whole loop because absorbed tokens are only marked, not removed.
  const int count = structure->tokens_size();
  int t = 0;
  while (t < count) {
    if (structure->tokens(t).has_type()) {
      ++t;
      continue;
    }
    int accepted_end = -1;
    // The window is clamped at the end of the utterance: with 50 tokens and t = 48, end takes 50,
    // then 49.
    for (int end = std::min(t + kMaxWindowForGlomming, count); end > t; --end) {
      std::string chunk;
      if (!MakeChunk(*structure, t, end, &chunk)) continue;
      nlp_fst::StdVectorFst input;
      if (!StringToFst(chunk, &input)) {
        LOG(ERROR) << "Failed to compile chunk [" << chunk << "] into FST";
        return false;
      }
      nlp_fst::StdVectorFst output;
      // A failed rewrite or an output without a start state means the rule rejects this chunk, so
      // the next shorter window is tried.
      if (!Rewrite(kClassifyRule, input, "", "", &output, record) ||
          output.Start() == nlp_fst::kNoStateId) {
        continue;
      }
      nlp_fst::StdVectorFst path;
      BestPath(output, &path);
      ProtobufParser parser(&path);
      Token* token = structure->mutable_tokens(t);
      // Parsing writes directly into the utterance's token, so fields read before a failure remain
      // there while its type stays unset.
      if (!parser.ParseMessageFromFST(token)) {
        LOG(ERROR) << "Failed to parse token generated from [" << chunk << "] using grammar ["
                   << kClassifyRule << "]";
        return false;
      }
      token->set_type(Token::SEMIOTIC_CLASS);
      token->set_skip(false);
      // Typing the absorbed tokens replaces an earlier type such as PUNCT on the last one.
      for (int k = t + 1; k < end; ++k) {
        Token* skipped = structure->mutable_tokens(k);
        skipped->set_skip(true);
        skipped->set_type(Token::SEMIOTIC_CLASS);
      }
      accepted_end = end;
      break;
    }
    if (accepted_end > 0) {
      t = accepted_end;
      continue;
    }
    ClassifyByLexicon(structure->mutable_tokens(t));
    ++t;
  }
  return true;
}

void ClassifyGrm::ClassifyByLexicon(Token* token) const {
  const std::string name = token->name();
  std::vector<LexicalWord> words;
  // Without a lexicon the word list stays empty and the spelling check decides.
  if (lexicon_ != nullptr) lexicon_->GetWordsFromSpelling(name, &words);
  if (words.size() == 1) {
    token->set_spelling(name);
    token->set_type(Token::WORD);
    token->set_wordid(words[0].wordid());
  } else if (words.size() > 1) {
    // No wordid is set here, since several entries share the spelling.
    token->set_spelling(name);
    token->set_type(Token::HOMOGRAPH);
  } else if (phonology_ != nullptr && phonology_->spelling_definition().CheckFullMatch(name)) {
    token->set_spelling(name);
    token->set_type(Token::EXL);
  } else {
    // An empty name can end up here too, as MakeChunk rejects every window that contains it.
    token->set_verbatim(name);
    token->set_type(Token::SEMIOTIC_CLASS);
    token->set_skip(false);
  }
}

std::string ClassifyGrm::ClassName(const Token& token) const {
  // The order decides when several fields are set: a token with both letters and verbatim yields
  // "VERBATIM".
  if (token.has_cardinal()) return "CARDINAL";
  if (token.has_ordinal()) return "ORDINAL";
  if (token.has_digit()) return "DIGIT";
  if (token.has_decimal()) return "DECIMAL";
  if (token.has_fraction()) return "FRACTION";
  if (token.has_time()) return "TIME";
  if (token.has_measure()) return "MEASURE";
  if (token.has_percent()) return "PERCENT";
  if (token.has_date()) return "DATE";
  if (token.has_address()) return "ADDRESS";
  if (token.has_verbatim()) return "VERBATIM";
  if (token.has_letters()) return "LETTERS";
  return "UNDEFINED";
}

}  // namespace tts
}  // namespace speech
