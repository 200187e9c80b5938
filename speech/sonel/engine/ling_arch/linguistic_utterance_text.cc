// The text forms of LinguisticUtterance: label lines, label-line files with
// their index, and the diagnostic TL text.
#include <cstring>
#include <string>

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/ling_arch/linguistic_utterance.h"
#include "speech/tts/engine/pipeline/resources/memory_file_resource.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"

namespace speech {
namespace sonel {
namespace {

// A read-only in-memory file over a text it does not own.
class TextFileResource : public tts::MemoryFileResourceImpl<tts::SimpleFileResource> {
 public:
  // `text` has to outlive this object; LoadFromString meets that by finishing the read before it
  // returns.
  TextFileResource(const std::string& text, const std::string& name) {
    SetData(text.data(), static_cast<int64_t>(text.size()), false);
    filename_ = name;
  }
};

// Keeps an ordinary end apart from a failed read: Load and SingleTLToString stop on both, but
// report success only for the end.
enum class LineResult { kLine, kEnd, kError };

// The next line of `f`, stripped at both ends. kError when the file stops
// reading before its end.
LineResult NextLine(tts::FileResource* f, std::string* line) {
  if (f->eof()) return LineResult::kEnd;
  if (file_utils::ReadLine(f, line)) return LineResult::kLine;
  // The end may show only once a read has come back empty, so it is tested again before the
  // failure counts as an error.
  if (f->eof()) return LineResult::kEnd;
  SONEL_ERROR("Failed to read a line of '%s'", f->filename().c_str());
  return LineResult::kError;
}

// Walks the daughters of `item` in list order, from the first to the last
// (to the end of the child list when the last is absent).
template <typename Body>
void ForEachDaughter(const LinguisticItem* item, Body body) {
  // next() runs on into the daughters of the following parent, so stopping at `last` is what keeps
  // the walk below `item`.
  const LinguisticItem* last = item->last_daughter();
  for (const LinguisticItem* d = item->first_daughter(); d != nullptr; d = d->next()) {
    body(d);
    if (d == last) break;
  }
}

}  // namespace

// Appends the lines of one block to label_lines_, starting where `f` stands. Lines read before a
// failure stay in the list although the result is false.
bool LinguisticUtterance::Load(tts::FileResource* f) {
  if (f == nullptr) {
    SONEL_ERROR("No label file to read");
    return false;
  }
  bool ok = true;
  std::string line;
  for (;;) {
    const LineResult result = NextLine(f, &line);
    if (result == LineResult::kError) ok = false;
    if (result != LineResult::kLine) break;
    // A line that starts with a full stop ends the block, whatever follows the stop. Blank lines
    // do not end it; they are stored as empty label lines.
    if (!line.empty() && line[0] == '.') break;
    if (!line.empty() && line[0] == '"') continue;
    label_lines_.Append()->set("line", line);
  }
  // Taken from the whole list, so a second load that adds nothing still leaves the flag false when
  // earlier lines are present.
  no_label_lines_ = label_lines_.empty();
  return ok;
}

bool LinguisticUtterance::LoadFromString(const std::string& text, const std::string& name) {
  name_ = name;
  TextFileResource file(text, "buffer");
  return Load(&file);
}

// Maps each quoted header name to the offset just after its line, where Load can start. For
// "\"a\"\nx\n" the header takes bytes 0 to 3, so "a" maps to 4. Entries already in `index` are
// kept unless a header of the same name replaces them.
void LinguisticUtterance::BuildMTLIndex(tts::FileResource* f, StringHashMap<long>* index) {
  constexpr int kBufferSize = 1024;
  char first[kBufferSize];
  char rest[kBufferSize];
  if (f == nullptr) return;
  f->rewind();
  while (!f->eof()) {
    if (f->gets(first, kBufferSize) == nullptr) break;
    // The rest of a long line is consumed but not examined.
    size_t n = strlen(first);
    // gets() stores at most 1023 characters, so a full buffer without a newline means that the
    // line goes on. Unless the rest were consumed, a later piece starting with a quote could pass
    // for a header, and Tell() would give a place inside the line.
    bool more = n == kBufferSize - 1 && first[n - 1] != '\n';
    while (more && f->gets(rest, kBufferSize) != nullptr) {
      const size_t m = strlen(rest);
      more = m == kBufferSize - 1 && rest[m - 1] != '\n';
    }
    if (n > 1 && first[0] == '"') {
      const char* close = strchr(first + 1, '"');
      if (close != nullptr) {
        (*index)[std::string(first + 1, close - first - 1)] = static_cast<long>(f->Tell());
      }
    }
  }
}

bool LinguisticUtterance::LoadFromMTL(tts::FileResource* f, const StringHashMap<long>& index,
                                      const std::string& name) {
  const auto it = index.find(name);
  if (it == index.end()) {
    SONEL_ERROR("Couldn't find data for utterance '%s' in MLF file", name.c_str());
    no_label_lines_ = true;
    return false;
  }
  name_ = name;
  // The offset is only meaningful for the file that `index` was built from. name_ is already set
  // here, so it changes even when the seek fails.
  if (f == nullptr || !f->Seek(tts::FileResource::FROM_START, it->second)) {
    SONEL_ERROR("Couldn't seek to the data of utterance '%s' in MLF file", name.c_str());
    no_label_lines_ = label_lines_.empty();
    return false;
  }
  return Load(f);
}

// The text is gathered in a local string and handed over at the end, so `out` is empty after any
// failure, even one in the middle of a block.
bool LinguisticUtterance::SingleTLToString(tts::FileResource* f,
                                           const StringHashMap<long>& index,
                                           const std::string& name, std::string* out) {
  out->clear();
  const auto it = index.find(name);
  if (it == index.end()) {
    SONEL_ERROR("Couldn't find data for utterance '%s' in MTL file", name.c_str());
    return false;
  }
  if (f == nullptr || !f->Seek(tts::FileResource::FROM_START, it->second)) {
    SONEL_ERROR("Couldn't seek to the data of utterance '%s' in MTL file", name.c_str());
    return false;
  }
  // The header is rebuilt from `name`; whatever followed the closing quote in the file is not
  // carried over.
  std::string text = "\"" + name + "\"\n";
  std::string line;
  for (;;) {
    const LineResult result = NextLine(f, &line);
    if (result == LineResult::kError) return false;
    if (result == LineResult::kEnd) break;
    if (line.empty()) continue;
    if (line[0] == '.') break;
    // A quoted line inside the block leaves an empty line in its place, while blank lines are
    // dropped: x, "skipped, w gives "x\n\nw\n".
    if (line[0] == '"') {
      text += "\n";
    } else {
      text += line;
      text += "\n";
    }
  }
  *out = std::move(text);
  return true;
}

// Writes the feature text of each item, not the raw label: the label x 1 comes out as line "x 1" ;
// and a newline.
std::string LinguisticUtterance::ToTLString() const {
  std::string text;
  for (const LinguisticItem* item = label_lines_.head(); item != nullptr; item = item->next()) {
    text += item->ToString();
    text += "\n";
  }
  return text;
}

std::string LinguisticUtterance::ToString() const {
  std::string text;
  for (const LinguisticItem* phrase = phrases_.head(); phrase != nullptr;
       phrase = phrase->next()) {
    text += " / PHRASE " + phrase->ToString() + " ";
    ForEachDaughter(phrase, [&text](const LinguisticItem* token) {
      text += " / TOKEN " + token->ToString() + " ";
      ForEachDaughter(token, [&text](const LinguisticItem* word) {
        text += " / WORDID " + word->ToString() + " ";
        ForEachDaughter(word, [&text](const LinguisticItem* syllable) {
          text += " / SYLLABLE " + syllable->ToString() + " ; ";
          ForEachDaughter(syllable, [&text](const LinguisticItem* phoneme) {
            text += " / PHONEME " + phoneme->ToString() + " ";
            // Only the first specification of a phoneme is written; a phoneme without one still
            // gets its newline.
            if (const LinguisticItem* spec = phoneme->first_daughter()) {
              text += " / SPECIFICATION " + spec->ToString() + " ;";
            }
            text += " \n";
          });
        });
      });
    });
  }
  text += ".";
  return text;
}

}  // namespace sonel
}  // namespace speech
