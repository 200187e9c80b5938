/*
 * Reads an archive of keyed FSTs by way of the index at its end, and writes the same layout in
 * memory. Open checks the header, then the trailing count and the positions, before it builds a
 * reader and loads the first entry. From then on Next and ReadEntry share the stream and seek to
 * an absolute position for each entry, so it doesn't matter where the previous FST's read stopped.
 */
#include "grammar/manager/sttable_far_stream_reader.h"

#include <sstream>
#include <utility>

#include "grammar/manager/fst_layout_check.h"

namespace speech {
namespace tts {
namespace {

// The header: magic number and version.
constexpr int64_t kHeaderSize = 8;

template <typename T>
bool ReadValue(std::istream* stream, T* value) {
  stream->read(reinterpret_cast<char*>(value), sizeof(*value));
  return !stream->fail();
}

bool SeekTo(std::istream* stream, int64_t position) {
  // A failed read leaves failbit set, and seekg does nothing while it is set, so the state is
  // cleared first.
  stream->clear();
  stream->seekg(position, std::ios_base::beg);
  return !stream->fail();
}

// The stream's size, or -1 when it cannot be told.
int64_t StreamSize(std::istream* stream) {
  stream->clear();
  stream->seekg(0, std::ios_base::end);
  if (stream->fail()) return -1;
  const std::streamoff size = stream->tellg();
  return stream->fail() ? -1 : static_cast<int64_t>(size);
}

}  // namespace

template <typename Arc>
STTableFarStreamReader<Arc>* STTableFarStreamReader<Arc>::Open(std::istream* stream) {
  int32_t magic = 0, version = 0;
  // The header is read from wherever the stream stands, while later seeks are absolute, so the
  // caller must pass the stream at offset 0.
  if (!ReadValue(stream, &magic)) {
    LOG(ERROR) << "Error reading file!";
    return nullptr;
  }
  if (magic != kSTTableMagicNumber) {
    LOG(ERROR) << "Wrong file type! expecting \"" << kSTTableMagicNumber << "\", got \""
               << magic << "\"!";
    return nullptr;
  }
  if (!ReadValue(stream, &version) || version != kSTTableFileVersion) {
    LOG(ERROR) << "Wrong file version!";
    return nullptr;
  }
  // The count, and a position per entry, must fit between the header and
  // the end of the stream.
  const int64_t size = StreamSize(stream);
  int64_t count = -1;
  // The size test comes first so that size - 8 can't fall inside the header. Dividing, rather than
  // multiplying count by 8, keeps a huge count from overflowing: 100 bytes allow at most (100 -
  // 16) / 8 = 10 entries.
  if (size < kHeaderSize + 8 || !SeekTo(stream, size - 8) || !ReadValue(stream, &count) ||
      count < 0 || count > (size - kHeaderSize - 8) / 8) {
    LOG(ERROR) << "Error reading file!";
    return nullptr;
  }
  // Offset of the first position: with 100 bytes and 2 entries, 100 - 24 = 76. The leading count
  // that WriteSTTableArchive puts before the positions lies just below it and is not read.
  const int64_t index_start = size - 8 * (count + 1);
  std::vector<int64_t> positions(count);
  if (count > 0) {
    if (!SeekTo(stream, index_start) ||
        !stream->read(reinterpret_cast<char*>(positions.data()), 8 * count)) {
      LOG(ERROR) << "Error reading file!";
      return nullptr;
    }
    for (const int64_t position : positions) {
      if (position < kHeaderSize || position >= index_start) {
        LOG(ERROR) << "Error reading file!";
        return nullptr;
      }
    }
  }
  std::unique_ptr<STTableFarStreamReader> reader(
      new STTableFarStreamReader(stream, index_start, std::move(positions)));
  if (!reader->Done()) {
    reader->ReadEntry();
    if (reader->Error()) return nullptr;
  }
  return reader.release();
}

template <typename Arc>
void STTableFarStreamReader<Arc>::Next() {
  if (Done()) return;
  ++current_;
  // Past the last entry nothing is read, so key_ and fst_ keep that entry's values.
  if (!Done()) ReadEntry();
}

template <typename Arc>
void STTableFarStreamReader<Arc>::ReadEntry() {
  fst_.reset();
  key_.clear();
  const int64_t position = positions_[current_];
  int32_t key_size = -1;
  // The length is bounded before key_ is resized: an entry at 8 with the index at 76 can hold a
  // key of at most 64 bytes.
  bool ok = SeekTo(stream_, position) && ReadValue(stream_, &key_size) && key_size >= 0 &&
            key_size <= index_start_ - position - 4;
  if (ok) {
    key_.resize(key_size);
    ok = static_cast<bool>(stream_->read(&key_[0], key_size));
  }
  if (ok) {
    fst_.reset(ReadCheckedFst(stream_, index_start_, nlp_fst::FstReadOptions()));
    ok = fst_ != nullptr;
  }
  if (!ok) {
    // The key is empty here if the failure came before its bytes were read.
    LOG(ERROR) << "Error reading entry for key \"" << key_ << "\"!";
    fst_.reset();
    error_ = true;
  }
}

// The member bodies are visible only in this file, so another arc type needs its own instantiation
// here.
template class STTableFarStreamReader<nlp_fst::StdArc>;

template <typename Arc>
bool WriteSTTableArchive(
    const std::vector<std::pair<std::string, const nlp_fst::Fst<Arc>*>>& entries,
    std::string* bytes) {
  std::ostringstream stream(std::ios_base::out | std::ios_base::binary);
  // The argument's type sets how many bytes are written, so the casts at the calls below are part
  // of the format.
  auto write_value = [&stream](auto value) {
    stream.write(reinterpret_cast<const char*>(&value), sizeof(value));
  };
  write_value(kSTTableMagicNumber);
  write_value(kSTTableFileVersion);
  std::vector<int64_t> positions;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    // Equal neighbouring keys pass; only a descending one is refused.
    if (key.empty() || (i > 0 && key < entries[i - 1].first) || entries[i].second == nullptr) {
      return false;
    }
    // Taken before the key length, where ReadEntry starts. The first entry is at 8, and with a
    // 3-byte key its FST begins at 15.
    positions.push_back(static_cast<int64_t>(stream.tellp()));
    write_value(static_cast<int32_t>(key.size()));
    stream.write(key.data(), static_cast<std::streamsize>(key.size()));
    if (!entries[i].second->Write(stream, nlp_fst::FstWriteOptions())) return false;
  }
  // The index: the positions as a counted vector, then the count again.
  write_value(static_cast<int64_t>(positions.size()));
  for (int64_t position : positions) write_value(position);
  write_value(static_cast<int64_t>(positions.size()));
  // Stream errors persist, so this one test covers all the writes above, and *bytes is assigned
  // only after it.
  if (!stream) return false;
  *bytes = stream.str();
  return true;
}

template bool WriteSTTableArchive<nlp_fst::StdArc>(
    const std::vector<std::pair<std::string, const nlp_fst::Fst<nlp_fst::StdArc>*>>& entries,
    std::string* bytes);

}  // namespace tts
}  // namespace speech
