// Val: the tagged value of the engine core's configuration and feature maps.
// Every entry of a TreeMap is a Val; parameter files are read and written
// through StringToVal and ToString.
//
// A Val holds a scalar (integer, float, boolean) in place, or points to a
// heap object (a string, a list, a TreeMap, an opaque pointer) that it owns
// when owned() is set. The text forms:
//
//   42            integer          "text"        string
//   0.5, 1e3      float            { 1 2 3 }     list of integers
//   true / FALSE  boolean          { "a" "b" }   list of strings
//   ()            empty TreeMap    { 1 2.5 }     list of mixed values
//
// Copies are deep: a copy of a string, list or TreeMap value owns its own
// copy. An assigned TreeMap value shares the source's map without owning it.
#ifndef SPEECH_SONEL_ENGINE_COMMON_CORE_VAL_H_
#define SPEECH_SONEL_ENGINE_COMMON_CORE_VAL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace speech {
namespace sonel {

class TreeMap;

class Val {
 public:
  // The type numbers are part of the text and file forms; 11 is never made.
  enum Type : int32_t {
    UNSET = 0,
    INT = 1,
    FLOAT = 2,
    STRING = 3,
    VAL_LIST = 4,
    STRING_LIST = 5,
    FLOAT_LIST = 6,
    INT_LIST = 7,
    VOID = 8,  // an opaque pointer, never freed by the Val
    FEATS = 9,  // a TreeMap
    BOOL = 10,
    RESERVED = 11,
    PARSE_ERROR = 12,  // what StringToVal gives for a text that is no value
  };

  // An unset value.
  Val() = default;
  // A value of `type` owning `object` (the string, vector or TreeMap that
  // the type names; for VOID, a pointer that is never freed).
  Val(Type type, void* object);
  explicit Val(const std::string& text);
  explicit Val(const std::vector<std::string>& texts);
  Val(const Val& other);
  Val& operator=(const Val& other);
  ~Val();

  // Frees what the value owns; leaves it unset.
  void Clear();
  void SetInt(int64_t value);
  void SetFloat(float value);
  void SetBool(bool value);

  Type type() const { return type_; }
  bool owned() const { return owned_; }

  // The scalar, or 0 / false when the value is of another type.
  int64_t int_value() const { return type_ == INT ? payload_.i : 0; }
  float float_value() const { return type_ == FLOAT ? payload_.f : 0.0f; }
  bool bool_value() const { return type_ == BOOL && payload_.b; }
  // The object, or null when the value is of another type.
  const std::string* string_value() const { return As<std::string>(STRING); }
  const std::vector<Val>* val_list() const { return As<std::vector<Val>>(VAL_LIST); }
  const std::vector<std::string>* string_list() const {
    return As<std::vector<std::string>>(STRING_LIST);
  }
  const std::vector<float>* float_list() const { return As<std::vector<float>>(FLOAT_LIST); }
  const std::vector<int32_t>* int_list() const { return As<std::vector<int32_t>>(INT_LIST); }
  TreeMap* feats() const { return As<TreeMap>(FEATS); }
  void* void_value() const { return type_ == VOID ? payload_.p : nullptr; }

  // The value under `name` in this value's TreeMap; null after an ERROR
  // line when this is no TreeMap or the name is absent.
  Val* operator[](const std::string& name);

  // The text form (see the top of this file). UNSET, VOID and FEATS write
  // the tags "[UNSET] ", "[VOID] " and "[FEATS] ", which do not read back,
  // with a warning; an invalid type writes "" with an ERROR line.
  std::string ToString() const;

  // Parses a value text into a new value owned by the caller; never null.
  // A text that is no value gives a PARSE_ERROR value.
  static Val* StringToVal(const std::string& text);
  // Parses a list text that begins with "{".
  static Val* StringToValVector(const std::string& text);

 private:
  template <typename T>
  T* As(Type type) const {
    return type_ == type ? static_cast<T*>(payload_.p) : nullptr;
  }
  void CopyFrom(const Val& other, bool share_map);

  union Payload {
    int64_t i;
    float f;
    bool b;
    void* p;
  };
  Payload payload_{0};
  Type type_ = UNSET;
  bool owned_ = false;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_COMMON_CORE_VAL_H_
