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
// "words" reduces the lexicon (UTF-8 CSV of 33 fields; a field holding a
// comma is quoted) to a word list, one line per distinct surface,
// pronunciation and kind (function words: particles, auxiliaries and
// suffixes; content words: the rest); the first such line of the lexicon
// wins, a line with an accent type before one without: surface, hiragana pronunciation, the
// four POS fields joined with ",", the first accent type of the aType field
// ("*" when it holds none) and the accent combination type (aConType).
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
// The label rule: a word whose token's POS string starts with a particle
// (助詞), an auxiliary (助動詞) or a suffix (名詞,接尾 / 接尾) continues the
// accent phrase: "I-" and its own lexicon accent type (0 when the lexicon
// gives it none); any other word starts one: "B-" and its lexicon accent
// type; the second and later words of a token continue the phrase. A word is
// looked up by its token's surface, its pronunciation and its kind; a word the lexicon
// lacks (or gives no type, for a phrase start) keeps the tokenizer's accent
// type. Silences inside a text are "I-0" (the accent stage ignores their
// labels).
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

// Lexicon fields used: surface, POS 1-4, pron, aType, aConType.
constexpr size_t kLexFields = 33, kLexPron = 13, kLexAType = 28, kLexAConType = 29;

struct Entry {
  std::string pos;
  std::string accent = "*";
  std::string con_type;
};

int Words(const std::string& lex, const std::string& out) {
  std::string text;
  if (!file::ReadFileToString(lex, &text)) return Fail("cannot read " + lex);
  std::vector<std::string> order;
  std::unordered_map<std::string, Entry> entries;
  entries.reserve(1 << 20);
  std::vector<std::string> f;
  size_t line_number = 0;
  for (const std::string& line : SplitLines(text)) {
    ++line_number;
    if (line.empty()) continue;
    TTSUtils::SplitCSV(line, &f);
    if (f.size() != kLexFields) {
      return Fail(lex + ": line " + std::to_string(line_number) + " does not have 33 fields");
    }
    if (f[kLexPron] == "*" || f[kLexPron].empty()) continue;
    const bool function = f[4] == "助詞" || f[4] == "助動詞" || f[4] == "接尾辞";
    const std::string key = f[0] + "\t" + TTSUtils::ToHiragana(f[kLexPron]) +
                            (function ? "\tfunction" : "\tcontent");
    int accent = -1;
    const bool typed = TTSUtils::GetFirstAccenttype(f[kLexAType], &accent) && accent >= 0;
    auto it = entries.find(key);
    if (it != entries.end() && (it->second.accent != "*" || !typed)) continue;
    if (it == entries.end()) {
      order.push_back(key);
      it = entries.emplace(key, Entry()).first;
    }
    it->second.pos = f[4] + "," + f[5] + "," + f[6] + "," + f[7];
    it->second.accent = typed ? std::to_string(accent) : "*";
    it->second.con_type = f[kLexAConType];
  }
  std::string data;
  size_t typed = 0;
  for (const std::string& key : order) {
    const Entry& e = entries[key];
    typed += e.accent != "*";
    data += key.substr(0, key.rfind('\t')) + "\t" + e.pos + "\t" + e.accent + "\t" + e.con_type + "\n";
  }
  if (!file::ReplaceFileContents(out, data)) return Fail("cannot write " + out);
  std::cerr << "japanese_accent_data: " << line_number << " lexicon lines, " << order.size()
            << " words, " << typed << " with an accent type\n";
  return 0;
}

// --- rows ------------------------------------------------------------------

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// A particle, auxiliary or suffix of the lexicon.
bool IsFunctionWord(const std::string& unidic_pos) {
  return StartsWith(unidic_pos, "助詞,") || StartsWith(unidic_pos, "助動詞,") ||
         StartsWith(unidic_pos, "接尾辞,");
}

// The word list: "surface\tpron\t<f|c>" (function or content word) ->
// accent type (-1 for none) and POS.
struct WordList {
  struct Word {
    int accent;
    std::string pos;
  };
  std::unordered_map<std::string, Word> words;
  std::vector<std::string> keys;  // in file order
};

bool ReadWordList(const std::string& path, WordList* list) {
  std::string text;
  if (!file::ReadFileToString(path, &text)) return false;
  for (const std::string& line : SplitLines(text)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() != 5) return false;
    int accent = -1;
    if (f[3] != "*") accent = std::atoi(f[3].c_str());
    const std::string key = f[0] + "\t" + f[1] + (IsFunctionWord(f[2]) ? "\tf" : "\tc");
    if (list->words.emplace(key, WordList::Word{accent, f[2]}).second) list->keys.push_back(key);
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
  for (int i = 1; i + 1 < n; ++i) {
    ALFeaturesSeed seed;
    if (!ALFeaturesInterface::GetFeaturesSeed(u, i, &seed)) return false;
    features.ExtractFeatures(seed, &columns);
    std::string label = "I-0";
    if (s.words(i).id() != "sil") {
      const Token& token = s.tokens(s.words(i).links().parent());
      const bool first = token.links().first_child() == i;
      int tokenizer = 0;
      if (seed.accent_type != "*") tokenizer = std::atoi(seed.accent_type.c_str());
      const bool continues = ContinuesPhrase(token.user_features());
      const auto found =
          first ? list.words.find(token.name() + "\t" + seed.pron + (continues ? "\tf" : "\tc"))
                : list.words.end();
      const bool known = found != list.words.end();
      if (!first || continues) {
        label = "I-" + std::to_string(!known ? tokenizer : std::max(found->second.accent, 0));
      } else {
        label = "B-" + std::to_string(known && found->second.accent >= 0 ? found->second.accent
                                                                          : tokenizer);
      }
    }
    for (const std::string& c : columns) *rows += c + "\t";
    *rows += label + "\n";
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
    const WordList::Word& w = list.words.at(key);
    if (w.accent >= 0 && IsContentPos(w.pos) && key[0] != '\t' &&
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
