/*
 * Reads the header of a lexicon file, decides from its first tokens which format it holds, and
 * builds the matching compiled lexicon. ReadType recognises text lexicons too, but both Create
 * calls refuse them with an error. Creating from a path opens the file once to probe the type and
 * again to load it, with the sidecar check before the load, and the lexicon then owns the file.
 * Creating from an open file leaves that file with the caller.
 */
#include "speech/tts/engine/phonology/lexicon/lexicon.h"

#include <memory>

#include "speech/portable/compat/logging.h"
#include "speech/tts/engine/phonology/lexicon/binary_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/compressed_lexicon.h"
#include "speech/tts/engine/phonology/lexicon/lexicon_checksum.h"
#include "speech/tts/engine/pipeline/resources/mmap_file_resource.h"

namespace speech {
namespace tts {
namespace {

constexpr int kMaxTokenLength = 8192;

// A negative end-of-file value counts as a separator here, so the loops in GetToken test c >= 0
// first; without that the skipping loop would not end.
bool IsSeparator(int c) { return c == ' ' || c < 32 || c == 127; }

// The next header token: leading spaces and control characters skipped, the
// token ended (and the ender consumed) by the next one or the end of file.
std::string GetToken(FileResource* file) {
  std::string token;
  int c = file->get_char();
  while (c >= 0 && IsSeparator(c)) c = file->get_char();
  while (c >= 0 && !IsSeparator(c)) {
    token.push_back(static_cast<char>(c));
    // Stops without reading on, so the next character begins the next token, and a long run
    // without separators cannot grow the string further.
    if (token.size() >= kMaxTokenLength) break;
    c = file->get_char();
  }
  return token;
}

CompiledLexicon* NewOfType(const Phonology& phonology, Lexicon::Type type) {
  switch (type) {
    case Lexicon::COMPILED_05:
      return new CompressedLexicon(phonology);
    case Lexicon::COMPILED_06:
      return new BinaryLexicon(phonology);
    default:
      LOG(ERROR) << "Bad lexicon (bad type - invalid or obsolete)!";
      return nullptr;
  }
}

}  // namespace

// *type is written only on success, so callers must return on false before using it.
// "VELARTO_WORKS lexicon Format 06" gives COMPILED_06 and leaves the file just past the format
// token; a text file is rewound, as its loader reads from the current position.
bool Lexicon::ReadType(FileResource* file, Type* type) {
  file->rewind();
  const std::string first = GetToken(file);
  const std::string second = GetToken(file);
  if (first == "header:" && second == "\"CombinedLexicon\"") {
    file->rewind();
    *type = TEXT;
    return true;
  }
  if (first != "VELARTO_WORKS" && first != "VelartoFile") {
    LOG(ERROR) << "Bad Header in lexicon file";
    return false;
  }
  if (second != "lexicon" && second != "Lexicon") {
    LOG(ERROR) << "File is not a lexicon file";
    return false;
  }
  const std::string third = GetToken(file);
  const std::string format = GetToken(file);
  if (third != "Format" && third != "Version") {
    LOG(ERROR) << "Bad Header in lexicon file, expected 'Format' field";
    return false;
  }
  if (format == "05") {
    *type = COMPILED_05;
    return true;
  }
  if (format == "06") {
    *type = COMPILED_06;
    return true;
  }
  LOG(ERROR) << "Lexicon cannot be parsed: Unsupported format: " << format;
  return false;
}

Lexicon* Lexicon::Create(const Phonology& phonology, FileResource* file) {
  Type type;
  if (!ReadType(file, &type)) {
    LOG(ERROR) << "Failed to read lexicon type!";
    return nullptr;
  }
  std::unique_ptr<CompiledLexicon> lexicon(NewOfType(phonology, type));
  if (lexicon == nullptr) return nullptr;
  if (!lexicon->Load(file)) {
    LOG(ERROR) << "Failed to load lexicon!";
    return nullptr;
  }
  return lexicon.release();
}

Lexicon* Lexicon::Create(const Phonology& phonology, const std::string& path) {
  Type type;
  {
    std::unique_ptr<FileResource> probe(MmapFileResource::Open(path, FileResource::READ));
    if (probe == nullptr) {
      LOG(ERROR) << "Failed to open lexicon file: " << path;
      return nullptr;
    }
    if (!ReadType(probe.get(), &type)) {
      LOG(ERROR) << "Failed to read lexicon type!";
      return nullptr;
    }
  }
  // Past this check NewOfType returns a lexicon for either type, which is why its result is used
  // below without a null test.
  if (type != COMPILED_05 && type != COMPILED_06) {
    LOG(ERROR) << "Bad lexicon (bad type - invalid or obsolete)!";
    return nullptr;
  }
  // The file may have gone since the first opening: never load from a file
  // that could not be opened.
  std::unique_ptr<FileResource> file(MmapFileResource::Open(path, FileResource::READ));
  if (file == nullptr) {
    LOG(ERROR) << "Failed to open lexicon file: " << path;
    return nullptr;
  }
  if (!VerifySidecar(file.get(), path)) return nullptr;
  std::unique_ptr<CompiledLexicon> lexicon(NewOfType(phonology, type));
  if (!lexicon->Load(file.get())) {
    LOG(ERROR) << "Failed to load lexicon!";
    return nullptr;
  }
  // The file changes hands only after a good load. On an earlier return the local pointers free
  // both, the lexicon first because it was declared last.
  lexicon->set_owned_file(file.release());
  return lexicon.release();
}

bool CompiledLexicon::LoadHeader(FileResource* file, Type expected, int64_t* sections_end) {
  Type type;
  if (!ReadType(file, &type)) {
    LOG(ERROR) << "Failed to read lexicon type!";
    return false;
  }
  // Set before the comparison, so after a mismatch type_ holds the type found in the file, not the
  // expected one.
  type_ = type;
  if (type != expected) {
    LOG(ERROR) << "Wrong type of lexicon!";
    return false;
  }
  return internal::FindSectionsEnd(file, sections_end);
}

}  // namespace tts
}  // namespace speech
