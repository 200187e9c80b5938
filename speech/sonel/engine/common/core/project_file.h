// ProjectFile: the table of contents of an engine-core voice or
// text-analysis project, a parameter file (see tree_map.h) that names the
// data file of each resource a module needs, plus other named settings:
//
//   lexicon "lex.bin";
//   system_lexicon "@/system/lex.bin";
//
// File names are relative to the prefix (the project's directory) unless
// they begin with '@', which is dropped and the rest taken literally. The
// prefix is applied as plain text. Every value read here is a string.
//
// Lookups of absent names do not fail hard: they log and return false,
// null or the empty string.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_PROJECT_FILE_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_PROJECT_FILE_H_

#include <string>

#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class ProjectFile {
 public:
  ProjectFile() = default;
  virtual ~ProjectFile() = default;
  ProjectFile(const ProjectFile&) = delete;
  ProjectFile& operator=(const ProjectFile&) = delete;

  // Replaces the project by the definitions of `resource` (read from its
  // start); a null resource leaves the project empty and succeeds. False
  // when the file does not parse (what was read before the failing line
  // stays), and, reading nothing, when the resource's file is on the file
  // system but no regular file (a device such as /dev/zero, a pipe, a
  // directory), with the ERROR "Project file "<path>" is not a regular
  // file".
  bool Load(tts::FileResource* resource);

  const std::string& prefix() const { return prefix_; }
  // The prefix becomes `prefix` + "/" (empty stays empty).
  void set_prefix(const std::string& prefix);
  // `name` without its first character when it begins with '@'; otherwise
  // the prefix followed by `name`.
  std::string add_prefix(const std::string& name) const;

  // The name of an engine-overrides file, carried for the caller.
  const std::string& engine_overrides_file() const { return engine_overrides_file_; }
  void set_engine_overrides_file(const std::string& name) { engine_overrides_file_ = name; }

  // Whether `key` is defined (exact name, no dotted paths).
  bool contains(const std::string& key) const;
  // As contains(), with the ERROR "Project file does not contain a
  // definition for "<key>"" when it is not.
  bool check(const std::string& key) const;
  // The characters of the key's string (owned by the project, valid until
  // the key is replaced or removed); null when absent or not a string.
  const char* get(const char* key) const;
  // add_prefix() of the key's string; empty when absent or not a string.
  std::string get_full(const std::string& key) const;
  // Stores a copy of `value` under `key`, replacing what was there.
  void set(const std::string& key, const std::string& value);
  // Removes `key`; the ERROR "Can't delete nonexistent key <key> from
  // ProjectFile." when it is absent.
  void Remove(const std::string& key);

  // Opens the file named under `name` (resolved as get_full does) for
  // reading with `resource`; false with the resource as its Get left it, or
  // without touching it after the WARNING "Project file could not find the
  // resource named "<name>"" when the name is absent, or after the ERROR
  // "Project file resource "<name>" ("<path>") is not a regular file" when
  // the path names a device, a pipe or a directory, so that no loader
  // reads such a file without end.
  virtual bool Open(tts::FileResource* resource, const std::string& name,
                    tts::FileResource::Hint hint) const;

 private:
  // The string under `key`, or null (after an ERROR line when the key is
  // present but holds no string).
  const std::string* StringValue(const std::string& key) const;

  TreeMap map_;
  std::string prefix_;
  std::string engine_overrides_file_;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_PROJECT_FILE_H_
