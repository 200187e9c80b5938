// japanese_accent_data: the training data of the Japanese accent model, made
// from unidic-mecab's text lexicon and the engine's own Japanese front end.
//
//   japanese_accent_data words --lex=lex_3_1.csv OUT.tsv
//   japanese_accent_data rows --words=WORDS.tsv --pipeline=DEF --stage=NAME
//       --sentences=FILE [--max_phrases=N] [--combinations=N] [--copies=N]
//       --train=OUT --heldout=OUT
//   japanese_accent_data template OUT
//   japanese_accent_data evaluate --model=MODEL --heldout=ROWS
//       [--provenance=OUT [--notes=FILE]]
//
// "template" writes the feature templates of ALFeaturesForRuzen, the only
// ones the accent stage accepts in a model.
//
// "words" reduces the lexicon (UTF-8 CSV of 33 fields, read by
// tools/unidic_lexicon) to a word list, one line per distinct surface,
// pronunciation and word class (unidic::WordClass; for particles also
// their kind, 格助詞 or 接続助詞 and so on): of the lines of one
// key, one with an accent type before one without, then the most frequent
// (the lowest word cost): surface, hiragana pronunciation, the four POS
// fields joined with ",", the first accent type of the aType field ("*"
// when it holds none), the accent combination field (aConType), the word
// cost, the accent modification field (aModType) and the conjugation type
// and form ("五段-カ行/連用形-一般").
//
// "rows" tokenizes text (FILE may be several files joined with ",") with the definition DEF (its resources are read
// relative to the definition's directory) up to the stage NAME, whose words
// must be framed by "sil", and writes one CRF sequence per text: a row of
// the 18 columns of ALFeaturesForRuzen per word (the seed the accent stage
// builds, so training and run time share one feature code) and its label.
// The texts are the lines of FILE (blank lines and lines starting with "#"
// skipped); every tenth of them (the 10th, 20th, ...) goes to the held-out
// file, never to the training file, and the others go to the training file
// N times (--copies, default 1: the written texts weigh more than the
// made-up phrases). Then up to N short phrases (default
// 5000) go to the training file: an accented content word of the word list
// (every k-th noun, verb or adjective with a kanji or kana surface, k fixed
// by N) followed by one particle or auxiliary of a fixed list in turn, and
// up to --combinations phrases that show how accents combine (see
// Combinations below: conjugated verbs and auxiliaries, adjectives, する
// after verbal nouns, compounds).
//
// The label rule: the words are grouped into accent phrases and each
// phrase's nucleus is found by unidic-mecab's accent combination rules
// (tools/unidic_lexicon). A word takes the word list's line of its word
// class (the token's POS; unidic::Choose; a particle or an auxiliary only a
// particle's or an auxiliary's line, a particle one of its kind when there
// is one). A particle, auxiliary, auxiliary stem or suffix (POS 助詞,
// 助動詞, 名詞,特殊,助動詞語幹, 名詞,接尾, 動詞,接尾, 接尾), a later word of a token, a dependent
// verb after the particle て and する after a verbal noun continue the
// phrase; so does a noun after a noun (a compound, 記者 会見) while the
// phrase stays within 8 moras; any other word starts one. Function words
// join by their aConType rule (F1 to F6, after the POS of the phrase's last
// content word, or of the phrase's first word when the list lacks it; the
// past た as F1; where the rule puts the nucleus on the word, its aModType
// moves it), counters and noun suffixes by their compound type (C3 for a
// counter without one; after 百 and 億 the nucleus stays where they have
// it alone, ひゃ\くえん), compound parts by theirs (C1 to C5), the rest
// keep the phrase's nucleus. A content word's conjugated form takes the
// accent its aModType gives (閉め し\め). The word that holds the
// nucleus is labelled with its position in the word, every other word
// with 0: "B-" for a phrase start, "I-" otherwise, so that the phrase's
// first accented word gives its nucleus. A word the list lacks keeps the
// tokenizer's accent type. Silences inside a text are "I-0" (the accent
// stage ignores their labels) and end the phrase.
//
// "evaluate" tags the held-out sequences with a model and prints, over the
// words that are no silence, the share whose predicted accent type equals
// the label's and the share whose phrase start agrees, beside the baseline
// that keeps the tokenizer's accent type (column 2) and starts a phrase at
// every content word; with --provenance they are also written, after the
// text of FILE, to OUT.
//
// Outputs are written beside their targets and renamed when complete. The
// result is the same for the same inputs.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <android/host_log_sink.h>

#include "base/commandlineflags.h"
#include "crfpp_tts/crfpp.h"
#include "file/file.h"
#include "google/protobuf/text_format.h"
#include "speech/mirel3/logs/logger.h"
#include "speech/mirel3/pipeline/pipeline.h"
#include "speech/mirel3/pipeline/pipeline_builder.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"
#include "speech/tts/engine/pipeline/core/single_message_input_stream.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"
#include "speech/tts/engine/textnorm/japanese/tts_utils.h"
#include "tools/unidic_lexicon/unidic_lexicon.h"

namespace speech {
namespace tts {
namespace {

using japanese::ALFeaturesForRuzen;
using japanese::ALFeaturesInterface;
using japanese::ALFeaturesSeed;
using japanese::TTSUtils;

int Fail(const std::string& why) {
  std::cerr << "japanese_accent_data: " << why << "\n";
  return 1;
}

// The tool input `path` in *text; false after naming why it cannot be read.
bool ReadInput(const std::string& path, std::string* text) {
  std::string why;
  if (file::ReadToolInput(path, text, &why)) return true;
  Fail("cannot read " + why);
  return false;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t nl = text.find('\n', p);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(p, nl - p));
    p = nl + 1;
  }
  return lines;
}

std::vector<std::string> SplitAt(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t p = 0;
  while (true) {
    const size_t tab = line.find(separator, p);
    fields.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
    if (tab == std::string::npos) break;
    p = tab + 1;
  }
  return fields;
}

std::vector<std::string> SplitTabs(const std::string& line) { return SplitAt(line, '\t'); }

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// --- words -----------------------------------------------------------------

int Words(const std::string& lex, const std::string& out) {
  std::string text;
  if (!ReadInput(lex, &text)) return 1;
  struct Best {
    unidic::Line line;
    int accent;
  };
  std::vector<std::string> order;
  std::unordered_map<std::string, Best> entries;
  entries.reserve(1 << 20);
  size_t lines = 0;
  std::string error;
  const bool ok = unidic::ForEachLine(text, [&](const unidic::Line& line) {
    ++lines;
    if (line.pron == "*" || line.pron.empty()) return true;
    // Particles of one surface differ by kind (で: 格助詞 F2@0 after a
    // verb, the 接続助詞 of 遊んで F1).
    std::string key =
        line.surface + "\t" + TTSUtils::ToHiragana(line.pron) + "\t" +
        std::to_string(static_cast<int>(unidic::ClassOfUnidicPos(line.pos)));
    if (StartsWith(line.pos, "助詞,")) key += "," + SplitAt(line.pos, ',')[1];
    const int accent = unidic::FirstAccentType(line.a_type);
    auto it = entries.find(key);
    if (it == entries.end()) {
      order.push_back(key);
      entries.emplace(key, Best{line, accent});
      return true;
    }
    // A line with an accent type before one without, then the most frequent.
    const Best& best = it->second;
    if ((accent >= 0) > (best.accent >= 0) ||
        ((accent >= 0) == (best.accent >= 0) && line.cost < best.line.cost)) {
      it->second = Best{line, accent};
    }
    return true;
  }, &error);
  if (!ok) return Fail(lex + ": " + error);
  std::string data;
  size_t typed = 0;
  for (const std::string& key : order) {
    const Best& e = entries[key];
    typed += e.accent >= 0;
    data += key.substr(0, key.rfind('\t')) + "\t" + e.line.pos + "\t" +
            (e.accent >= 0 ? std::to_string(e.accent) : "*") + "\t" + e.line.a_con_type + "\t" +
            std::to_string(e.line.cost) + "\t" + e.line.a_mod_type + "\t" + e.line.c_type + "/" +
            e.line.c_form + "\n";
  }
  if (!file::ReplaceFileContents(out, data)) return Fail("cannot write " + out);
  std::cerr << "japanese_accent_data: " << lines << " lexicon lines, " << order.size()
            << " words, " << typed << " with an accent type\n";
  return 0;
}

// --- rows ------------------------------------------------------------------

// Whether a particle line (lexicon POS) is of the kind of an IPADIC
// particle POS (格助詞, 接続助詞, 係助詞, 副助詞, 終助詞).
bool SameParticleKind(const std::string& lexicon_pos, const std::string& ipadic_pos) {
  return StartsWith(ipadic_pos, "助詞,") && StartsWith(lexicon_pos, "助詞,") &&
         SplitAt(lexicon_pos, ',')[1] == SplitAt(ipadic_pos, ',')[1];
}

// The word list: "surface\tpron" -> its lines (one per word class), and
// the keys in file order.
struct WordList {
  struct Word {
    unidic::WordClass word_class;
    int accent;  // -1 for none
    int cost;
    std::string pos, con_type, mod_type, form;
  };
  std::unordered_map<std::string, std::vector<Word>> words;
  std::vector<std::string> keys;

  // The line a token of the IPADIC POS `pos` takes, or null. A particle
  // or an auxiliary takes only a particle's or an auxiliary's line (the
  // volitional う has none: not the interjection's). The verb suffixes
  // (れる, させる) are the lexicon's auxiliaries.
  const Word* Find(const std::string& surface, const std::string& pron,
                   const std::string& pos) const {
    const auto it = words.find(surface + "\t" + pron);
    if (it == words.end()) return nullptr;
    const bool function = StartsWith(pos, "助詞") || StartsWith(pos, "助動詞") ||
                          StartsWith(pos, "動詞,接尾");
    bool kind_known = false;
    for (const Word& w : it->second) {
      kind_known = kind_known || (w.word_class == unidic::WordClass::kParticle &&
                                  SameParticleKind(w.pos, pos));
    }
    std::vector<unidic::Candidate> candidates;
    std::vector<const Word*> lines;
    for (const Word& w : it->second) {
      if (function && w.word_class != unidic::WordClass::kParticle &&
          w.word_class != unidic::WordClass::kAuxiliary) {
        continue;
      }
      // A particle of the token's kind, when the list has one.
      if (w.word_class == unidic::WordClass::kParticle && kind_known &&
          !SameParticleKind(w.pos, pos)) {
        continue;
      }
      candidates.push_back({w.word_class, w.cost, w.accent});
      lines.push_back(&w);
    }
    if (candidates.empty()) return nullptr;
    const unidic::WordClass word_class = StartsWith(pos, "動詞,接尾")
                                             ? unidic::WordClass::kAuxiliary
                                             : unidic::ClassOfIpadicPos(pos);
    return lines[unidic::Choose(word_class, candidates)];
  }
};

bool ReadWordList(const std::string& path, WordList* list) {
  std::string text;
  if (!ReadInput(path, &text)) return false;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 8) return false;
    const std::string key = f[0] + "\t" + f[1];
    auto& lines = list->words[key];
    if (lines.empty()) list->keys.push_back(key);
    lines.push_back({unidic::ClassOfUnidicPos(f[2]), f[3] == "*" ? -1 : std::atoi(f[3].c_str()),
                     std::atoi(f[5].c_str()), f[2], f[4], f[6], f[7]});
  }
  return true;
}

// Particles, auxiliaries, the stems of auxiliaries (行った そう です) and
// suffixes (of nouns and of verbs: れる, させる) continue an accent phrase.
bool ContinuesPhrase(const std::string& pos) {
  return StartsWith(pos, "助詞") || StartsWith(pos, "助動詞") || StartsWith(pos, "名詞,接尾") ||
         StartsWith(pos, "名詞,特殊,助動詞語幹") || StartsWith(pos, "動詞,接尾") ||
         StartsWith(pos, "接尾");
}

// The front end up to one stage, its resources loaded once.
class FrontEnd {
 public:
  ~FrontEnd() { delete global_; }

  bool Load(const std::string& definition, const std::string& stage) {
    std::string text;
    if (!ReadInput(definition, &text) ||
        !google::protobuf::TextFormat::ParseFromString(text, &def_)) {
      return false;
    }
    stage_ = stage;
    const size_t slash = definition.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : definition.substr(0, slash);
    Res res = mirel::PipelineBuilder::LoadResources(def_, {dir}, &global_);
    if (!res.ok()) {
      std::cerr << res.message() << "\n";
      return false;
    }
    def_.clear_resource();
    return true;
  }

  Res Run(const std::string& text, Utterance* out) const {
    Sentence sentence;
    sentence.add_say()->set_text(text);
    mirel::Params request;
    request.MutableExtension(SessionParams::id)->set_session_id(1);
    mirel::Pipeline pipeline;
    Res res = mirel::PipelineBuilder::BuildPipeline(&pipeline, def_, request, global_,
                                                    std::make_shared<mirel::Logger>());
    if (!res.ok()) return res;
    res = pipeline.ConnectInput(std::make_shared<SingleMessageInputStream<Sentence>>(sentence),
                                def_.stream(0).name());
    if (!res.ok()) return res;
    std::shared_ptr<mirel::InputStream> stage;
    res = pipeline.GetInputStream(stage_, &stage);
    if (!res.ok()) return res;
    std::shared_ptr<const mirel::Object> object;
    res = stage->Read(&object);
    if (!res.ok()) return res;
    const auto* message = dynamic_cast<const mirel::MessageObject<Utterance>*>(object.get());
    if (message == nullptr) return Res(-1, "not an utterance");
    *out = message->message();
    return Res(0);
  }

 private:
  mirel::PipelineDef def_;
  mirel::ResourceManager* global_ = nullptr;
  std::string stage_;
};

// Nouns that join the noun before them into one compound phrase (記者 会見,
// 予算 案): common, verbal, adjectival and proper nouns.
bool IsCompoundNoun(const std::string& ipadic_pos) {
  switch (unidic::ClassOfIpadicPos(ipadic_pos)) {
    case unidic::WordClass::kCommonNoun:
    case unidic::WordClass::kVerbalNoun:
    case unidic::WordClass::kAdjectivalNoun:
    case unidic::WordClass::kPlaceName:
    case unidic::WordClass::kProperNoun:
      return !StartsWith(ipadic_pos, "名詞,非自立");
    default:
      return false;
  }
}

// A compound longer than this many moras is read as two phrases
// (選挙管理 委員会).
constexpr size_t kMaxCompoundMoras = 8;

// Verbs that join the phrase before them: a dependent verb after the
// particle て (降って いる, 待って ください) and する after a verbal noun
// (勉強 する).
bool JoinsPreviousWord(const std::string& pos, const std::string& previous_surface,
                       const std::string& previous_pos) {
  if (StartsWith(pos, "動詞,非自立")) {
    return (previous_surface == "て" || previous_surface == "で") &&
           StartsWith(previous_pos, "助詞");
  }
  return StartsWith(pos, "動詞,自立") && pos.find("サ変・スル") != std::string::npos &&
         StartsWith(previous_pos, "名詞,サ変接続");
}

// The lexicon gives the past た after a verb F2@1, which puts a nucleus on
// た after an unaccented verb (いった\); plain Tokyo speech keeps the
// verb's accent (行った いった, 笑った わらった).
std::string ConType(const std::string& surface, const std::string& ipadic_pos,
                    const std::string& con_type) {
  if ((surface == "た" || surface == "だ") && StartsWith(ipadic_pos, "助動詞")) return "動詞%F1";
  // A counter without a compound type of its own puts the nucleus on the
  // number's last mora (さ\んぼん, よ\じ), as most do.
  if (StartsWith(ipadic_pos, "名詞,接尾,助数詞") && con_type.compare(0, 1, "C") != 0) return "C3";
  return con_type;
}

// Whether a phrase ends in 百 or 億 (ひゃく, びゃく, ぴゃく, おく).
bool EndsInHyakuOrOku(const std::vector<std::string>& moras) {
  const size_t n = moras.size();
  if (n < 2 || moras[n - 1] != "く") return false;
  const std::string& m = moras[n - 2];
  return m == "ひゃ" || m == "びゃ" || m == "ぴゃ" || m == "お";
}

// The labelled rows of one text, or false when the front end fails or its
// words are not framed by silences.
// With `first_token`, also false unless the first word's token has that
// surface and a dictionary POS.
bool LabelledRows(const FrontEnd& front_end, const WordList& list, const std::string& text,
                  const std::string* first_token, std::string* rows) {
  Utterance u;
  const Res res = front_end.Run(text, &u);
  if (!res.ok()) return false;
  const LinguisticStructure& s = u.linguistic();
  const int n = s.words_size();
  if (n < 3 || s.words(0).id() != "sil" || s.words(n - 1).id() != "sil") return false;
  if (first_token != nullptr) {
    const Token& t = s.tokens(s.words(1).links().parent());
    if (t.name() != *first_token || TTSUtils::IsOOVPos(t.user_features()) ||
        t.user_features().empty()) {
      return false;
    }
  }
  ALFeaturesForRuzen features;
  std::vector<std::string> columns;
  // Per word: its columns, whether it starts a phrase, its accent label.
  struct Row {
    std::string columns;
    bool start = false;
    int accent = 0;
    int moras = 0;
    int own = 0;  // the word's nucleus in an unaccented phrase, from its start
  };
  std::vector<Row> out(n - 2);
  // The open phrase: its accent so far, its words (index, first mora) and
  // the lexicon POS of its last content word.
  unidic::Phrase phrase;
  std::vector<std::pair<int, int>> members;
  std::string content_pos, previous_surface, previous_pos;
  bool previous_compound_noun = false;
  // A phrase that had a nucleus when a verb joined it keeps it (ふ\って いる
  // ます: ふ\っています).
  bool sealed = false;
  // The word that holds the phrase's nucleus is labelled with its place in
  // the word; the words before it with 0, the words after it with what
  // they would give an unaccented phrase (ます 1), so that a word's label
  // depends on the words near it only.
  auto close = [&]() {
    bool before = true;
    for (const auto& m : members) {
      Row& row = out[m.first];
      const int offset = m.second;
      const bool holds = phrase.nucleus > offset && phrase.nucleus <= offset + row.moras;
      row.accent = holds ? phrase.nucleus - offset : before ? 0 : row.own;
      if (holds) before = false;
    }
    members.clear();
    phrase = unidic::Phrase();
    sealed = false;
  };
  for (int i = 1; i + 1 < n; ++i) {
    Row& row = out[i - 1];
    ALFeaturesSeed seed;
    if (!ALFeaturesInterface::GetFeaturesSeed(u, i, &seed)) return false;
    features.ExtractFeatures(seed, &columns);
    for (const std::string& c : columns) row.columns += c + "\t";
    if (s.words(i).id() == "sil") {
      close();
      previous_compound_noun = false;
      previous_surface.clear();
      previous_pos.clear();
      continue;
    }
    const Token& token = s.tokens(s.words(i).links().parent());
    const std::string& pos = token.user_features();
    const bool first = token.links().first_child() == i;
    int tokenizer = 0;
    if (seed.accent_type != "*") tokenizer = std::atoi(seed.accent_type.c_str());
    const WordList::Word* found = first ? list.Find(token.name(), seed.pron, pos) : nullptr;
    const std::vector<std::string> moras = unidic::Moras(seed.pron);
    row.moras = static_cast<int>(moras.size());
    const bool joins = first && JoinsPreviousWord(pos, previous_surface, previous_pos);
    const bool continues = !first || ContinuesPhrase(pos);
    // A content word's conjugated form has its own accent (閉め し\め);
    // a function word's modification applies where it takes the nucleus.
    int own = tokenizer;
    if (found != nullptr) {
      own = found->accent;
      if (!continues && own >= 0) own = unidic::ModifiedAccent(own, found->mod_type, row.moras);
    }
    const bool compound = !continues && previous_compound_noun && IsCompoundNoun(pos) &&
                          !members.empty() && phrase.moras.size() + moras.size() <= kMaxCompoundMoras;
    const int offset = static_cast<int>(phrase.moras.size());
    if (members.empty() || (!continues && !compound && !joins)) {
      close();
      row.start = true;
      phrase = unidic::StartPhrase(moras, own);
      // A word the list lacks (a number, a date) joins its function words
      // by the rules for its own POS's first field (8日 です: よーかで\す).
      content_pos = found != nullptr ? found->pos : pos;
      row.own = phrase.nucleus;
      members.emplace_back(i - 1, 0);
    } else {
      // The phrase after the word, from a phrase with the nucleus so far.
      auto join = [&](const unidic::Phrase& before) {
        if (compound) {
          return unidic::JoinCompound(before, moras, own, found != nullptr ? found->con_type : "C1");
        }
        if (!first || joins) {
          // A later word of a token (the parts of a number) or a joining
          // verb keeps the phrase's nucleus, or gives its own.
          return unidic::JoinCompound(before, moras, own, before.nucleus > 0 ? "C5" : "C1");
        }
        const std::string con_type =
            found != nullptr ? ConType(token.name(), pos, found->con_type) : "*";
        if (con_type.compare(0, 2, "C3") == 0 && StartsWith(pos, "名詞,接尾,助数詞") &&
            EndsInHyakuOrOku(before.moras)) {
          // The nucleus a counter puts on a number's last mora stays on
          // 百 and 億 as they have it alone: ひゃ\くえん, ご\おくえん.
          unidic::Phrase at = before;
          at.nucleus = offset - 1;
          return unidic::JoinCompound(at, moras, own, "C5");
        }
        return unidic::JoinFunctionWord(before, content_pos, moras, found != nullptr ? own : -1,
                                        con_type, found != nullptr ? found->mod_type : "");
      };
      unidic::Phrase unaccented = phrase;
      unaccented.nucleus = 0;
      const int alone = join(unaccented).nucleus;
      row.own = alone > offset ? alone - offset : 0;
      const int kept_nucleus = phrase.nucleus;
      if (joins && kept_nucleus > 0) sealed = true;
      phrase = join(phrase);
      if (sealed) phrase.nucleus = kept_nucleus;
      if ((compound || joins) && found != nullptr) content_pos = found->pos;
      members.emplace_back(i - 1, offset);
    }
    previous_compound_noun = first && IsCompoundNoun(pos) && !ContinuesPhrase(pos);
    if (first) previous_surface = token.name(), previous_pos = pos;
  }
  close();
  for (int i = 1; i + 1 < n; ++i) {
    const Row& row = out[i - 1];
    const std::string label = s.words(i).id() == "sil"
                                  ? "I-0"
                                  : (row.start ? "B-" : "I-") + std::to_string(row.accent);
    *rows += row.columns + label + "\n";
  }
  *rows += "\n";
  return true;
}

bool IsContentPos(const std::string& pos) {
  return StartsWith(pos, "名詞") || StartsWith(pos, "動詞") || StartsWith(pos, "形容詞");
}

// Phrases that show how accents combine, up to `budget` of them: a verb's
// conjugated form with the auxiliaries after it (書きます, 書きません,
// 書きましょう, 書きながら, 書かれました, 書いています), an adjective with です and
// a form after its く (高いです, 高くて), する after a verbal noun
// (勉強します), a noun and a particle before a
// verb (本をください) and two common nouns as one compound before a
// particle (記者会見が). The words are every k-th
// accented entry of the word list of their kind (k fixed by the budget);
// the second noun of a compound is one of the most frequent nouns in turn.
// Returns the number of phrases written to `rows`.
size_t Combinations(const FrontEnd& front_end, const WordList& list, long budget,
                    std::string* rows) {
  if (budget <= 0) return 0;
  struct Kind {
    const char* pos;     // the lexicon POS begins with it
    const char* type;    // the conjugation type begins with it ("" any)
    const char* form;    // the conjugated form
    std::vector<const char*> endings;
    long share;          // of the budget, in twentieths
    std::vector<std::pair<int, std::string>> surfaces;  // cost, surface
  };
  std::vector<Kind> kinds = {
      {"動詞,一般", "", "連用形-一般", {"ます", "ません", "ました", "ましょう", "ませんでした", "ながら歩きます"}, 5, {}},
      {"動詞,一般", "", "連用形-促音便", {"て", "ています", "てください", "た"}, 2, {}},
      {"動詞,一般", "", "連用形-撥音便", {"で", "でいます", "でください", "だ"}, 1, {}},
      {"動詞,一般", "", "連用形-イ音便", {"て", "ています", "てください", "た"}, 1, {}},
      {"動詞,一般", "下一段", "連用形-一般", {"て", "ています", "てください", "た", "ても"}, 1, {}},
      {"動詞,一般", "五段", "未然形-一般", {"れます", "れました", "ない", "せます"}, 2, {}},
      {"形容詞,一般", "", "終止形-一般", {"です", "でしょう"}, 1, {}},
      {"形容詞,一般", "", "連用形-一般", {"て", "なりました", "ないです"}, 1, {}},
      // する after a verbal noun, in its phrase.
      {"名詞,普通名詞,サ変可能", "", "*", {"します", "しました", "しています", "されました", "してください"}, 2, {}},
      // A verb that opens a phrase of its own after a noun and a particle.
      {"名詞,普通名詞,一般", "", "*", {"をください", "がありました", "に来ました"}, 1, {}},
  };
  std::vector<std::pair<int, std::string>> nouns;
  for (const std::string& key : list.keys) {
    const std::string surface = key.substr(0, key.find('\t'));
    // Words that begin with a kanji (U+4000 to U+9FFF in UTF-8).
    const unsigned char lead = surface.empty() ? 0 : static_cast<unsigned char>(surface[0]);
    if (lead < 0xe4 || lead > 0xe9) continue;
    for (const WordList::Word& w : list.words.at(key)) {
      if (w.accent < 0) continue;
      const size_t slash = w.form.find('/');
      const std::string type = w.form.substr(0, slash);
      const std::string form = slash == std::string::npos ? "" : w.form.substr(slash + 1);
      for (Kind& k : kinds) {
        if (StartsWith(w.pos, k.pos) && StartsWith(type, k.type) && form == k.form) {
          k.surfaces.emplace_back(w.cost, surface);
        }
      }
      if ((StartsWith(w.pos, "名詞,普通名詞,一般") || StartsWith(w.pos, "名詞,普通名詞,サ変可能")) &&
          unidic::Moras(key.substr(key.find('\t') + 1)).size() >= 2) {
        nouns.emplace_back(w.cost, surface);
      }
    }
  }
  // The most frequent first (the lowest word cost), each surface once.
  auto by_frequency = [](std::vector<std::pair<int, std::string>>* words) {
    std::sort(words->begin(), words->end());
    std::vector<std::string> out;
    std::unordered_map<std::string, bool> seen;
    for (const auto& w : *words) {
      if (!seen[w.second]) out.push_back(w.second), seen[w.second] = true;
    }
    return out;
  };
  size_t written = 0;
  auto fill = [&](const std::vector<std::string>& candidates, long wanted,
                  const std::function<std::string(size_t, const std::string&)>& text) {
    long made = 0;
    for (size_t i = 0; i < candidates.size() && made < wanted; ++i) {
      if (LabelledRows(front_end, list, text(made, candidates[i]), &candidates[i], rows)) ++made;
    }
    written += made;
  };
  for (Kind& k : kinds) {
    fill(by_frequency(&k.surfaces), budget * k.share / 20, [&k](size_t n, const std::string& surface) {
      return surface + k.endings[n % k.endings.size()];
    });
  }
  // Compounds: the first noun among the most frequent 4 times the wanted
  // count, the second among the most frequent 2000 in a fixed scatter.
  static const char* const kParticles[] = {"が", "を", "に", "で", "は", "の"};
  const std::vector<std::string> frequent = by_frequency(&nouns);
  const long wanted = budget * 5 / 20;
  const size_t second = std::min<size_t>(frequent.size(), 2000);
  if (second > 0) {
    std::vector<std::string> first(frequent.begin(),
                                   frequent.begin() + std::min<size_t>(frequent.size(), 4 * wanted));
    fill(first, wanted, [&frequent, second](size_t n, const std::string& surface) {
      return surface + frequent[(n * 7919 + 13) % second] + kParticles[n % 6];
    });
  }
  return written;
}

int Rows(const std::map<std::string, std::string>& flags) {
  for (const char* name : {"words", "pipeline", "stage", "sentences", "train", "heldout"}) {
    if (flags.count(name) == 0) return Fail(std::string("--") + name + " is required");
  }
  long max_phrases = 5000, max_combinations = 0;
  if (flags.count("max_phrases")) {
    char* end = nullptr;
    max_phrases = std::strtol(flags.at("max_phrases").c_str(), &end, 10);
    if (*end != '\0' || max_phrases < 0) return Fail("--max_phrases must be a count");
  }
  long copies = 1;
  if (flags.count("copies")) {
    char* end = nullptr;
    copies = std::strtol(flags.at("copies").c_str(), &end, 10);
    if (*end != '\0' || copies < 1) return Fail("--copies must be a count of at least 1");
  }
  if (flags.count("combinations")) {
    char* end = nullptr;
    max_combinations = std::strtol(flags.at("combinations").c_str(), &end, 10);
    if (*end != '\0' || max_combinations < 0) return Fail("--combinations must be a count");
  }
  if (std::string why;
      !file::DistinctOutputs({{"--train", flags.at("train")}, {"--heldout", flags.at("heldout")}},
                             &why)) {
    return Fail(why);
  }
  // The front end's own log lines are only counted.
  size_t log_lines = 0;
  android_host::SetLogSink([&log_lines](const android_host::LogLine&) { ++log_lines; });
  WordList list;
  if (!ReadWordList(flags.at("words"), &list)) return Fail("cannot read " + flags.at("words"));
  FrontEnd front_end;
  if (!front_end.Load(flags.at("pipeline"), flags.at("stage"))) {
    return Fail("cannot load " + flags.at("pipeline"));
  }
  std::string text;
  for (const std::string& path : SplitAt(flags.at("sentences"), ',')) {
    std::string part;
    if (!ReadInput(path, &part)) return 1;
    text += part + "\n";
  }
  std::string train, heldout;
  size_t sentences = 0, held = 0, failed = 0;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    ++sentences;
    const bool is_held = sentences % 10 == 0;
    std::string sequence;
    if (!LabelledRows(front_end, list, line, nullptr, &sequence)) {
      ++failed;
      continue;
    }
    if (is_held) {
      heldout += sequence;
    } else {
      for (long k = 0; k < copies; ++k) train += sequence;
    }
    held += is_held;
  }
  // Phrases: accented content words with a particle or auxiliary.
  static const char* const kParticles[] = {"は", "が", "を", "に", "で", "と", "も", "の",
                                           "から", "まで", "です", "だ"};
  std::vector<const std::string*> content;
  for (const std::string& key : list.keys) {
    bool accented_content = false;
    for (const WordList::Word& w : list.words.at(key)) {
      accented_content = accented_content || (w.accent >= 0 && IsContentPos(w.pos));
    }
    if (accented_content && key[0] != '\t' &&
        !TTSUtils::IsLatinAlphaNumber(key.substr(0, key.find('\t')))) {
      content.push_back(&key);
    }
  }
  size_t phrases = 0, tried = 0;
  if (max_phrases > 0 && !content.empty()) {
    // Candidates are tried at four times the wanted density: rare words the
    // dictionary lacks fail.
    const size_t step = std::max<size_t>(1, content.size() / (4 * static_cast<size_t>(max_phrases)));
    for (size_t i = 0; i < content.size() && phrases < static_cast<size_t>(max_phrases);
         i += step) {
      const std::string surface = content[i]->substr(0, content[i]->find('\t'));
      const char* particle = kParticles[phrases % (sizeof(kParticles) / sizeof(kParticles[0]))];
      if (LabelledRows(front_end, list, surface + particle, &surface, &train)) ++phrases;
      ++tried;
    }
  }
  const size_t combined = Combinations(front_end, list, max_combinations, &train);
  // Both row files change together or not at all.
  file::ReplacementSet outputs;
  outputs.Add(flags.at("train"), train);
  outputs.Add(flags.at("heldout"), heldout);
  if (!outputs.Commit()) return Fail("cannot write " + outputs.failed() + " (no rows were changed)");
  std::cerr << "japanese_accent_data: " << sentences << " texts (" << held << " held out, "
            << failed << " not usable), " << phrases << " phrases of " << tried << " of " << content.size()
            << " accented content words tried, " << combined << " combination phrases; "
            << log_lines << " log lines of the front end\n";
  return 0;
}

// --- evaluate --------------------------------------------------------------

int Evaluate(const std::map<std::string, std::string>& flags) {
  if (flags.count("model") == 0 || flags.count("heldout") == 0) {
    return Fail("--model and --heldout are required");
  }
  std::string why;
  if (!file::CheckToolInput(flags.at("model"), &why)) return Fail("cannot read " + why);
  SimpleFileResource resource;
  if (!resource.Get(flags.at("model"), FileResource::READ, FileResource::DEFAULT_HINT)) {
    return Fail("cannot open " + flags.at("model"));
  }
  std::unique_ptr<crfpp_tts::Model> model(crfpp_tts::CreateModelFromFileResource(&resource));
  if (model == nullptr) return Fail(crfpp_tts::getLastError());
  std::string text;
  if (!ReadInput(flags.at("heldout"), &text)) return 1;
  std::unique_ptr<crfpp_tts::Tagger> tagger(model->createTagger());
  size_t words = 0, accent_model = 0, accent_base = 0, start_model = 0, start_base = 0;
  std::vector<std::vector<std::string>> sentence;
  auto score = [&]() {
    if (sentence.empty()) return true;
    tagger->clear();
    for (const auto& row : sentence) {
      std::string line;
      for (size_t c = 0; c + 1 < row.size(); ++c) line += (c ? "\t" : "") + row[c];
      if (!tagger->add(line.c_str())) return false;
    }
    if (!tagger->parse() || tagger->size() != sentence.size()) return false;
    for (size_t i = 0; i < sentence.size(); ++i) {
      const auto& row = sentence[i];
      if (row[1] == "*") continue;  // a silence
      std::string boundary, predicted_boundary;
      int accent = 0, predicted = 0;
      if (!TTSUtils::GetAccentBoundaryAndAccent(row.back(), &boundary, &accent) ||
          !TTSUtils::GetAccentBoundaryAndAccent(tagger->tag_label(i), &predicted_boundary,
                                                &predicted)) {
        return false;
      }
      const int base = row[2] == "*" ? 0 : std::atoi(row[2].c_str());
      const bool base_start = row[0] != "*" && !ContinuesPhrase(row[3]);
      ++words;
      accent_model += predicted == accent;
      accent_base += base == accent;
      start_model += (predicted_boundary == "B") == (boundary == "B");
      start_base += base_start == (boundary == "B");
    }
    sentence.clear();
    return true;
  };
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) {
      if (!score()) return Fail("cannot tag a held-out sequence");
      continue;
    }
    sentence.push_back(SplitTabs(line));
  }
  if (!score()) return Fail("cannot tag a held-out sequence");
  auto share = [&](size_t k) { return words ? 100.0 * k / words : 0.0; };
  char figures[512];
  snprintf(figures, sizeof(figures),
           "held-out words: %zu\n"
           "accent type equal to the label: model %.2f %%, baseline %.2f %%\n"
           "phrase start agreeing with the label: model %.2f %%, baseline %.2f %%\n",
           words, share(accent_model), share(accent_base), share(start_model), share(start_base));
  std::cout << figures;
  if (flags.count("provenance")) {
    std::string notes;
    if (flags.count("notes") && !ReadInput(flags.at("notes"), &notes)) return 1;
    if (!file::ReplaceFileContents(flags.at("provenance"), notes + figures)) {
      return Fail("cannot write " + flags.at("provenance"));
    }
  }
  return 0;
}

}  // namespace
}  // namespace tts
}  // namespace speech

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: japanese_accent_data words --lex=lex_3_1.csv OUT.tsv\n"
      "       japanese_accent_data rows --words=WORDS.tsv --pipeline=DEF --stage=NAME\n"
      "           --sentences=FILE[,FILE...] [--max_phrases=N] [--combinations=N] [--copies=N]\n"
      "           --train=OUT --heldout=OUT\n"
      "       japanese_accent_data template OUT\n"
      "       japanese_accent_data evaluate --model=MODEL --heldout=ROWS\n"
      "           [--provenance=OUT [--notes=FILE]]\n";
  if (base::HelpRequested(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc < 2) {
    std::cerr << kUsage;
    return 1;
  }
  const std::string command = argv[1];
  std::map<std::string, std::string> flags;
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos && eq + 1 < arg.size()) {
      flags[arg.substr(2, eq - 2)] = arg.substr(eq + 1);
    } else if (arg.compare(0, 2, "--") == 0) {
      return speech::tts::Fail("option without a value: " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (command == "words") {
    if (flags.count("lex") == 0 || positional.size() != 1) {
      return speech::tts::Fail("usage: japanese_accent_data words --lex=FILE OUT");
    }
    return speech::tts::Words(flags.at("lex"), positional[0]);
  }
  if (command == "template") {
    if (positional.size() != 1) return speech::tts::Fail("usage: japanese_accent_data template OUT");
    const std::string text = speech::tts::japanese::ALFeaturesForRuzen().CreateTemplate();
    if (!file::ReplaceFileContents(positional[0], text)) {
      return speech::tts::Fail("cannot write " + positional[0]);
    }
    return 0;
  }
  if (command == "rows") return speech::tts::Rows(flags);
  if (command == "evaluate") return speech::tts::Evaluate(flags);
  return speech::tts::Fail("unknown command " + command);
}
