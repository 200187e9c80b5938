// japanese_accent_data: the training data of the Japanese accent model, made
// from unidic-mecab's text lexicon and the engine's own Japanese front end.
//
//   japanese_accent_data words --lex=lex_3_1.csv OUT.tsv
//   japanese_accent_data rows --words=WORDS.tsv --pipeline=DEF --stage=NAME
//       --sentences=FILE [--max_phrases=N] --train=OUT --heldout=OUT
//   japanese_accent_data template OUT
//   japanese_accent_data evaluate --model=MODEL --heldout=ROWS
//       [--provenance=OUT [--notes=FILE]]
//
// "template" writes the feature templates of ALFeaturesForRuzen, the only
// ones the accent stage accepts in a model.
//
// "words" reduces the lexicon (UTF-8 CSV of 33 fields, read by
// tools/unidic_lexicon) to a word list, one line per distinct surface,
// pronunciation and word class (unidic::WordClass): of the lines of one
// key, one with an accent type before one without, then the most frequent
// (the lowest word cost): surface, hiragana pronunciation, the four POS
// fields joined with ",", the first accent type of the aType field ("*"
// when it holds none), the accent combination field (aConType) and the
// word cost.
//
// "rows" tokenizes text (FILE may be several files joined with ",") with the definition DEF (its resources are read
// relative to the definition's directory) up to the stage NAME, whose words
// must be framed by "sil", and writes one CRF sequence per text: a row of
// the 18 columns of ALFeaturesForRuzen per word (the seed the accent stage
// builds, so training and run time share one feature code) and its label.
// The texts are the lines of FILE (blank lines and lines starting with "#"
// skipped); every tenth of them (the 10th, 20th, ...) goes to the held-out
// file, never to the training file. Then up to N short phrases (default
// 5000) go to the training file: an accented content word of the word list
// (every k-th noun, verb or adjective with a kanji or kana surface, k fixed
// by N) followed by one particle or auxiliary of a fixed list in turn.
//
// The label rule: the words are grouped into accent phrases and each
// phrase's nucleus is found by unidic-mecab's accent combination rules
// (tools/unidic_lexicon). A word takes the word list's line of its word
// class (the token's POS; unidic::Choose). A particle, auxiliary or suffix
// (POS 助詞, 助動詞, 名詞,接尾, 接尾), a later word of a token, a dependent
// verb after the particle て and する after a verbal noun continue the
// phrase; so does a noun after a noun (a compound, 記者 会見) while the
// phrase stays within 8 moras; any other word starts one. Function words
// join by their aConType rule (F1 to F6, after the POS of the phrase's last
// content word; the past た as F1), counters and noun suffixes by their
// compound type (C3 for a counter without one), compound parts by theirs
// (C1 to C5), the rest keep the phrase's nucleus. The word that holds the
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
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <android/host_log_sink.h>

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

// --- words -----------------------------------------------------------------

int Words(const std::string& lex, const std::string& out) {
  std::string text;
  if (!file::ReadFileToString(lex, &text)) return Fail("cannot read " + lex);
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
    const std::string key =
        line.surface + "\t" + TTSUtils::ToHiragana(line.pron) + "\t" +
        std::to_string(static_cast<int>(unidic::ClassOfUnidicPos(line.pos)));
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
            std::to_string(e.line.cost) + "\n";
  }
  if (!file::ReplaceFileContents(out, data)) return Fail("cannot write " + out);
  std::cerr << "japanese_accent_data: " << lines << " lexicon lines, " << order.size()
            << " words, " << typed << " with an accent type\n";
  return 0;
}

// --- rows ------------------------------------------------------------------

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// The word list: "surface\tpron" -> its lines (one per word class), and
// the keys in file order.
struct WordList {
  struct Word {
    unidic::WordClass word_class;
    int accent;  // -1 for none
    int cost;
    std::string pos, con_type;
  };
  std::unordered_map<std::string, std::vector<Word>> words;
  std::vector<std::string> keys;

  // The line a token of the IPADIC POS `pos` takes, or null.
  const Word* Find(const std::string& surface, const std::string& pron,
                   const std::string& pos) const {
    const auto it = words.find(surface + "\t" + pron);
    if (it == words.end()) return nullptr;
    std::vector<unidic::Candidate> candidates;
    for (const Word& w : it->second) candidates.push_back({w.word_class, w.cost, w.accent});
    return &it->second[unidic::Choose(unidic::ClassOfIpadicPos(pos), candidates)];
  }
};

bool ReadWordList(const std::string& path, WordList* list) {
  std::string text;
  if (!file::ReadFileToString(path, &text)) return false;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 6) return false;
    const std::string key = f[0] + "\t" + f[1];
    auto& lines = list->words[key];
    if (lines.empty()) list->keys.push_back(key);
    lines.push_back({unidic::ClassOfUnidicPos(f[2]), f[3] == "*" ? -1 : std::atoi(f[3].c_str()),
                     std::atoi(f[5].c_str()), f[2], f[4]});
  }
  return true;
}

// Particles, auxiliaries and suffixes continue an accent phrase.
bool ContinuesPhrase(const std::string& pos) {
  return StartsWith(pos, "助詞") || StartsWith(pos, "助動詞") || StartsWith(pos, "名詞,接尾") ||
         StartsWith(pos, "接尾");
}

// The front end up to one stage, its resources loaded once.
class FrontEnd {
 public:
  ~FrontEnd() { delete global_; }

  bool Load(const std::string& definition, const std::string& stage) {
    std::string text;
    if (!file::ReadFileToString(definition, &text) ||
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
    const int own = found != nullptr ? found->accent : tokenizer;
    const std::vector<std::string> moras = unidic::Moras(seed.pron);
    row.moras = static_cast<int>(moras.size());
    const bool joins = first && JoinsPreviousWord(pos, previous_surface, previous_pos);
    const bool continues = !first || ContinuesPhrase(pos);
    const bool compound = !continues && previous_compound_noun && IsCompoundNoun(pos) &&
                          !members.empty() && phrase.moras.size() + moras.size() <= kMaxCompoundMoras;
    const int offset = static_cast<int>(phrase.moras.size());
    if (members.empty() || (!continues && !compound && !joins)) {
      close();
      row.start = true;
      phrase = unidic::StartPhrase(moras, own);
      content_pos = found != nullptr ? found->pos : "";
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
        return unidic::JoinFunctionWord(
            before, content_pos, moras, found != nullptr ? own : -1,
            found != nullptr ? ConType(token.name(), pos, found->con_type) : "*");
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

int Rows(const std::map<std::string, std::string>& flags) {
  for (const char* name : {"words", "pipeline", "stage", "sentences", "train", "heldout"}) {
    if (flags.count(name) == 0) return Fail(std::string("--") + name + " is required");
  }
  long max_phrases = 5000;
  if (flags.count("max_phrases")) {
    char* end = nullptr;
    max_phrases = std::strtol(flags.at("max_phrases").c_str(), &end, 10);
    if (*end != '\0' || max_phrases < 0) return Fail("--max_phrases must be a count");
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
    if (!file::ReadFileToString(path, &part)) return Fail("cannot read " + path);
    text += part + "\n";
  }
  std::string train, heldout;
  size_t sentences = 0, held = 0, failed = 0;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty() || line[0] == '#') continue;
    ++sentences;
    const bool is_held = sentences % 10 == 0;
    if (!LabelledRows(front_end, list, line, nullptr, is_held ? &heldout : &train)) {
      ++failed;
      continue;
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
  if (!file::ReplaceFileContents(flags.at("train"), train) ||
      !file::ReplaceFileContents(flags.at("heldout"), heldout)) {
    return Fail("cannot write the rows");
  }
  std::cerr << "japanese_accent_data: " << sentences << " texts (" << held << " held out, "
            << failed << " not usable), " << phrases << " phrases of " << tried << " of " << content.size()
            << " accented content words tried; " << log_lines << " log lines of the front end\n";
  return 0;
}

// --- evaluate --------------------------------------------------------------

int Evaluate(const std::map<std::string, std::string>& flags) {
  if (flags.count("model") == 0 || flags.count("heldout") == 0) {
    return Fail("--model and --heldout are required");
  }
  SimpleFileResource resource;
  if (!resource.Get(flags.at("model"), FileResource::READ, FileResource::DEFAULT_HINT)) {
    return Fail("cannot open " + flags.at("model"));
  }
  std::unique_ptr<crfpp_tts::Model> model(crfpp_tts::CreateModelFromFileResource(&resource));
  if (model == nullptr) return Fail(crfpp_tts::getLastError());
  std::string text;
  if (!file::ReadFileToString(flags.at("heldout"), &text)) return Fail("cannot read rows");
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
    if (flags.count("notes") && !file::ReadFileToString(flags.at("notes"), &notes)) {
      return Fail("cannot read " + flags.at("notes"));
    }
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
  if (argc < 2) {
    return speech::tts::Fail("usage: japanese_accent_data words|rows|evaluate [--flag=value...] [OUT]");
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
