/*
 * Turns tab-separated configuration lines into two maps: part of speech to its attribute items,
 * and attribute to its list of values. The base class parses one line at a time and answers
 * queries from the maps. The derived class keeps the lines as dictionary keys and feeds them to
 * ParseLine in key-id order, from Load as well as from SetLines. Queries read just the maps and
 * Save writes just the dictionary, so both need a Load or SetLines first.
 */
#include "nlp/morphology/config.h"

#include <set>
#include <utility>

#include "speech/portable/compat/logging.h"
#include "strings/split.h"

namespace nlp {
namespace morphology {

Config::Config(const std::string& /*unused*/) {}

bool Config::ParseLine(const std::string& line, int line_number) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The splitter reads a run of "=" as one; "a==b" is no "a=b".
  if (line.find("==") != std::string::npos ||
      !SplitStringIntoKeyValuePairs(line, "=", "\t", &pairs)) {
    LOG(ERROR) << "Malformed configuration line " << line_number << ": " << line;
    return false;
  }
  for (const auto& pair : pairs) {
    if (pair.first == "POS" || pair.first == "pos") {
      const std::string& pos = pair.second;
      AttributeItems& items = pos_attributes_[pos];
      // Starting from an empty map is what makes a later line for the same part of speech replace
      // the earlier one instead of merging with it.
      items.clear();
      std::string long_name;
      // Scans the whole line again, so long_name and attr may stand before or after the POS field.
      for (const auto& field : pairs) {
        if (field.first == "long_name") {
          long_name = field.second;
        } else if (field.first == "attr" || field.first == "attributes") {
          std::vector<std::string> list;
          SplitStringUsing(field.second, ",", &list);
          for (size_t i = 0; i < list.size(); ++i) {
            const std::string& item = list[i];
            // The choice is made per item, with "=" first: "a=b:c" gives a the value "b:c", while
            // "number:sg" falls back to ":" and gives number the value "sg".
            const char* separator = item.find('=') != std::string::npos ? "=" : ":";
            std::vector<std::string> pieces;
            SplitStringUsing(item, separator, &pieces);
            if (pieces.size() == 1) {
              items[pieces[0]] = "";
            } else if (pieces.size() == 2) {
              items[pieces[0]] = pieces[1];
            } else {
              LOG(ERROR) << line_number << ": Bad attribute " << i << " " << item;
              return false;
            }
          }
        }
      }
      if (long_name.empty()) long_name = pos;
      // Appended, not replaced: two lines for N leave one entry in pos_attributes_ but list N
      // twice under "POS".
      attribute_values_["POS"].push_back(AttributeValue{pos, long_name});
    } else if (pair.first == "attribute") {
      const std::string& attribute = pair.second;
      AttributeValue value;
      std::vector<std::string> values;
      bool has_list = false;
      for (const auto& field : pairs) {
        if (field.first == "long_name") {
          value.long_name = field.second;
        } else if (field.first == "value") {
          value.name = field.second;
        } else if (field.first == "values") {
          has_list = true;
          SplitStringUsing(field.second, ",", &values);
        }
      }
      // Values from several lines on one attribute add up here, unlike the items of a part of
      // speech.
      std::vector<AttributeValue>& list = attribute_values_[attribute];
      if (has_list) {
        for (const std::string& v : values) list.push_back(AttributeValue{v, v});
        // With a list present, a value or long_name on the same line is ignored, so the checks
        // below do not apply.
        continue;
      }
      if (value.name.empty()) {
        LOG(ERROR) << "missing attribute value in line_num: " << line_number << "\n" << line;
        return false;
      }
      if (value.long_name.empty()) {
        LOG(ERROR) << "missing long name in line_num: " << line_number << "\n" << line;
        return false;
      }
      list.push_back(value);
    }
  }
  return true;
}

void Config::GetAllPosNames(std::vector<std::string>* names) const {
  CHECK(names != nullptr) << " key_container != NULL";
  for (const auto& item : pos_attributes_) names->push_back(item.first);
}

bool Config::HasAttributes(const std::string& pos) const {
  const auto it = pos_attributes_.find(pos);
  return it != pos_attributes_.end() && !it->second.empty();
}

// The pointer leads into the map, so it must not be used after a Load or SetLines, which clear it.
const Config::AttributeItems* Config::GetPosAttributes(const std::string& pos) const {
  const auto it = pos_attributes_.find(pos);
  return it == pos_attributes_.end() ? nullptr : &it->second;
}

void Config::GetAttributeNames(std::vector<std::string>* names) const {
  CHECK(names != nullptr) << " attribute_names";
  // The set merges names shared by several parts of speech: case,number and tense,number give
  // case, number, tense.
  std::set<std::string> all;
  for (const auto& pos : pos_attributes_) {
    for (const auto& item : pos.second) all.insert(item.first);
  }
  names->assign(all.begin(), all.end());
}

const std::vector<AttributeValue>* Config::GetAttributeValues(const std::string& name) const {
  const auto it = attribute_values_.find(name);
  return it == attribute_values_.end() ? nullptr : &it->second;
}

}  // namespace morphology
}  // namespace nlp

namespace speech {
namespace tts {
namespace nlp {
namespace morphology {

bool Config::Load(FileResource* resource) {
  // Value lists grow by appending, so without these clears a second Load would mix both
  // configurations. They come before the read, so a failed read leaves the maps empty.
  attribute_values_.clear();
  pos_attributes_.clear();
  if (!lines_.Load(resource)) {
    LOG(ERROR) << "Failed to load dictionary!";
    return false;
  }
  return ParseAll();
}

bool Config::ParseAll() {
  const unsigned int count = lines_.NumKeys();
  for (unsigned int i = 0; i < count; ++i) {
    std::string line;
    if (!lines_.RestoreKey(i, &line)) {
      LOG(ERROR) << "Failed to restore key " << i;
      return false;
    }
    // The key id serves as the line number in error messages; it need not match the position in
    // the list given to SetLines. Parsing stops at the first refused line, and what earlier lines
    // added stays.
    if (!ParseLine(line, static_cast<int>(i))) return false;
  }
  return true;
}

bool Config::Save(FileResource* resource) const { return lines_.Save(resource); }

bool Config::SetLines(const std::vector<std::string>& lines) {
  attribute_values_.clear();
  pos_attributes_.clear();
  lines_.Clear();
  for (const std::string& line : lines) {
    if (!line.empty()) lines_.Add(line);  // an empty line says nothing
  }
  if (!lines_.Build(speech::sonel::MarisaDictionary::MAXIMUM)) return false;
  // Parsing goes back through the built dictionary, not over `lines`, so the result follows the
  // same key-id order that Load will see.
  return ParseAll();
}

}  // namespace morphology
}  // namespace nlp
}  // namespace tts
}  // namespace speech
