// Dictionary entries: a token (surface key, reading value, cost and POS
// ids) and how the entry codec stores it.
#ifndef JAPANESE_SEGMENTER_DICTIONARY_TOKEN_INFO_H_
#define JAPANESE_SEGMENTER_DICTIONARY_TOKEN_INFO_H_

#include <cstdint>
#include <string>

namespace ruzen {
namespace dictionary {

struct Token {
  std::string key;
  std::string value;
  int cost = 0;
  uint16_t lid = 0;
  uint16_t rid = 0;
  uint32_t attributes = 0;
};

struct TokenInfo {
  enum PosType {
    DEFAULT_POS = 0,       // explicit lid and rid
    FREQUENT_POS = 1,      // id_in_frequent_pos_map indexes the frequent-POS table
    SAME_AS_PREV_POS = 2,  // the previous token's lid and rid
  };
  enum ValueType {
    DEFAULT_VALUE = 0,       // id_in_value_trie
    SAME_AS_PREV_VALUE = 1,  // the previous token's value
    AS_IS_HIRAGANA = 2,      // the key itself
    AS_IS_KATAKANA = 3,      // the key in katakana
  };
  enum CostType {
    DEFAULT_COST = 0,
    CAN_USE_SMALL_ENCODING = 1,  // stored in one byte: cost / 256 (the low byte is dropped)
  };

  Token token;
  int id_in_value_trie = -1;
  int id_in_frequent_pos_map = -1;
  PosType pos_type = DEFAULT_POS;
  ValueType value_type = DEFAULT_VALUE;
  CostType cost_type = DEFAULT_COST;
  // The entry carries an accent type (0 .. 7).
  bool accent_flag = false;
  int accent_type = 0;
};

// What decoded ids are checked against before anything uses them: the
// number of keys of the value trie and of entries of the frequent-POS
// table.
struct TokenBounds {
  TokenBounds(int value_count, int frequent_pos_count)
      : value_count(value_count), frequent_pos_count(frequent_pos_count) {}
  int value_count;
  int frequent_pos_count;
};

}  // namespace dictionary
}  // namespace ruzen

#endif  // JAPANESE_SEGMENTER_DICTIONARY_TOKEN_INFO_H_
