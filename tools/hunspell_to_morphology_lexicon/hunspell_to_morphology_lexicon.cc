// hunspell_to_morphology_lexicon --aff=F --dic=F --tags=T [--max_stems=N] OUT.tsv
//
// Expands every stem of an affix dictionary by its suffix classes and writes
// one "form<TAB>lemma<TAB>analysis" row per analysis of each form (the lemma
// is the dictionary word; the analysis is its attributes as an analysis
// string without a base form, e.g. "POS=NOUN~~case=genitive~~number=plural").
// The tags come from the tag table (affix_dictionary.h). With --max_stems,
// that many stems are taken, evenly spaced over the dictionary. Prints the
// number of forms and the share fully tagged. The output is replaced only
// when everything succeeded.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/commandlineflags.h"
#include "file/file.h"
#include "nlp/morphology/morphology_utilities.h"
#include "tools/hunspell_to_morphology_lexicon/affix_dictionary.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "hunspell_to_morphology_lexicon: %s\n", message.c_str());
  return 1;
}

bool Flag(const std::string& arg, const char* name, std::string* value) {
  const std::string prefix = std::string("--") + name + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  *value = arg.substr(prefix.size());
  return true;
}

const char kUsage[] =
    "usage: hunspell_to_morphology_lexicon --aff=F --dic=F --tags=T [--max_stems=N] OUT.tsv\n";

}  // namespace

int main(int argc, char** argv) {
  if (base::HelpRequested(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string aff_path, dic_path, tags_path, out_path, max_stems_text;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (Flag(arg, "aff", &aff_path) || Flag(arg, "dic", &dic_path) ||
        Flag(arg, "tags", &tags_path) || Flag(arg, "max_stems", &max_stems_text)) {
      continue;
    }
    if (arg.compare(0, 2, "--") == 0 || !out_path.empty()) return Fail("unknown argument " + arg);
    out_path = arg;
  }
  if (aff_path.empty() || dic_path.empty() || tags_path.empty() || out_path.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  std::string aff, dic_raw, tags_text, error;
  if (!file::ReadToolInput(aff_path, &aff, &error) ||
      !file::ReadToolInput(dic_path, &dic_raw, &error) ||
      !file::ReadToolInput(tags_path, &tags_text, &error)) {
    return Fail("cannot read " + error);
  }
  morphology_tools::AffixDictionary affixes;
  if (!affixes.ParseAffixes(aff, &error)) return Fail(aff_path + ": " + error);
  morphology_tools::TagTable tags;
  if (!tags.Parse(tags_text, &error)) return Fail(tags_path + ": " + error);
  std::string dic;
  if (!affixes.ToUtf8(dic_raw, &dic)) return Fail(dic_path + ": cannot convert to UTF-8");

  std::vector<std::string> lines;
  {
    std::istringstream in(dic);
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
  }
  const size_t max_stems = max_stems_text.empty() ? lines.size()
                                                  : std::strtoul(max_stems_text.c_str(), nullptr, 10);
  const size_t take = std::min(max_stems, lines.size());

  std::set<std::tuple<std::string, std::string, std::string>> rows;
  size_t forms = 0, full_forms = 0;
  for (size_t k = 0; k < take; ++k) {
    const std::string& line = lines[take == lines.size() ? k : k * lines.size() / take];
    const size_t slash = line.find('/');
    const std::string stem = line.substr(0, slash);
    std::string flags = slash == std::string::npos ? "" : line.substr(slash + 1);
    const size_t blank = flags.find_first_of(" \t");
    if (blank != std::string::npos) flags = flags.substr(0, blank);
    if (stem.empty()) continue;
    const char stem_class = tags.StemClass(flags);
    // (form, class, is the stem)
    std::vector<std::tuple<std::string, char, bool>> made = {{stem, stem_class, true}};
    for (char flag : flags) {
      for (const std::string& form : affixes.Expand(stem, flag)) made.emplace_back(form, flag, false);
    }
    for (const auto& m : made) {
      const char flag = std::get<1>(m);
      bool full = false;
      std::vector<morphology_tools::Analysis> analyses;
      if (flag != 0) {
        analyses = tags.Tags(flag, std::get<0>(m), std::get<2>(m), &full);
      } else if (std::get<2>(m) && !tags.other_pos().empty()) {
        analyses.push_back({{"POS", tags.other_pos()}});
      }
      if (analyses.empty()) continue;  // a class the table does not name
      ++forms;
      if (full) ++full_forms;
      for (const auto& a : analyses) {
        rows.emplace(std::get<0>(m), stem, nlp::morphology::MorphologyUtilities::AttributesToString(a));
      }
    }
  }
  std::string out;
  for (const auto& row : rows) {
    out += std::get<0>(row) + "\t" + std::get<1>(row) + "\t" + std::get<2>(row) + "\n";
  }
  if (!file::ReplaceFileContents(out_path, out)) return Fail("cannot write " + out_path);
  std::printf("%zu stems, %zu forms, %zu rows; %.1f%% of the forms fully tagged\n", take, forms,
              rows.size(), forms == 0 ? 0.0 : 100.0 * full_forms / forms);
  return 0;
}
