/*
 * Stores named values as text sections in the voice file and reads them back. The numeric writers
 * turn their value into text and go through the string writer, which hands the section to
 * WriteTextTag as one piece; the numeric readers parse what the string reader collected. Reading
 * goes on from the file's current position, so sections have to be requested in the order in which
 * they are stored unless the caller seeks.
 */
#include "speech/sonel/engine/hmm/core/io_section_tags.h"

#include "speech/sonel/engine/common/core/file_utils.h"
#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"

namespace speech {
namespace sonel {
namespace hmm {

// Before C++17 a static constexpr array needs a definition outside the class once its address is
// taken, as happens when a name is passed as a std::string.
constexpr char SectionNames::kTagTresk[];
constexpr char SectionNames::kTagCompression[];
constexpr char SectionNames::kTagChecksum[];
constexpr char SectionNames::kTagDescription[];
constexpr char SectionNames::kTagTimestamp[];
constexpr char SectionNames::kTagDsp[];
constexpr char SectionNames::kTagVoiceType[];
constexpr char SectionNames::kTagSampleRate[];
constexpr char SectionNames::kTagFramePeriod[];
constexpr char SectionNames::kTagFrequencyWarp[];
constexpr char SectionNames::kTagMgcGammaStage[];
constexpr char SectionNames::kTagF0BoxCoxLambda[];
constexpr char SectionNames::kTagTrees[];
constexpr char SectionNames::kTagModels[];
constexpr char SectionNames::kTagWindCoeffs[];
constexpr char SectionNames::kTagGv[];
constexpr char SectionNames::kTagAdaptRegClassMap[];

std::string MakeOpenTag(const std::string& name) { return "<" + name + ">"; }

std::string MakeCloseTag(const std::string& name) { return MakeOpenTag("/" + name); }

bool WriteTextTag(tts::FileResource* file, const std::string& text) {
  // Three blanks and the final newline make 4 bytes, so only the length of the text decides the
  // extra padding. "<DSP>" has 5 characters and gets 3 more blanks: 3 + 3 + 5 + 1 = 12 bytes.
  std::string line(3, ' ');
  if (text.size() % 4 != 0) line.append(4 - text.size() % 4, ' ');
  line += text;
  line += '\n';
  return file->write(line.data(), 1, line.size()) == static_cast<int64_t>(line.size());
}

bool WriteTextSection(tts::FileResource* file, const std::string& name,
                      const std::string& value) {
  // Padding is computed over the whole section, inner newlines included, so the blanks stand only
  // before the opening tag.
  return WriteTextTag(file, MakeOpenTag(name) + "\n" + value + "\n" + MakeCloseTag(name));
}

bool WriteTextSection(tts::FileResource* file, const std::string& name, unsigned value) {
  return WriteTextSection(file, name, std::to_string(value));
}

bool WriteTextSection(tts::FileResource* file, const std::string& name, float value) {
  // The value reads back rounded to thousandths: 0.4567 returns as 0.457.
  return WriteTextSection(file, name, string_utils::ToString(value, 3));
}

bool ReadTextSection(tts::FileResource* file, const std::string& name, std::string* out,
                     bool required) {
  const std::string open = MakeOpenTag(name);
  if (file_utils::GetToken(file) != open) {
    if (required) SONEL_ERROR("Opening tag \"%s\" not found", name.c_str());
    return false;
  }
  const std::string close = MakeCloseTag(name);
  out->clear();
  for (;;) {
    const bool at_end = file->eof();
    const std::string line = file_utils::getline(file);
    // Tested before the end-of-file check, so a closing tag on the last line counts even without a
    // newline after it.
    if (line == close) return true;
    if (at_end || file->eof()) {
      SONEL_ERROR("Closing tag \"%s\" not found", name.c_str());
      return false;
    }
    // Empty lines ahead of the first nonempty one leave no trace, because *out is still empty;
    // later ones are kept. The lines "", "a", "", "b" give "a\n\nb".
    if (!out->empty()) *out += "\n";
    *out += line;
  }
}

bool ReadTextSection(tts::FileResource* file, const std::string& name, unsigned* out,
                     bool required) {
  std::string text;
  if (!ReadTextSection(file, name, &text, required)) return false;
  *out = static_cast<unsigned>(string_utils::ToInt(text));
  return true;
}

bool ReadTextSection(tts::FileResource* file, const std::string& name, float* out,
                     bool required) {
  std::string text;
  if (!ReadTextSection(file, name, &text, required)) return false;
  *out = string_utils::ToFloat(text);
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
