// FstHeaderFits: a walk over the header of an FST in OpenFst's binary format
// (and over the symbol tables the header announces) that checks every
// string length and count in it against the bytes the stream holds, before
// OpenFst reads it. OpenFst trusts these numbers: a damaged type-name length
// makes it append that many bytes one by one past the end of the stream (up
// to 2 GB and as many iterations), and a damaged state or arc count makes it
// allocate by that count.
#ifndef GRAMMAR_MANAGER_FST_HEADER_CHECK_H_
#define GRAMMAR_MANAGER_FST_HEADER_CHECK_H_

#include <cstdint>
#include <istream>

namespace speech {
namespace tts {

// True when the header that starts at the stream's position, with its
// symbol tables, lies before byte `end` and its state and arc counts are
// no larger than what remains up to `end`; also true for data without the
// FST magic number, which OpenFst itself refuses at once. False after an ERROR line
// ("Damaged FST header: ...") otherwise. The stream is left at the
// position it had, with its state flags cleared.
bool FstHeaderFits(std::istream* stream, int64_t end);

}  // namespace tts
}  // namespace speech

#endif  // GRAMMAR_MANAGER_FST_HEADER_CHECK_H_
