// Fuzzes the compiled lexicons (formats 05 and 06) with the English
// phonology: load, the inspection lists, and lookups by spelling and by
// word id of everything listed. The input's checksum trailer is recomputed
// first (an input without one is sealed as it is), so that the fuzzer
// reaches the sections behind it: the checksum only guards against
// accidental damage, and a file with a matching checksum must be safe too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fuzzing/fuzz_support.h"
#include "file/file.h"
#include "speech/tts/engine/phonology/base/phonology.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

namespace {

speech::tts::Phonology* phonology = nullptr;

constexpr char kTag[] = "LEXSUM01";
constexpr size_t kTrailer = 16;

// The sections of `bytes` (its trailer dropped, if it has one) with a
// matching trailer.
std::string Sealed(const uint8_t* data, size_t size) {
  std::string sections(reinterpret_cast<const char*>(data), size);
  if (size >= kTrailer && sections.compare(size - kTrailer, 8, kTag) == 0) {
    sections.resize(size - kTrailer);
  }
  speech::tts::internal::Checksum checksum;
  checksum.Update(sections.data(), sections.size());
  const uint64_t value = checksum.Value();
  sections += kTag;
  for (int i = 0; i < 8; ++i) sections.push_back(static_cast<char>(value >> (8 * i)));
  return sections;
}

void LookUp(const speech::tts::Lexicon& lexicon, const std::vector<std::string>& spellings,
            const std::vector<std::string>& ids) {
  std::vector<speech::tts::LexicalWord> words;
  speech::tts::LexicalWord word;
  for (const std::string& spelling : spellings) {
    lexicon.GetWordsFromSpelling(spelling, &words);
    lexicon.ContainsSpelling(spelling);
  }
  for (const std::string& id : ids) {
    lexicon.GetWord(id, &word);
    lexicon.ContainsWordId(id);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::SilenceLogs();
  std::string text;
  phonology = new speech::tts::Phonology;
  if (!file::ReadFileToString(fuzzing::DataPath("phonology.textproto"), &text) ||
      !phonology->Setup(text)) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sealed = Sealed(data, size);
  fuzzing::InputFile input(reinterpret_cast<const uint8_t*>(sealed.data()), sealed.size());
  std::unique_ptr<speech::tts::FileResource> file(
      speech::tts::MmapFileResource::Open(input.path(), speech::tts::FileResource::READ));
  if (file == nullptr) return 0;
  std::unique_ptr<speech::tts::Lexicon> lexicon(speech::tts::Lexicon::Create(*phonology, file.get()));
  if (lexicon == nullptr) return 0;
  // A few made-up ids and spellings besides the listed ones: numeric ids are
  // codes in format 05.
  std::vector<std::string> spellings = {"", "a", "the", "0"};
  std::vector<std::string> ids = {"", "sil", "0", "1", "4294967295", "99999999999"};
  if (auto* compressed = dynamic_cast<speech::tts::CompressedLexicon*>(lexicon.get())) {
    for (const std::string& s : compressed->AllSpellings()) {
      spellings.push_back(s);
      for (const std::string& id : compressed->WordIdsFromSpelling(s)) ids.push_back(id);
    }
    for (const std::string& id : compressed->FixedWordIds()) ids.push_back(id);
  } else if (auto* binary = dynamic_cast<speech::tts::BinaryLexicon*>(lexicon.get())) {
    for (const std::string& s : binary->AllSpellings()) spellings.push_back(s);
    for (const std::string& id : binary->AllWordIds()) ids.push_back(id);
  }
  LookUp(*lexicon, spellings, ids);
  return 0;
}
