/*
 * Numbers the questions of all regular trees, pools their pattern strings, and keeps the result in
 * a form that can be saved and mapped. AssembleStrings must succeed first: it gives
 * CompactQuestionCompilerData the numbers and string indices that Compile then turns into the
 * registry's storage. The same data object later supplies tree compilation with question numbers.
 * A compiled registry points into that data, and a loaded one points into the mapped file, so the
 * source must outlive its use in either case.
 */
#include "speech/sonel/engine/hmm/decision_trees/compact_decision_tree_questions.h"

#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "speech/sonel/engine/common/core/stored_io.h"
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_registry.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// The key of one question definition: its name and its patterns.
std::string DefinitionKey(const PattMatchQuestion& question) {
  // The zero byte separates the parts, so patterns "*a*" and "*b*" give a different key from the
  // single pattern "*a**b*".
  std::string key = question.name();
  for (const std::string& pattern : question.patterns()) {
    key.push_back('\0');
    key += pattern;
  }
  return key;
}

// "*" or "*text*" with no other star and no '?' inside.
bool IsContainedTextPattern(const std::string& pattern) {
  if (pattern == "*") return true;
  if (pattern.size() < 2 || pattern.front() != '*' || pattern.back() != '*') return false;
  // The first wildcard after the opening star must be the last character. "*a*" finds it at 2,
  // which is size - 1; "*a?b*" finds '?' at 2 instead of 4 and is refused; "**" passes.
  return pattern.find_first_of("*?", 1) == pattern.size() - 1;
}

// Every question of the registry in numbering order.
template <typename Visit>
bool ForEachQuestion(const RegularDecisionTreeRegistry& registry, Visit visit) {
  // AssembleStrings runs this twice over the same registry. The visiting order decides the
  // question numbers in the first pass and the string indices in the second.
  for (const auto& stream : registry) {
    const PattMatchQuestions& questions = stream.second->questions();
    for (size_t i = 0; i < questions.size(); ++i) {
      if (!visit(*questions[i])) return false;
    }
  }
  return true;
}

}  // namespace

bool CompactQuestionCompilerData::AssembleStrings(const RegularDecisionTreeRegistry& registry) {
  SONEL_INFO("[hmm decision tree] Questions: Assembling strings ...");
  strings_.Clear();
  questions_.clear();
  numbers_.clear();
  first_numbers_.clear();
  // The first pass validates and numbers the definitions without touching the strings, so that the
  // second can size questions_ once and fill it by number.
  const bool numbered = ForEachQuestion(registry, [&](const PattMatchQuestion& question) {
    for (const std::string& pattern : question.patterns()) {
      if (!IsContainedTextPattern(pattern)) {
        SONEL_ERROR(
            "[hmm decision tree] Pattern \"%s\" of question \"%s\" is not of the form *text*: "
            "compact trees test contained text only",
            pattern.c_str(), question.name().c_str());
        return false;
      }
    }
    // Compile stores this count in a uint8_t, so it is limited before anything is numbered.
    if (question.patterns().size() > CompactQuestionRegistry::kMaxQuestionStrings) {
      SONEL_ERROR("[hmm decision tree] Question \"%s\" has %d strings (at most %d fit)",
                  question.name().c_str(), static_cast<int>(question.patterns().size()),
                  static_cast<int>(CompactQuestionRegistry::kMaxQuestionStrings));
      return false;
    }
    // The next free number is the map's size before insertion; a definition met again keeps its
    // old one. Definitions A, B, A therefore get 0, 1, 0.
    const auto number = numbers_.emplace(DefinitionKey(question),
                                         static_cast<unsigned short>(numbers_.size()));
    // Holds the number of the first definition under each name; later definitions with the same
    // name do not replace it.
    if (number.second) first_numbers_.emplace(question.name(), number.first->second);
    return numbers_.size() <= CompactQuestionRegistry::kMaxQuestions;
  });
  if (!numbered) {
    // The other causes of failure have logged their own message by now; only the exceeded count
    // still needs one.
    if (numbers_.size() > CompactQuestionRegistry::kMaxQuestions) {
      SONEL_ERROR("Too many strings: Make string ID type larger");
    }
    return false;
  }
  questions_.assign(numbers_.size(), std::vector<uint16_t>());
  const bool assembled = ForEachQuestion(registry, [&](const PattMatchQuestion& question) {
    const auto number = numbers_.find(DefinitionKey(question));
    if (number == numbers_.end()) {
      SONEL_ERROR("Failed to find ID of question \"%s\"", question.name().c_str());
      return false;
    }
    if (number->second >= questions_.size()) {
      SONEL_ERROR("Question ID \"%d\" must exist in the registry", number->second);
      return false;
    }
    std::vector<uint16_t> indices;
    for (const std::string& pattern : question.patterns()) {
      unsigned short existing = 0;
      // A pattern already in the pool needs no new slot, so a full pool still accepts questions
      // that reuse its strings.
      if (!strings_.Find(pattern, &existing) &&
          strings_.size() >= CompactQuestionRegistry::kMaxStrings) {
        SONEL_ERROR("[hmm decision tree] Too many question strings (at most %d fit)",
                    static_cast<int>(CompactQuestionRegistry::kMaxStrings));
        return false;
      }
      indices.push_back(strings_.Add(pattern));
    }
    // A repeated definition has the same patterns and would give the same indices, so the first
    // list is kept.
    if (questions_[number->second].empty()) questions_[number->second] = indices;
    return true;
  });
  if (!assembled) return false;
  SONEL_INFO("[hmm decision tree] Questions: Done.");
  return true;
}

bool CompactQuestionCompilerData::LookupQuestionCompactNameId(const std::string& name,
                                                              unsigned short& id) const {
  // The name alone is ambiguous when definitions share it; the overloads taking a question tell
  // them apart.
  const auto it = first_numbers_.find(name);
  if (it == first_numbers_.end()) return false;
  id = it->second;
  return true;
}

bool CompactQuestionCompilerData::LookupQuestionCompactName(const std::string& name,
                                                            std::string& compact_name) const {
  unsigned short id = 0;
  if (!LookupQuestionCompactNameId(name, id)) return false;
  compact_name = std::to_string(id);
  return true;
}

bool CompactQuestionCompilerData::LookupQuestionCompactNameId(const PattMatchQuestion& question,
                                                              unsigned short& id) const {
  const auto it = numbers_.find(DefinitionKey(question));
  if (it == numbers_.end()) return false;
  id = it->second;
  return true;
}

bool CompactQuestionCompilerData::LookupQuestionCompactName(const PattMatchQuestion& question,
                                                            std::string& compact_name) const {
  unsigned short id = 0;
  if (!LookupQuestionCompactNameId(question, id)) return false;
  compact_name = std::to_string(id);
  return true;
}

// Fills the registry from assembled data. The strings are handed to storage_, but
// question_indices_ receives pointers into the vectors of `data`, which must stay alive and
// unchanged until the registry is cleared or refilled. A string that is too long empties the
// registry again.
bool CompactQuestionRegistry::Compile(const CompactQuestionCompilerData* data) {
  SONEL_INFO("[hmm decision tree] Questions: Compiling buffer storage ...");
  Clear();
  const std::vector<std::string>& strings = data->strings().names();
  storage_.resize_string_storage(static_cast<uint32_t>(strings.size()));
  for (size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() > kMaxStringLength) {
      SONEL_ERROR("String \"%s\" is too long (> %d bytes)", strings[i].c_str(),
                  static_cast<int>(kMaxStringLength));
      Clear();
      return false;
    }
    storage_.set_string(static_cast<uint32_t>(i), strings[i]);
  }
  for (const std::vector<uint16_t>& indices : data->questions()) {
    question_sizes_.push_back(static_cast<uint8_t>(indices.size()));
    question_indices_.push_back(reinterpret_cast<const unsigned char*>(indices.data()));
  }
  SONEL_INFO("[hmm decision tree] Questions: Buffer ready.");
  return true;
}

CompactQuestionCompilerData* CompactQuestionRegistry::Compile(
    const RegularDecisionTreeRegistry& registry) {
  std::unique_ptr<CompactQuestionCompilerData> data(new CompactQuestionCompilerData);
  // AssembleStrings can fail before the inner Compile has cleared anything, so Clear is needed
  // here to drop earlier contents.
  if (!data->AssembleStrings(registry) || !Compile(data.get())) {
    Clear();
    return nullptr;
  }
  // The caller owns the result and must keep it as long as this registry is used, because the
  // question indices live in it.
  return data.release();
}

void CompactQuestionRegistry::Clear() {
  storage_.Reset();
  question_sizes_.clear();
  question_indices_.clear();
}

uint32_t CompactQuestionRegistry::EstimateBufferSize() const {
  // Two 16-bit counts, one size byte per string and per question, the string bytes, and two bytes
  // per index. Strings of 3 and 4 bytes and one question with two indices give 2 + 4 + 5 + 2 + 5 =
  // 18.
  uint32_t bytes = 2;
  for (uint32_t i = 0; i < storage_.size(); ++i) bytes += 1 + storage_.sizes()[i];
  bytes += 2;
  for (uint8_t size : question_sizes_) bytes += 1 + 2 * size;
  return bytes;
}

bool CompactQuestionRegistry::Save(tts::FileResource* file) const {
  const uint16_t string_count = static_cast<uint16_t>(storage_.size());
  // The size bytes go out as one block ahead of the strings, which follow without separators; the
  // loader needs the sizes to find where each string starts. Questions use the same arrangement.
  if (!stored_io::WriteValue(file, string_count) ||
      !stored_io::WriteItems(file, storage_.sizes(), storage_.size())) {
    return false;
  }
  for (uint32_t i = 0; i < storage_.size(); ++i) {
    if (!stored_io::WriteItems(file, storage_.strings()[i], storage_.sizes()[i])) return false;
  }
  const uint16_t question_count = num_questions();
  if (!stored_io::WriteValue(file, question_count) ||
      !stored_io::WriteItems(file, question_sizes_.data(), question_sizes_.size())) {
    return false;
  }
  for (size_t q = 0; q < question_sizes_.size(); ++q) {
    if (!stored_io::WriteItems(file, question_indices_[q], 2u * question_sizes_[q])) {
      return false;
    }
  }
  return true;
}

bool CompactQuestionRegistry::LoadMemoryMapped(tts::FileResource* file) {
  Clear();
  if (!file->is_memory_mapped()) return false;
  uint16_t string_count = 0;
  // The size table is checked to fit before a pointer to it is used.
  if (!stored_io::ReadValue(file, &string_count) || !stored_io::HasBytes(file, string_count)) {
    return false;
  }
  const unsigned char* sizes = reinterpret_cast<const unsigned char*>(file->BufferPtr());
  if (!stored_io::Skip(file, string_count)) return false;
  std::vector<const char*> strings(string_count);
  for (uint16_t i = 0; i < string_count; ++i) {
    // Points at the mapped bytes without copying; the length comes from sizes[i], as no terminator
    // is stored.
    strings[i] = file->BufferPtr();
    if (!stored_io::HasBytes(file, sizes[i]) || !stored_io::Skip(file, sizes[i])) return false;
  }
  // Mapped only once each string is known to fit. Earlier failures leave the registry empty as it
  // was cleared on entry, while later ones have to call Clear.
  storage_.Map(string_count, sizes, std::move(strings));
  uint16_t question_count = 0;
  if (!stored_io::ReadValue(file, &question_count) ||
      !stored_io::HasBytes(file, question_count)) {
    Clear();
    return false;
  }
  const unsigned char* question_sizes = reinterpret_cast<const unsigned char*>(file->BufferPtr());
  // The question sizes are copied, unlike the string sizes and the indices, which stay in the
  // file's memory.
  question_sizes_.assign(question_sizes, question_sizes + question_count);
  if (!stored_io::Skip(file, question_count)) {
    Clear();
    return false;
  }
  for (uint16_t q = 0; q < question_count; ++q) {
    // Kept as a byte pointer because the indices can start at an odd address after strings of
    // arbitrary length.
    question_indices_.push_back(reinterpret_cast<const unsigned char*>(file->BufferPtr()));
    const uint64_t bytes = 2u * question_sizes_[q];
    if (!stored_io::HasBytes(file, bytes) || !stored_io::Skip(file, bytes)) {
      Clear();
      return false;
    }
  }
  return true;
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
