// Whole-file reads and writes and small file-system queries. These report
// failure through their result only and never log; the OrDie forms end the
// process instead and are for tools and tests, not for data a user supplies.
//
// Note the argument order: the forms that take options take the file name
// first (GetContents, SetContents, ReadFileToString, WriteStringToFile with
// options); the two-argument WriteStringToFile takes the data first.
#ifndef FILE_FILE_H_
#define FILE_FILE_H_

#include <functional>
#include <string>
#include <vector>

namespace file {

// Accepted for compatibility of the signatures; has no effect.
struct FakeOptions {};
inline FakeOptions Defaults() { return FakeOptions(); }

// Reads the whole file in binary mode into `output`. False, with `output`
// unchanged, when the file cannot be opened or read.
bool ReadFileToString(const std::string& filename, std::string* output);
bool ReadFileToString(const std::string& filename, std::string* output,
                      const FakeOptions& options);
bool GetContents(const std::string& filename, std::string* output,
                 const FakeOptions& options);
// Fatal "Check failed: ReadFileToString(filename, output) file_name: ..."
// on failure.
void ReadFileToStringOrDie(const std::string& filename, std::string* output);

// Writes `data` as the whole file (created or truncated) in binary mode.
// False when it cannot be opened or written; a failed write may leave a
// truncated file behind.
bool WriteStringToFile(const std::string& data, const std::string& filename);
bool WriteStringToFile(const std::string& filename, const std::string& data,
                       const FakeOptions& options);
bool SetContents(const std::string& filename, const std::string& data,
                 const FakeOptions& options);
// Fatal "Check failed: WriteStringToFile(data, filename) file_name: ..."
// on failure.
void WriteStringToFileOrDie(const std::string& data,
                            const std::string& filename);

// The digest that tools write beside the data file `path`, "<path>.sum"
// (its contents: base/packed/checksum.h), and that loaders check the file
// against. It describes the file it was written with, so each replacement
// below that does not write it itself removes it with the file it
// replaces (beside `path` and beside the file a link there names), in the
// same commit: a stale digest would refuse the new file as damaged. When
// the replacement fails, it stays.
std::string DigestPath(const std::string& path);

// Replaces the file at `path` with `data` without ever leaving a partial or
// destroyed file there: the data goes to a new temporary file beside the
// target, which is renamed over it once completely written (a link is
// followed, so the file it points to is replaced). On failure only the
// temporary file is removed and whatever was at `path` stays as it was. An
// existing target that is not a regular file (a directory, a device) is
// refused. For tools writing their outputs.
bool ReplaceFileContents(const std::string& path, const std::string& data);

// The same for writers that stream into a file: `write` gets the name of a
// new private temporary file beside the target (created exclusively, so it
// is never an existing file or link) and returns whether it wrote it
// completely; the file is then renamed over `path` (a link at `path` is
// followed), or removed when writing or renaming fails.
bool ReplaceFileThrough(const std::string& path,
                        const std::function<bool(const std::string& temporary)>& write);

// The same for a writer that writes over time: Open makes the private
// temporary beside the target (false for a target that exists and is not a
// regular file, or when none can be made), the writer writes
// temporary(), and Commit(true) renames it over the target. Commit(false),
// a failed rename and destruction without Commit remove the temporary.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  bool Open(const std::string& path);
  const std::string& temporary() const { return temporary_; }
  // True when `written` and the rename succeeded.
  bool Commit(bool written);

 private:
  std::string path_;
  std::string target_;
  std::string temporary_;
};

// Outputs replaced together, for a tool that writes several files: each
// Add writes one output to its new temporary file beside its target, and
// Commit renames them all once every one is written. On any failure no
// output has changed (a rename that fails gives the targets replaced before
// it their earlier files back) and failed() names the output that failed.
// Temporaries not committed are removed with the set.
class ReplacementSet {
 public:
  ReplacementSet() = default;
  ReplacementSet(const ReplacementSet&) = delete;
  ReplacementSet& operator=(const ReplacementSet&) = delete;
  ~ReplacementSet();

  // `data` as the output `path`; false after a failure (this one or one
  // before: a set that failed takes nothing more). A path that names the
  // same file as an output added before (SameFile) fails: one of the two
  // would be lost. Tools check DistinctOutputs before they start work.
  bool Add(const std::string& path, const std::string& data);
  // The same for a writer that streams into the temporary it is given.
  bool AddThrough(const std::string& path,
                  const std::function<bool(const std::string& temporary)>& write);
  // True when every output was added and renamed over its target.
  bool Commit();
  // The path of the output that failed (or of a stale digest beside one
  // that could not be set aside); empty while none did.
  const std::string& failed() const { return failed_; }

 private:
  struct Output {
    std::string path, target, temporary;
  };
  bool Fail(const std::string& path);
  void RemoveTemporaries();

  std::vector<Output> outputs_;
  std::string failed_;
};

// True when `a` and `b` name one file, as a replacement would write it: a
// link at either is followed, the paths are compared once made absolute and
// free of "." and ".." and of links in their directories ("./V" and "V",
// "d/../V" and "V"), and two existing files are compared by device and inode
// (hard links). Paths that do not resolve are compared as written.
bool SameFile(const std::string& a, const std::string& b);

// One output of a tool: what its usage calls it (an option or a role such as
// "the voice") and its path.
struct ToolOutput {
  std::string name;
  std::string path;
};

// For a tool before it does any work: true when no two of `outputs` name
// the same file (SameFile; empty paths, outputs not asked for, are skipped);
// otherwise false with *error naming both ("--text_model M and the model ./M
// are the same file").
bool DistinctOutputs(const std::vector<ToolOutput>& outputs, std::string* error);

// True when something exists at `path`.
bool Exists(const std::string& path, const FakeOptions& options = Defaults());
// True when `path` is a directory.
bool IsDirectory(const std::string& path,
                 const FakeOptions& options = Defaults());
// True when `path` is a regular file (a link is followed).
bool IsRegularFile(const std::string& path);

// Why ReadBoundedFile failed.
enum class BoundedReadError { kNone, kMissing, kNotRegular, kTooLarge, kUnreadable };

// Reads the whole regular file `filename` (a link is followed) when it holds
// at most `max_bytes` bytes: the form for data files and definitions that
// come from outside, which must not read a device or a pipe without end.
// On failure returns false with `output` unchanged and *error (when not
// null) telling why.
bool ReadBoundedFile(const std::string& filename, size_t max_bytes,
                     std::string* output, BoundedReadError* error);

// The bound on a tool's input files (sources, lexicons, voices, lists).
constexpr size_t kMaxToolInputBytes = size_t{256} << 20;

// ReadBoundedFile for a tool's input with kMaxToolInputBytes: on failure
// *reason (when not null) is the path with why, for the tool's message
// ("words.txt is not a regular file").
bool ReadToolInput(const std::string& path, std::string* output, std::string* reason);

// For a tool's input that a library reads by name: true when `path` is a
// regular file (a link is followed) of at most kMaxToolInputBytes, so that
// reading it ends; otherwise false with *reason (when not null) as
// ReadToolInput gives it.
bool CheckToolInput(const std::string& path, std::string* reason);

}  // namespace file

class File {
 public:
  // True when the file can be opened for reading.
  static bool Readable(const std::string& filename);
  // The part after the last '/', or the whole path.
  static std::string Basename(const std::string& path);
  // The part before the last '/'; "" when there is none or it is the first
  // byte.
  static std::string StripBasename(const char* path);
};

#endif  // FILE_FILE_H_
