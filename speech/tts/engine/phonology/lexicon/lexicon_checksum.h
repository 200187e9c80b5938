// Where the sections of a compiled lexicon file end.
//
// A compiled file is its header and sections and nothing else. Files of an
// earlier writer end with 16 more bytes, the tag "LEXSUM01" and a 64-bit
// little-endian checksum of every byte before them: such a trailer is
// verified and the sections then end at it. A digest of the whole file, when
// there is one, lives beside it (base/packed/checksum.h).
#ifndef SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_
#define SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_

#include <cstdint>
#include <string>

#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace tts {
namespace internal {

// `bytes` of a compiled file with the earlier writer's trailer that matches
// them (a trailer at their end is replaced). For tests that check that such
// files are still read.
std::string Resealed(const std::string& bytes);

// Sets *sections_end to the offset where the sections must end, keeping the
// position: the start of an earlier writer's trailer, else the end of the
// file. False, after an ERROR line, when such a trailer does not match or
// the file cannot be read.
bool FindSectionsEnd(FileResource* file, int64_t* sections_end);

// True when the sections ended at `sections_end`; else an ERROR line.
bool CheckSectionsEnd(FileResource* file, int64_t sections_end);

}  // namespace internal
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PHONOLOGY_LEXICON_LEXICON_CHECKSUM_H_
