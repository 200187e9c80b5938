// The framing of the HMM voice file: tag strings, tag lines padded with
// leading blanks to a multiple of 4 bytes (so that a binary block written
// after a line keeps the file's 4-byte alignment), and whole text sections
// ("<NAME>", the value lines, "</NAME>").
//
// Readers take tokens and stripped lines (file_utils::GetToken, getline), so
// they never see the padding blanks. Failures log through the engine-core
// logger at ERROR and return false.
#ifndef SPEECH_SONEL_ENGINE_HMM_CORE_IO_SECTION_TAGS_H_
#define SPEECH_SONEL_ENGINE_HMM_CORE_IO_SECTION_TAGS_H_

#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {
namespace hmm {

// Section names of the voice file (without angle brackets). Nested
// subsections are named by ModelType2Str.
struct SectionNames {
  static constexpr char kTagTresk[] = "TRESK-HMM-VOICE";
  static constexpr char kTagCompression[] = "COMPRESSION";
  static constexpr char kTagChecksum[] = "CHECKSUM";
  static constexpr char kTagDescription[] = "DESCRIPTION";
  static constexpr char kTagTimestamp[] = "TIMESTAMP";
  static constexpr char kTagDsp[] = "DSP";
  static constexpr char kTagVoiceType[] = "VOICE-TYPE";
  static constexpr char kTagSampleRate[] = "SAMPLE-RATE";
  static constexpr char kTagFramePeriod[] = "FRAME-PERIOD";
  static constexpr char kTagFrequencyWarp[] = "FREQ-WARPING";
  static constexpr char kTagMgcGammaStage[] = "MGC-GAMMA-STAGE";
  static constexpr char kTagF0BoxCoxLambda[] = "F0-BOX-COX-LAMBDA";
  static constexpr char kTagTrees[] = "TREES";
  static constexpr char kTagModels[] = "MODELS";
  static constexpr char kTagWindCoeffs[] = "WINDOW-COEFFS";
  static constexpr char kTagGv[] = "GLOBAL-VARIANCE";
  static constexpr char kTagAdaptRegClassMap[] = "REGRESSION-CLASS-MAP";
};

// "<" + name + ">".
std::string MakeOpenTag(const std::string& name);
// "</" + name + ">".
std::string MakeCloseTag(const std::string& name);

// Writes three blanks, 0 to 3 more blanks, `text` and "\n", so that the
// line is a multiple of 4 bytes long. False when the line was not written
// whole.
bool WriteTextTag(tts::FileResource* file, const std::string& text);

// Writes "<name>\n" value "\n</name>" as one padded line.
bool WriteTextSection(tts::FileResource* file, const std::string& name, const std::string& value);
// The value in decimal.
bool WriteTextSection(tts::FileResource* file, const std::string& name, unsigned value);
// The value with three decimals ("%.3f": 0.42 is written as 0.420).
bool WriteTextSection(tts::FileResource* file, const std::string& name, float value);

// Reads one text section: the next token must be the opening tag of `name`
// (else false, with "Opening tag \"%s\" not found" only when `required`; the
// token stays consumed, so callers of an optional section remember the
// position and seek back). Then lines are collected, joined by "\n", until a
// line equals the closing tag; the end of the file before it logs "Closing
// tag \"%s\" not found" and gives false (what was collected stays in *out).
bool ReadTextSection(tts::FileResource* file, const std::string& name, std::string* out,
                     bool required);
// The same, storing the value's leading decimal number on success only.
bool ReadTextSection(tts::FileResource* file, const std::string& name, unsigned* out,
                     bool required);
bool ReadTextSection(tts::FileResource* file, const std::string& name, float* out,
                     bool required);

}  // namespace hmm
}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_HMM_CORE_IO_SECTION_TAGS_H_
