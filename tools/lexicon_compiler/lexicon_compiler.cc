// lexicon_compiler: compiles a text lexicon (one LexiconProto in protobuf text
// format) into a compiled lexicon of format 05 or 06, and dumps a compiled
// lexicon back to text for inspection.
//
//   lexicon_compiler --phonology=defs.textproto --format=06 in.textproto out.lex06
//   lexicon_compiler --phonology=defs.textproto --format=05 [--fixed_ids=ids.txt]
//                    [--removed_spellings=spellings.txt] in.textproto out.lex05
//   lexicon_compiler --phonology=defs.textproto --dump in.lex06 [out.textproto]
//   lexicon_compiler --engine_core --params=voice.params [--word_ids=out.wordids]
//                    [--removed_spellings=spellings.txt] in.textproto out.lex05
//   lexicon_compiler --engine_core --dump in.lex05 [out.textproto]
//
// The engine-core mode writes the engine core's own format 05 from a text
// lexicon and a parameter file: "phone_defs.all_with_stress" and
// "phone_defs.vowel" give the phones, "text_norm.all_explicit_wordids" the
// paths of the word ids that keep their text, and an optional "language"
// keeps only the pronunciations of that language. --word_ids receives the
// number of every word as a parameter file ("lex.wordid.<id> <number> ;").
//
// Format 05 keeps only fixed word ids by name: the ids of every word whose
// spelling has several words (homographs), the ids listed one per line in
// --fixed_ids, and "sil". Spellings listed in --removed_spellings still count
// as known spellings. The exit status is 0 on success, 1 on failure (with
// the reason on standard error), 2 on bad usage.
#include <google/protobuf/text_format.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/commandlineflags.h"
#include "base/packed/checksum.h"
#include "file/file.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/phonology/lexicon/combined_lexicon.h"
#include "speech/sonel/engine/phonology/lexicon/marisa_lexicon.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/flexible_lexicon.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/pipeline/resources/string_file_resource.h"

namespace speech {
namespace tts {
namespace {

const char kUsage[] =
    "usage: lexicon_compiler --phonology=FILE --format=05|06 [--fixed_ids=FILE]\n"
    "                        [--removed_spellings=FILE] INPUT.textproto OUTPUT\n"
    "       lexicon_compiler --phonology=FILE --dump INPUT [OUTPUT.textproto]\n"
    "       lexicon_compiler --engine_core --params=FILE [--word_ids=FILE]\n"
    "                        [--removed_spellings=FILE] INPUT.textproto OUTPUT\n"
    "       lexicon_compiler --engine_core --dump INPUT [OUTPUT.textproto]\n";

struct Options {
  std::string phonology;
  std::string format;
  std::string fixed_ids;
  std::string removed_spellings;
  std::string params;
  std::string word_ids;
  bool engine_core = false;
  bool dump = false;
  std::vector<std::string> files;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&arg](const char* name, std::string* out) {
      const std::string prefix = std::string(name) + "=";
      if (arg.compare(0, prefix.size(), prefix) != 0) return false;
      *out = arg.substr(prefix.size());
      return true;
    };
    if (value("--phonology", &options->phonology) || value("--format", &options->format) ||
        value("--fixed_ids", &options->fixed_ids) ||
        value("--removed_spellings", &options->removed_spellings) ||
        value("--params", &options->params) || value("--word_ids", &options->word_ids)) {
      continue;
    }
    if (arg == "--dump") {
      options->dump = true;
    } else if (arg == "--engine_core") {
      options->engine_core = true;
    } else if (arg.compare(0, 2, "--") == 0) {
      std::cerr << "Unknown option " << arg << "\n";
      return false;
    } else {
      options->files.push_back(arg);
    }
  }
  if (options->engine_core) {
    if (options->dump) return options->files.size() == 1 || options->files.size() == 2;
    return !options->params.empty() && options->files.size() == 2;
  }
  if (options->phonology.empty()) return false;
  if (options->dump) return options->files.size() == 1 || options->files.size() == 2;
  return (options->format == "05" || options->format == "06") && options->files.size() == 2;
}

bool ReadFile(const std::string& path, std::string* content) {
  std::string reason;
  if (file::ReadToolInput(path, content, &reason)) return true;
  std::cerr << "Cannot open " << reason << "\n";
  return false;
}

// The inputs the lexicon loaders read by name must be files whose reading
// ends, and the outputs distinct files; false after naming what is not so.
bool CheckFiles(const Options& options) {
  std::string reason;
  const struct {
    const std::string& path;
    const char* failure;
  } inputs[] = {
      {options.files[0], options.dump ? "Failed to open the compiled lexicon"
                                      : "Failed to load the text lexicon"},
      {options.params, "Failed to load the parameters"},
  };
  for (const auto& input : inputs) {
    if (!input.path.empty() && !file::CheckToolInput(input.path, &reason)) {
      std::cerr << input.failure << " (" << reason << ")\n";
      return false;
    }
  }
  if (!options.dump &&
      !file::DistinctOutputs({{"OUTPUT", options.files[1]}, {"--word_ids", options.word_ids}},
                             &reason)) {
    std::cerr << "lexicon_compiler: " << reason << "\n";
    return false;
  }
  return true;
}

bool ReadLines(const std::string& path, std::set<std::string>* lines) {
  if (path.empty()) return true;
  std::string content;
  if (!ReadFile(path, &content)) return false;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) lines->insert(line);
  }
  return true;
}

bool SetupPhonology(const std::string& path, Phonology* phonology) {
  std::string text;
  if (!ReadFile(path, &text)) return false;
  if (!phonology->Setup(text)) {
    std::cerr << "Failed to set up the phonology of " << path << "\n";
    return false;
  }
  return true;
}

// Writes a temporary output file through `write` on a file resource;
// *opened (when not null) tells whether the file could be opened.
std::function<bool(const std::string&)> ThroughResource(
    const std::function<bool(FileResource*)>& write, bool* opened) {
  return [&write, opened](const std::string& temporary) {
    std::unique_ptr<FileResource> output(SimpleFileResource::Open(temporary, FileResource::WRITE));
    if (output == nullptr) return false;
    if (opened != nullptr) *opened = true;
    const bool written = write(output.get());
    return output->flush() && written;
  };
}

// Writes `path` through `write` into a new temporary file beside it,
// renamed over `path` on success; on failure only the temporary file is
// removed, so an existing output (or the file a link there names) stays.
bool WriteReplacing(const std::string& path, const std::function<bool(FileResource*)>& write) {
  bool opened = false;
  const bool ok = file::ReplaceFileThrough(path, ThroughResource(write, &opened));
  if (!opened) {
    std::cerr << "Cannot open " << path << " for writing\n";
  } else if (!ok) {
    std::cerr << "Failed to write " << path << "\n";
  }
  return ok;
}

// Writes a compiled lexicon `path` and the digest beside it (its sidecar,
// base/packed/checksum.h), both replaced together or not at all.
bool WriteCompiled(const std::string& path, const std::function<bool(FileResource*)>& write) {
  std::string bytes;
  StringFileResource output(&bytes, path);
  if (!write(&output)) return false;
  if (!ReplaceFileAndSidecar(path, bytes)) {
    std::cerr << "Failed to write " << path << "\n";
    return false;
  }
  return true;
}

bool Compile(const Options& options, const Phonology& phonology) {
  FlexibleLexicon lexicon;
  lexicon.set_legal_vowels(phonology.legal_vowels());
  {
    std::unique_ptr<FileResource> input(MmapFileResource::Open(options.files[0], FileResource::READ));
    if (input == nullptr || !lexicon.Load(input.get())) {
      std::cerr << "Failed to load the text lexicon " << options.files[0] << "\n";
      return false;
    }
  }
  // Format 05's option files are read before the output is opened, so that
  // a missing one leaves an existing output file as it was.
  std::set<std::string> fixed_ids;
  std::set<std::string> removed;
  if (options.format != "06" && (!ReadLines(options.fixed_ids, &fixed_ids) ||
                                 !ReadLines(options.removed_spellings, &removed))) {
    return false;
  }
  const bool ok = WriteCompiled(options.files[1], [&](FileResource* output) {
    if (options.format == "06") {
      BinaryLexicon compiled(phonology);
      return compiled.Compile(lexicon) && compiled.Save(output);
    }
    for (const std::string& spelling : lexicon.FindHomographs()) {
      for (const LexicalWord* word : *lexicon.GetWordsFromSpelling(spelling)) {
        fixed_ids.insert(word->wordid());
      }
    }
    if (lexicon.ContainsWordId("sil")) fixed_ids.insert("sil");
    CompressedLexicon compiled(phonology);
    std::map<std::string, unsigned int> codes;
    return compiled.Compile(lexicon, fixed_ids, removed, &codes) && compiled.Save(output);
  });
  if (!ok) {
    std::cerr << "Failed to compile " << options.files[0] << "\n";
    return false;
  }
  std::cerr << "Compiled " << lexicon.Size() << " words into " << options.files[1] << "\n";
  return true;
}

// Every word of a compiled lexicon with all the spellings that lead to it.
bool Dump(const Options& options, const Phonology& phonology) {
  std::unique_ptr<Lexicon> lexicon(Lexicon::Create(phonology, options.files[0]));
  if (lexicon == nullptr) {
    std::cerr << "Failed to open the compiled lexicon " << options.files[0] << "\n";
    return false;
  }
  std::vector<std::string> spellings;
  std::set<std::string> ids;
  if (auto* binary = dynamic_cast<BinaryLexicon*>(lexicon.get())) {
    spellings = binary->AllSpellings();
    for (const std::string& id : binary->AllWordIds()) ids.insert(id);
  } else if (auto* compressed = dynamic_cast<CompressedLexicon*>(lexicon.get())) {
    spellings = compressed->AllSpellings();
    for (const std::string& id : compressed->FixedWordIds()) ids.insert(id);
  }
  std::map<std::string, std::vector<std::string>> spellings_of;
  for (const std::string& spelling : spellings) {
    std::vector<LexicalWord> words;
    if (!lexicon->GetWordsFromSpelling(spelling, &words)) {
      std::cerr << "Failed to look up spelling \"" << spelling << "\"\n";
      return false;
    }
    for (const LexicalWord& word : words) {
      ids.insert(word.wordid());
      spellings_of[word.wordid()].push_back(spelling);
    }
  }
  LexiconProto proto;
  proto.set_header("CombinedLexicon");
  std::string legal_vowels;
  for (const std::string& vowel : phonology.legal_vowels()) {
    legal_vowels += (legal_vowels.empty() ? "" : " ") + vowel;
  }
  proto.set_legal_vowels(legal_vowels);
  for (const std::string& id : ids) {
    LexicalWord word;
    if (!lexicon->GetWord(id, &word)) {
      std::cerr << "Failed to look up word \"" << id << "\"\n";
      return false;
    }
    LexiconProto_Entry* entry = proto.add_w();
    entry->set_id(id);
    for (const std::string& pron_id : word.pronunciationids()) {
      auto* p = entry->add_p();
      p->set_id(pron_id);
      p->set_v(word.p(pron_id)->ToString());
    }
    const std::vector<std::string>& texts = spellings_of[id];
    for (size_t i = 0; i < texts.size(); ++i) {
      auto* s = entry->add_s();
      s->set_id(phonology.language() + "." + std::to_string(i));
      s->set_v(texts[i]);
    }
    entry->set_c("");
    if (word.syntax() != LexiconProto_Entry_Syntax_UNSPECIFIED) entry->set_syn(word.syntax());
  }
  std::string text;
  google::protobuf::TextFormat::Printer printer;
  printer.SetUseUtf8StringEscaping(true);
  if (!printer.PrintToString(proto, &text)) return false;
  if (options.files.size() == 1) {
    std::cout << text << std::flush;
    if (!std::cout) std::cerr << "Failed to write the standard output\n";
    return static_cast<bool>(std::cout);
  }
  if (!file::ReplaceFileContents(options.files[1], text)) {
    std::cerr << "Failed to write " << options.files[1] << "\n";
    return false;
  }
  return true;
}

bool CompileEngineCore(const Options& options) {
  sonel::TreeMap params;
  {
    std::unique_ptr<FileResource> input(SimpleFileResource::Open(options.params, FileResource::READ));
    if (input == nullptr || !params.Load(input.get())) {
      std::cerr << "Failed to load the parameters " << options.params << "\n";
      return false;
    }
  }
  sonel::CombinedLexicon lexicon;
  if (!lexicon.Load(options.files[0])) {
    std::cerr << "Failed to load the text lexicon " << options.files[0] << "\n";
    return false;
  }
  const sonel::Val* language = params.GetVal("language");
  if (language != nullptr && language->string_value() != nullptr) {
    lexicon.Filter(*language->string_value(), nullptr);
  }
  std::set<std::string> removed;
  if (!ReadLines(options.removed_spellings, &removed)) return false;
  sonel::MarisaLexicon compiled;
  std::map<std::string, unsigned int> codes;
  if (!compiled.Compile(params, lexicon, removed, &codes, false)) {
    std::cerr << "Failed to compile " << options.files[0] << "\n";
    return false;
  }
  // The lexicon, its digest and its word ids change together or not at all.
  std::string bytes;
  StringFileResource lexicon_bytes(&bytes, options.files[1]);
  if (!compiled.Save(&lexicon_bytes)) {
    std::cerr << "Failed to write " << options.files[1] << "\n";
    return false;
  }
  file::ReplacementSet outputs;
  outputs.Add(options.files[1], bytes);
  outputs.Add(SidecarPath(options.files[1]), SidecarText(bytes));
  const std::function<bool(FileResource*)> save_word_ids = [&compiled, &codes](FileResource* out) {
    return compiled.SaveWordIdMapping(out, codes);
  };
  if (!options.word_ids.empty()) {
    outputs.AddThrough(options.word_ids, ThroughResource(save_word_ids, nullptr));
  }
  if (!outputs.Commit()) {
    std::cerr << "Failed to write " << outputs.failed() << " (no output was changed)\n";
    return false;
  }
  std::cerr << "Compiled " << lexicon.Size() << " words into " << options.files[1] << "\n";
  return true;
}

// Every word of an engine-core compiled lexicon, by the ids its spellings
// lead to (numbers for all but the fixed ids), with those spellings.
bool DumpEngineCore(const Options& options) {
  std::unique_ptr<FileResource> file(MmapFileResource::Open(options.files[0], FileResource::READ));
  std::unique_ptr<sonel::Lexicon> lexicon(
      file == nullptr ? nullptr : sonel::LexiconLoader::Load(file.get()));
  auto* compiled = dynamic_cast<sonel::MarisaLexicon*>(lexicon.get());
  if (compiled == nullptr) {
    std::cerr << "Failed to open the compiled lexicon " << options.files[0] << "\n";
    return false;
  }
  std::map<std::string, std::vector<std::string>> spellings_of;
  spellings_of["sil"];
  for (const std::string& spelling : compiled->InspectSpellings()) {
    for (const std::string& id : compiled->WordIdsFromSpelling(spelling)) {
      spellings_of[id].push_back(spelling);
    }
  }
  for (const std::string& id : compiled->FixedWordIds()) spellings_of[id];
  LexiconProto proto;
  proto.set_header("CombinedLexicon");
  for (const auto& word : spellings_of) {
    LexiconProto_Entry* entry = proto.add_w();
    entry->set_id(word.first);
    const std::vector<std::string> prons = compiled->AllProns(word.first);
    for (size_t i = 0; i < prons.size(); ++i) {
      auto* p = entry->add_p();
      p->set_id(std::to_string(i));
      p->set_v(prons[i]);
    }
    for (size_t i = 0; i < word.second.size(); ++i) {
      auto* s = entry->add_s();
      s->set_id(std::to_string(i));
      s->set_v(word.second[i]);
    }
    entry->set_c("");
  }
  std::string text;
  google::protobuf::TextFormat::Printer printer;
  printer.SetUseUtf8StringEscaping(true);
  if (!printer.PrintToString(proto, &text)) return false;
  if (options.files.size() == 1) {
    std::cout << text << std::flush;
    if (!std::cout) std::cerr << "Failed to write the standard output\n";
    return static_cast<bool>(std::cout);
  }
  return WriteReplacing(options.files[1], [&text](FileResource* out) {
    return out->write(text.data(), 1, static_cast<int64_t>(text.size())) ==
           static_cast<int64_t>(text.size());
  });
}

}  // namespace
}  // namespace tts
}  // namespace speech

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    std::cout << speech::tts::kUsage;
    return 0;
  }
  speech::tts::Options options;
  if (!speech::tts::ParseOptions(argc, argv, &options)) {
    std::cerr << speech::tts::kUsage;
    return 2;
  }
  if (!speech::tts::CheckFiles(options)) return 1;
  if (options.engine_core) {
    const bool ok = options.dump ? speech::tts::DumpEngineCore(options)
                                 : speech::tts::CompileEngineCore(options);
    return ok ? 0 : 1;
  }
  speech::tts::Phonology phonology;
  if (!speech::tts::SetupPhonology(options.phonology, &phonology)) return 1;
  const bool ok = options.dump ? speech::tts::Dump(options, phonology)
                               : speech::tts::Compile(options, phonology);
  return ok ? 0 : 1;
}
