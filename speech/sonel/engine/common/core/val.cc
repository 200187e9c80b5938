#include "speech/sonel/engine/common/core/val.h"

#include <cstdio>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/tree_map.h"

namespace speech {
namespace sonel {
namespace {

using string_utils::IsSpace;
using string_utils::IsUnescapedQuote;

std::string FloatText(float value) { return string_utils::ToString(value, 6); }

// "{ " + each item's text and a blank + "}".
template <typename T, typename Writer>
std::string ListText(const std::vector<T>& items, Writer write) {
  std::string out = "{ ";
  for (const T& item : items) {
    out += write(item);
    out += ' ';
  }
  out += '}';
  return out;
}

Val* ParseFailure() { return new Val(Val::PARSE_ERROR, nullptr); }

// Rewrites a list whose elements all have one type as the list of that type.
Val* ToTypedList(std::vector<Val>* items) {
  if (items->empty()) return new Val(Val::STRING_LIST, new std::vector<std::string>);
  const Val::Type type = items->front().type();
  for (const Val& item : *items) {
    if (item.type() != type) return new Val(Val::VAL_LIST, new std::vector<Val>(*items));
  }
  switch (type) {
    case Val::INT: {
      auto* ints = new std::vector<int32_t>;
      for (const Val& item : *items) ints->push_back(static_cast<int32_t>(item.int_value()));
      return new Val(Val::INT_LIST, ints);
    }
    case Val::FLOAT: {
      auto* floats = new std::vector<float>;
      for (const Val& item : *items) floats->push_back(item.float_value());
      return new Val(Val::FLOAT_LIST, floats);
    }
    default: {
      auto* strings = new std::vector<std::string>;
      for (const Val& item : *items) strings->push_back(*item.string_value());
      return new Val(Val::STRING_LIST, strings);
    }
  }
}

}  // namespace

Val::Val(Type type, void* object) : type_(type), owned_(true) { payload_.p = object; }

Val::Val(const std::string& text) : type_(STRING), owned_(true) {
  payload_.p = new std::string(text);
}

Val::Val(const std::vector<std::string>& texts) : type_(STRING_LIST), owned_(true) {
  payload_.p = new std::vector<std::string>(texts);
}

Val::Val(const Val& other) { CopyFrom(other, false); }

Val& Val::operator=(const Val& other) {
  if (this == &other) return *this;
  Clear();
  CopyFrom(other, true);
  return *this;
}

Val::~Val() { Clear(); }

void Val::CopyFrom(const Val& other, bool share_map) {
  type_ = other.type_;
  owned_ = false;
  payload_.i = 0;
  switch (other.type_) {
    case UNSET:
      break;
    case INT:
    case FLOAT:
    case BOOL:
      payload_ = other.payload_;
      break;
    case STRING:
      payload_.p = new std::string(*other.string_value());
      owned_ = true;
      break;
    case VAL_LIST:
      payload_.p = new std::vector<Val>(*other.val_list());
      owned_ = true;
      break;
    case STRING_LIST:
      payload_.p = new std::vector<std::string>(*other.string_list());
      owned_ = true;
      break;
    case FLOAT_LIST:
      payload_.p = new std::vector<float>(*other.float_list());
      owned_ = true;
      break;
    case INT_LIST:
      payload_.p = new std::vector<int32_t>(*other.int_list());
      owned_ = true;
      break;
    case FEATS:
      if (share_map) {
        payload_.p = other.payload_.p;
      } else {
        // A copy carries its own map, so that it never points into (or
        // outlives) the map it was copied from.
        auto* map = new TreeMap;
        if (other.feats() != nullptr) map->DeepCopy(*other.feats());
        payload_.p = map;
        owned_ = true;
      }
      break;
    default:  // VOID and unknown types: the pointer, never owned
      payload_.p = other.payload_.p;
      break;
  }
}

void Val::Clear() {
  if (owned_) {
    switch (type_) {
      case STRING:
        delete static_cast<std::string*>(payload_.p);
        break;
      case VAL_LIST:
        delete static_cast<std::vector<Val>*>(payload_.p);
        break;
      case STRING_LIST:
        delete static_cast<std::vector<std::string>*>(payload_.p);
        break;
      case FLOAT_LIST:
        delete static_cast<std::vector<float>*>(payload_.p);
        break;
      case INT_LIST:
        delete static_cast<std::vector<int32_t>*>(payload_.p);
        break;
      case FEATS:
        delete static_cast<TreeMap*>(payload_.p);
        break;
      default:
        break;
    }
  }
  payload_.i = 0;
  type_ = UNSET;
  owned_ = false;
}

void Val::SetInt(int64_t value) {
  Clear();
  type_ = INT;
  payload_.i = value;
}

void Val::SetFloat(float value) {
  Clear();
  type_ = FLOAT;
  payload_.f = value;
}

void Val::SetBool(bool value) {
  Clear();
  type_ = BOOL;
  payload_.b = value;
}

Val* Val::operator[](const std::string& name) {
  TreeMap* map = feats();
  if (map == nullptr) {
    SONEL_ERROR("Tried to access atomic value as a feature: \"%s\"", name.c_str());
    return nullptr;
  }
  return map->GetVal(name);
}

std::string Val::ToString() const {
  switch (type_) {
    case UNSET:
      Logger::printf(LOG_LEVEL_WARN, "Val wrote an UNSET, this can result in data loss");
      return "[UNSET] ";
    case INT:
      return string_utils::ToString(static_cast<long long>(payload_.i));
    case FLOAT:
      return FloatText(payload_.f);
    case STRING:
      return string_utils::QuoteString(*string_value());
    case VAL_LIST:
      return ListText(*val_list(), [](const Val& v) { return v.ToString(); });
    case STRING_LIST:
      return ListText(*string_list(), string_utils::QuoteString);
    case FLOAT_LIST:
      return ListText(*float_list(), FloatText);
    case INT_LIST:
      return ListText(*int_list(), [](int32_t v) { return string_utils::ToString(v); });
    case VOID:
      Logger::printf(LOG_LEVEL_WARN, "Val wrote a VOID, this can result in data loss");
      return "[VOID] ";
    case FEATS:
      Logger::printf(LOG_LEVEL_WARN, "Val wrote a FEATS, this can result in data loss");
      return "[FEATS] ";
    case BOOL:
      return payload_.b ? "true" : "false";
    default:
      SONEL_ERROR("Invalid Val type in ToString");
      return "";
  }
}

Val* Val::StringToVal(const std::string& text) {
  if (text.empty()) return new Val(UNSET, nullptr);
  if (text.front() == '"') {
    std::string unquoted = text;
    string_utils::StripQuotes(&unquoted);
    return new Val(unquoted);
  }
  if (text.front() == '{' && text.back() == '}') return StringToValVector(text);
  if (string_utils::IsInt(text)) {
    Val* value = new Val;
    value->SetInt(string_utils::ToInt(text));
    return value;
  }
  if (string_utils::IsDouble(text)) {
    Val* value = new Val;
    value->SetFloat(string_utils::ToFloat(text));
    return value;
  }
  if (text == "True" || text == "true" || text == "TRUE" || text == "False" ||
      text == "false" || text == "FALSE") {
    Val* value = new Val;
    value->SetBool(text[0] == 'T' || text[0] == 't');
    return value;
  }
  if (text == "()") return new Val(FEATS, new TreeMap);
  return ParseFailure();
}

Val* Val::StringToValVector(const std::string& text) {
  std::vector<Val> items;
  size_t pos = 1;  // just after the "{"
  while (true) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos >= text.size()) {
      SONEL_ERROR("Failed to parse a val \"%s\", failed to find closing }", text.c_str());
      return ParseFailure();
    }
    if (text[pos] == '}') break;
    if (IsUnescapedQuote(text, static_cast<int>(pos))) {
      size_t close = pos + 1;
      while (close < text.size() && !IsUnescapedQuote(text, static_cast<int>(close))) ++close;
      if (close >= text.size()) {
        SONEL_ERROR("Failed to parse a val \"%s\", failed to find closing quote", text.c_str());
        return ParseFailure();
      }
      items.emplace_back(string_utils::UnescapeString(text.substr(pos + 1, close - pos - 1)));
      pos = close + 1;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    if (end >= text.size()) {
      SONEL_ERROR("Failed to parse a val \"%s\", failed to find end of a token", text.c_str());
      return ParseFailure();
    }
    const std::string token = text.substr(pos, end - pos);
    Val item;
    if (string_utils::IsInt(token)) {
      item.SetInt(string_utils::ToInt(token));
    } else if (string_utils::IsDouble(token)) {
      item.SetFloat(string_utils::ToFloat(token));
    } else {
      SONEL_ERROR("Failed to parse a val \"%s\", unknown token type in list", text.c_str());
      return ParseFailure();
    }
    items.push_back(item);
    pos = end;
  }
  return ToTypedList(&items);
}

}  // namespace sonel
}  // namespace speech
