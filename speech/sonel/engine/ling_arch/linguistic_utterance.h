// LinguisticUtterance: the engine core's working form of one sentence.
//
// Seven streams of items (see linguistic_item.h): the label lines of a label
// file (outside the hierarchy, one item per line with the string feature
// "line"), and six levels tied into a fixed hierarchy
//
//   phrase > token > word > syllable > phoneme > specification
//
// where every item below the phrase level has its parent in the level
// above and the daughters of an item are a run of the level below. A
// specification is the unit synthesis realises (one phone, or one diphone:
// the diphone attached to a phoneme is the one that ends in its middle).
// Beside the streams: a map of sentence-level controls, a name and a
// run-time id.
//
// Text forms:
//  - label lines, read by Load from a label file or a label-line file
//    (blocks of lines, each under a header line "\"<name>\"", ended by a
//    line starting with "."), with an index from name to file position;
//  - the TL text, one line per phoneme with " / PHRASE ", " / WORDID ",
//    " / SYLLABLE ", " / PHONEME " and " / SPECIFICATION " sections; ToString
//    writes a diagnostic text in that layout (with TOKEN sections, not meant
//    to be read back).
//
// The utterance owns every item of its streams. Failures are logged through
// the engine-core logger and reported by a false result; nothing here ends
// the process. One thread at a time.
#ifndef SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_H_
#define SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "speech/sonel/engine/common/core/string_utils.h"
#include "speech/sonel/engine/common/core/tree_map.h"
#include "speech/sonel/engine/ling_arch/linguistic_item.h"
#include "speech/sonel/public/linguistic_utterance.pb.h"
#include "speech/tts/engine/pipeline/resources/file_resource.h"

namespace speech {
namespace sonel {

class LinguisticUtterance {
 public:
  // Seven empty streams, empty controls and name, runtime id 0,
  // no_label_lines() true.
  LinguisticUtterance() = default;
  LinguisticUtterance(const LinguisticUtterance&) = delete;
  LinguisticUtterance& operator=(const LinguisticUtterance&) = delete;
  ~LinguisticUtterance() { Clear(); }

  // Deletes every item of the seven streams and empties the name;
  // no_label_lines() becomes true. The runtime id and the controls stay.
  void Clear();

  // ---- Streams ----
  LinguisticStream* label_lines() { return &label_lines_; }
  LinguisticStream* tokens() { return &tokens_; }
  LinguisticStream* words() { return &words_; }
  LinguisticStream* syllables() { return &syllables_; }
  LinguisticStream* phonemes() { return &phonemes_; }
  LinguisticStream* specifications() { return &specifications_; }
  LinguisticStream* phrases() { return &phrases_; }
  const LinguisticStream* label_lines() const { return &label_lines_; }
  const LinguisticStream* tokens() const { return &tokens_; }
  const LinguisticStream* words() const { return &words_; }
  const LinguisticStream* syllables() const { return &syllables_; }
  const LinguisticStream* phonemes() const { return &phonemes_; }
  const LinguisticStream* specifications() const { return &specifications_; }
  const LinguisticStream* phrases() const { return &phrases_; }

  // ---- Other fields ----
  const TreeMap& sentence_controls() const { return controls_; }
  TreeMap* mutable_sentence_controls() { return &controls_; }
  // Empties the controls, then deep-copies `controls` into them.
  void set_sentence_controls(const TreeMap& controls);
  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  int64_t runtime_id() const { return runtime_id_; }
  void set_runtime_id(int64_t id) { runtime_id_ = id; }
  // True while the label-line stream holds nothing loaded.
  bool no_label_lines() const { return no_label_lines_; }

  // ---- Structure ----
  // Checks the phrase, word, syllable, phoneme and specification streams in
  // this order (the token and label-line streams are not checked). Logs the
  // first fault found and "Failed to validate <level> stream"; never
  // changes the utterance.
  bool Validate() const;
  // Checks one stream: its ends, then per item its neighbour, daughter and
  // parent links (see the messages in the source). An absent or empty
  // stream is valid.
  bool ValidateStream(const LinguisticStream* stream) const;

  // ---- Times ----
  // Diphone units: each phoneme ends at the "mid" of the next phoneme's
  // specification (a phoneme whose successor has none keeps its "end"),
  // the last at the "end" of its own specification. When the first
  // specification has the feature "compiled", the phonemes end at 0.1,
  // 0.2, ... seconds instead. Without specifications nothing changes.
  // False after the ERROR "Feature '<key>' not defined!" when a
  // specification lacks a time it needs; the utterance is then unchanged.
  bool AddPhoneTimesFromDiphones();
  // Phone units: each phoneme with a specification ends at the
  // specification's "end". False, with the same ERROR and nothing changed,
  // when such a specification has no "end".
  bool AddPhoneTimesFromPhoneSpec();

  // ---- Exchange message (speech/sonel/public/linguistic_utterance.proto) ----
  // The name, the runtime id and the six hierarchical streams (phrase,
  // token, word, syllable, phoneme, specification, in this order), links as
  // positions (-1 for none). Feature values: integers as `ival` (`lval`
  // when they do not fit 32 bits), floats, strings, bools, the four vector
  // kinds and nested maps (also as vector elements). The label lines,
  // no_label_lines() and the controls are not written. False after an
  // ERROR line ("Error converting <stream> to proto", with the cause before
  // it) when a value cannot be written (an empty vector, an unset or opaque
  // value); `out` then holds what was written so far.
  bool ToProto(ling_utt::Utterance* out) const;
  // Clear()s the utterance, then rebuilds it from `in`. Absent index fields
  // mean no link. False after an ERROR line when an item or value cannot be
  // read ("Error creating Value.", "Error creating Linguistic Item."; the
  // items read before it stay), a stream has an unknown name ("Invalid
  // stream!"; the known streams are read) or a link is inconsistent.
  // Positions beyond the items read are never linked.
  bool FromProto(const ling_utt::Utterance& in);
  // Copies `other` through the exchange message: on success of ToProto the
  // result of FromProto; otherwise false with this utterance unchanged.
  // Label lines are not copied and this utterance keeps its controls.
  bool CopyFrom(const LinguisticUtterance& other);

  // A feature map as a TreeMap message and back (entries are added to
  // `map`, replacing values of the same key). False after an ERROR line, as
  // for the item features above.
  static bool ToTreeMapProto(const TreeMap* map, ling_utt::TreeMap* out);
  static bool FromTreeMapProto(const ling_utt::TreeMap& in, TreeMap* map);
  // One value as a `Val` message named `key`, and a `Val` message into
  // `map` under its name; FromVal returns the stored value (owned by `map`)
  // or null after an ERROR line.
  static bool ToVal(ling_utt::Val* out, const std::string& key, const Val& value);
  static Val* FromVal(const ling_utt::Val& in, TreeMap* map);

  // ---- Diagnostic listings ----
  // The six hierarchical streams, phrase first, each under a header such as
  // "Phrase stream (3 items):\n".
  std::string PrettyPrintToString() const;
  // "<position>: <feature text>\n" per item.
  std::string PrettyPrintToString(const LinguisticStream& stream) const;

  // ---- Label lines and TL text ----
  // Appends one label-line item per line read from the current position of
  // `f`, up to the end or to a line starting with "."; lines starting with
  // a double quote are skipped, an empty line gives an empty "line". Sets
  // no_label_lines() to whether the label-line stream is empty. False after
  // an ERROR line when the file fails to read before its end (the lines
  // read so far stay).
  bool Load(tts::FileResource* f);
  // Sets the name, then Load from `text` as an in-memory file named
  // "buffer".
  bool LoadFromString(const std::string& text, const std::string& name);
  // Adds to `index` the name of every header line of a label-line file,
  // with the file position just after that line (a later occurrence of a
  // name wins). Only the first 1,023 characters of a line are examined.
  // Rewinds `f` first.
  static void BuildMTLIndex(tts::FileResource* f, StringHashMap<long>* index);
  // Sets the name and loads the label block of utterance `name`. False
  // (no_label_lines() set) after "Couldn't find data for utterance '<name>'
  // in MLF file" when the index lacks it, or when the block cannot be read.
  bool LoadFromMTL(tts::FileResource* f, const StringHashMap<long>& index,
                   const std::string& name);
  // The utterance `name` of a label-line file as TL text: the quoted name
  // line, then its label lines (empty ones dropped, lines starting with a
  // double quote written empty), each ending in "\n". False after "Couldn't
  // find data for utterance '<name>' in MTL file" when the index lacks it,
  // or when the file fails to read; `*out` is empty then.
  static bool SingleTLToString(tts::FileResource* f, const StringHashMap<long>& index,
                               const std::string& name, std::string* out);
  // Each label-line item's feature text followed by "\n".
  std::string ToTLString() const;
  // The diagnostic TL text: per phrase, and within it per token, word,
  // syllable and phoneme, one line per phoneme, then a final ".".
  std::string ToString() const;

 private:
  // The utterance's stream of a hierarchical level named as in the
  // message, and of the levels above and below it; null (after "Invalid
  // stream!" for an unknown name) when there is none.
  LinguisticStream* StreamNamed(const std::string& name);
  LinguisticStream* GetParentStream(const ling_utt::Stream& stream);
  LinguisticStream* GetChildStream(const ling_utt::Stream& stream);
  // Links the rebuilt `stream` as the message says; positions that have no
  // item in the rebuilt streams are left alone.
  bool SetReferences(const ling_utt::Stream& message, LinguisticStream* stream);
  bool AssignParents(const ling_utt::Utterance& in);
  static bool ToStream(ling_utt::Stream* out, const LinguisticStream& stream,
                       const std::string& name);
  static bool ToItem(ling_utt::Item* out, const LinguisticItem& item);
  static bool ToTreeMap(ling_utt::Val* out, const std::string& key, const TreeMap& map);
  static bool FromStream(const ling_utt::Stream& in, LinguisticStream* stream);
  static bool FromItem(const ling_utt::Item& in, LinguisticItem* item);

  LinguisticStream label_lines_;
  LinguisticStream tokens_;
  LinguisticStream words_;
  LinguisticStream syllables_;
  LinguisticStream phonemes_;
  LinguisticStream specifications_;
  LinguisticStream phrases_;
  TreeMap controls_;
  std::string name_;
  int64_t runtime_id_ = 0;
  bool no_label_lines_ = true;
};

}  // namespace sonel
}  // namespace speech

#endif  // SPEECH_SONEL_ENGINE_LING_ARCH_LINGUISTIC_UTTERANCE_H_
