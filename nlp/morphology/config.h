// The morphology configuration: which parts of speech a language has, which
// attributes each carries, and the values of each attribute with long
// names. The pack stores it as a dictionary of tab-separated lines:
//
//   POS=NOUN<TAB>long_name=noun<TAB>attr=case,number,gender:m
//   attribute=case<TAB>values=nom,gen,dat
//   attribute=number<TAB>value=sg<TAB>long_name=singular
//
// A part-of-speech line (key "POS" or "pos") replaces that part of speech's
// attributes; an item "name", "name=value" or "name:value" gives the
// attribute an (optional) value. An attribute line (key "attribute") adds
// values, either a "values" list (each its own long name) or one "value"
// with its "long_name". Other keys are ignored.
//
// A malformed line (a field without "=", an attribute item of more than two
// pieces, an attribute line without a value or a long name) is refused:
// ParseLine and Load return false after an ERROR line.
#ifndef NLP_MORPHOLOGY_CONFIG_H_
#define NLP_MORPHOLOGY_CONFIG_H_

#include <map>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/marisa_dictionary.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace nlp {
namespace morphology {

struct AttributeValue {
  std::string name;       // as written in analyses
  std::string long_name;  // readable
};

class Config {
 public:
  // Attribute name -> its value (empty when the line gives none).
  typedef std::map<std::string, std::string> AttributeItems;

  // The argument is not used.
  explicit Config(const std::string& unused = "");
  virtual ~Config() = default;

  // Adds what line number `line_number` says; false (after an ERROR line)
  // for a malformed line, which may then have added part of its content.
  bool ParseLine(const std::string& line, int line_number);

  // Appends the parts of speech in name order.
  void GetAllPosNames(std::vector<std::string>* names) const;
  // The part of speech is known and has at least one attribute.
  bool HasAttributes(const std::string& pos) const;
  // The attributes of a part of speech; null when it is unknown.
  const AttributeItems* GetPosAttributes(const std::string& pos) const;
  // Replaces `names` by the sorted union of every part of speech's
  // attribute names.
  void GetAttributeNames(std::vector<std::string>* names) const;
  // The values of an attribute ("POS": the parts of speech); null when
  // there are none.
  const std::vector<AttributeValue>* GetAttributeValues(const std::string& name) const;
  int GetNumPos() const { return static_cast<int>(pos_attributes_.size()); }
  int GetNumAttributes() const { return static_cast<int>(attribute_values_.size()); }

 protected:
  std::map<std::string, std::vector<AttributeValue>> attribute_values_;
  std::map<std::string, AttributeItems> pos_attributes_;
};

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

// The configuration as the pack stores it: its lines as the keys of a
// dictionary, parsed in key-id order (so each distinct line counts once).
class Config : public ::nlp::morphology::Config {
 public:
  Config() = default;

  // Reads the dictionary and parses every line; false after an ERROR line
  // ("Failed to load dictionary!", "Failed to restore key " and the id, or
  // the line's own error).
  bool Load(FileResource* resource);
  // Writes the dictionary of lines.
  bool Save(FileResource* resource) const;

  // For writers: replaces the lines (and what was parsed) by `lines`,
  // parsed in key-id order; false when one is malformed.
  bool SetLines(const std::vector<std::string>& lines);

 private:
  bool ParseAll();

  speech::sonel::MarisaDictionary lines_;
};

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech

#endif  // NLP_MORPHOLOGY_CONFIG_H_
