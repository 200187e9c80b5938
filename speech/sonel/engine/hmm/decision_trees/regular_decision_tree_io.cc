/*
 * Turns HTS text into linked decision trees and writes such trees back as text. LoadHts pulls
 * tokens through ReadHtsToken and acts on them: "QS" adds a question to the set, a token with
 * square brackets opens a tree, the closing token ends the read, and other tokens are passed over.
 * Questions must come before the trees that ask them, because node lines look them up by name in
 * the set. While a tree is read, a list of waiting nodes ties each child number to the later line
 * that describes it, so a parent's line must come before its children's.
 */
#include "speech/sonel/engine/hmm/decision_trees/regular_decision_tree_io.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "speech/sonel/engine/common/core/logger.h"
#include "strings/stringprintf.h"

namespace speech {
namespace sonel {
namespace hmm {
namespace {

// Longest token both readers accept; the limit counts the characters kept, so the quotes around a
// token are not included.
constexpr size_t kMaxTokenLength = 1023;

// White space of the "C" locale, without a library call per character.
bool IsSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole decimal integer: an optional '-' and at least one digit.
bool IsDecimalInteger(const std::string& token) {
  size_t i = (!token.empty() && token[0] == '-') ? 1 : 0;
  // Rejects both the empty token (0 == 0) and a lone "-" (1 == 1).
  if (i == token.size()) return false;
  for (; i < token.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(token[i]))) return false;
  }
  return true;
}

// A child token that names an internal node: only digits and '-'.
bool NamesInternalNode(const std::string& token) {
  // An empty token, which a lone ',' yields, is not a number; MakeChild then tries it as a leaf
  // name and fails, instead of taking it for node 0.
  if (token.empty()) return false;
  for (char c : token) {
    if (!isdigit(static_cast<unsigned char>(c)) && c != '-') return false;
  }
  return true;
}

// strtol base 10 of the text's start, clamped to int.
int LeadingInt(const char* text) {
  // Parsing stops at the first character that is not part of the number, so "2].stream[1" gives 2;
  // text without leading digits gives 0.
  const long value = strtol(text, nullptr, 10);  // NOLINT: the text's own width.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The pdf index of a leaf name: the decimal number after its last '_'.
bool ParseLeafPdf(const std::string& name, int* pdf) {
  const size_t underscore = name.rfind('_');
  if (underscore == std::string::npos) {
    SONEL_ERROR("Leaf \"%s\" has no '_' before its pdf index", name.c_str());
    return false;
  }
  const std::string digits = name.substr(underscore + 1);
  // At most nine digits keeps the value at or below 999999999, which fits an int, so the atoi
  // below cannot overflow. IsDecimalInteger allows a leading '-', hence the separate test for it.
  if (digits.empty() || digits.size() > 9 || !IsDecimalInteger(digits) || digits[0] == '-') {
    SONEL_ERROR("Leaf \"%s\" has no pdf index after its last '_'", name.c_str());
    return false;
  }
  *pdf = atoi(digits.c_str());
  return true;
}

// Reads one required token: false at the end of the data or on a failure.
bool RequireToken(tts::FileResource* file, std::string* token) {
  return ReadHtsToken(file, token) == HtsToken::kToken;
}

bool Write(tts::FileResource* file, const std::string& text) {
  // Empty text counts as written without calling the file; a short write counts as a failure.
  return text.empty() ||
         file->write(text.data(), 1, static_cast<int64_t>(text.size())) ==
             static_cast<int64_t>(text.size());
}

// Text written between double quotes reads back only without quotes and
// commas.
bool Quotable(const std::string& text) {
  // The reader ends a quoted token at a comma too: "a,b" in quotes would come back as the token a
  // followed by the token b with a quote at its end.
  return text.find_first_of("\",") == std::string::npos;
}

// Makes the leaf or internal child named by `token`.
bool MakeChild(const std::string& token, bool is_no_child, RegularDecisionTree* tree,
               std::vector<RegularTreeNode*>* waiting, RegularTreeNode** child) {
  // Held by the unique_ptr until the end, so a leaf whose name does not parse is freed on the
  // early return.
  auto node = std::make_unique<RegularTreeNode>();
  if (NamesInternalNode(token)) {
    node->set_node_number(LeadingInt(token.c_str()));
    // The number is only a promise: the node stays in the list until ReadNodeLine finds the line
    // that describes it.
    waiting->push_back(node.get());
  } else {
    int pdf = 0;
    if (!ParseLeafPdf(token, &pdf)) return false;
    node->set_leaf_name(token);
    node->set_pdf_index(pdf);
    // Only the first no child that is a leaf names the tree: "mcp_s2_3" gives "mcp". ParseLeafPdf
    // has already made sure that an '_' exists.
    if (is_no_child && tree->tree_name().empty()) {
      tree->set_tree_name(token.substr(0, token.find('_')));
    }
  }
  // Links the new node to the one created before it, so the chain runs from last_created() back to
  // the root.
  node->set_pending(tree->last_created());
  tree->set_last_created(node.get());
  *child = node.release();
  return true;
}

// Reads the rest of a node line whose number token is `number`.
bool ReadNodeLine(tts::FileResource* file, const std::string& number,
                  RegularDecisionTreeSet* set, RegularDecisionTree* tree,
                  std::vector<RegularTreeNode*>* waiting) {
  const int node_number = LeadingInt(number.c_str());
  RegularTreeNode* node = nullptr;
  // Searched from the newest entry, so of two waiting nodes with an equal number the one named
  // last is described first. Removing the match means that a further line for the same number
  // finds no node and fails the load.
  for (size_t i = waiting->size(); i > 0; --i) {
    if ((*waiting)[i - 1]->node_number() == node_number) {
      node = (*waiting)[i - 1];
      waiting->erase(waiting->begin() + (i - 1));
      break;
    }
  }
  if (node == nullptr) {
    SONEL_ERROR("Can't find node \"%s\"", number.c_str());
    return false;
  }
  std::string question_name;
  std::string no_name;
  std::string yes_name;
  if (!RequireToken(file, &question_name) || !RequireToken(file, &no_name) ||
      !RequireToken(file, &yes_name)) {
    SONEL_ERROR("Node line \"%s\" ends early", number.c_str());
    return false;
  }
  const PattMatchQuestion* question = set->questions().Find(question_name);
  if (question == nullptr) {
    SONEL_ERROR("No question for \"%s\"", question_name.c_str());
    return false;
  }
  // The node keeps a pointer to the question in the set and no copy, so the question must live as
  // long as the tree.
  node->set_question(question);
  RegularTreeNode* no = nullptr;
  if (!MakeChild(no_name, true, tree, waiting, &no)) return false;
  // Attached before the yes child is made, so if that one fails the no child is already part of
  // the tree and not left without a parent.
  node->set_no_branch(no);
  RegularTreeNode* yes = nullptr;
  if (!MakeChild(yes_name, false, tree, waiting, &yes)) return false;
  node->set_yes_branch(yes);
  return true;
}

// ReadHtsToken over a resource whose bytes are in memory from `at` (its
// position) on: the same tokens, errors and end position, without a call
// per character (the trees of a voice are a megabyte of text).
HtsToken ReadHtsTokenInMemory(tts::FileResource* file, const char* at, std::string* token) {
  // The bytes left between the current position and the end of the file; the buffer is not
  // zero-terminated as far as this loop is concerned, so every read is checked against this bound.
  const char* const end = at + (file->length() - file->Tell());
  const char* p = at;
  const auto done = [&](HtsToken result) {
    // Moves the file past exactly the bytes scanned, so that the next call starts where this one
    // stopped.
    file->Seek(tts::FileResource::FROM_CURRENT, p - at);
    return result;
  };
  while (p < end && IsSpace(static_cast<unsigned char>(*p))) ++p;
  if (p == end) return done(HtsToken::kEnd);
  const char first = *p++;
  if (first == ',') return done(HtsToken::kToken);
  if (first == '"' || first == '\'') {
    while (true) {
      if (p == end) {
        SONEL_ERROR("File end within quoted string");
        return done(HtsToken::kError);
      }
      const char c = *p++;
      if (c == first || c == ',') return done(HtsToken::kToken);
      if (token->size() == kMaxTokenLength) {
        SONEL_ERROR("String too long");
        return done(HtsToken::kError);
      }
      token->push_back(c);
    }
  }
  // One back, because the first character was already consumed above. A quote inside such a token
  // is an ordinary character.
  const char* const start = p - 1;
  while (p < end && !IsSpace(static_cast<unsigned char>(*p)) && *p != ',') ++p;
  if (static_cast<size_t>(p - start) > kMaxTokenLength) {
    SONEL_ERROR("String too long");
    return done(HtsToken::kError);
  }
  token->assign(start, p);
  return done(HtsToken::kToken);
}

}  // namespace

HtsToken ReadHtsToken(tts::FileResource* file, std::string* token) {
  token->clear();
  // Both paths rely on the token having been cleared: the early returns for a comma or the end of
  // the data leave it as it is.
  if (const char* at = file->BufferPtr()) return ReadHtsTokenInMemory(file, at, token);
  int c = file->get_char();
  while (c != -1 && IsSpace(c)) c = file->get_char();
  if (c == -1) return HtsToken::kEnd;
  if (c == ',') return HtsToken::kToken;
  if (c == '"' || c == '\'') {
    const int quote = c;
    while (true) {
      c = file->get_char();
      if (c == -1) {
        SONEL_ERROR("File end within quoted string");
        return HtsToken::kError;
      }
      if (c == quote || c == ',') return HtsToken::kToken;
      if (token->size() == kMaxTokenLength) {
        SONEL_ERROR("String too long");
        return HtsToken::kError;
      }
      token->push_back(static_cast<char>(c));
    }
  }
  while (true) {
    // Tested before each character is added, so 1023 characters pass and the 1024th is an error.
    if (token->size() == kMaxTokenLength) {
      SONEL_ERROR("String too long");
      return HtsToken::kError;
    }
    token->push_back(static_cast<char>(c));
    c = file->get_char();
    if (c == -1) return HtsToken::kToken;
    if (IsSpace(c) || c == ',') {
      // Pushed back rather than sought over: a seek of a file costs a
      // system call, once per token of the trees.
      file->un_get_char(c);
      return HtsToken::kToken;
    }
  }
}

PattMatchQuestion* LoadQuestion(tts::FileResource* file) {
  auto question = std::make_unique<PattMatchQuestion>();
  std::string token;
  if (!RequireToken(file, &token)) return nullptr;
  question->set_name(token);
  if (!RequireToken(file, &token)) return nullptr;
  if (token != "{") return question.release();
  while (true) {
    if (!RequireToken(file, &token)) return nullptr;
    if (token == "}") break;
    // The comma between two quoted patterns arrives as an empty token of its own and is dropped
    // here, so an empty pattern cannot be loaded either.
    if (!token.empty()) question->mutable_patterns()->push_back(token);
  }
  return question.release();
}

bool LoadHtsTree(tts::FileResource* file, RegularDecisionTreeSet* set,
                 RegularDecisionTree* tree) {
  RegularTreeNode* root = new RegularTreeNode(0);
  // Given to the tree before anything is read, so a failure below leaves the root with the tree.
  // It starts as the only waiting node, so the first node line must carry number 0.
  tree->set_root(root);
  tree->set_last_created(root);
  std::vector<RegularTreeNode*> waiting = {root};
  std::string token;
  if (!RequireToken(file, &token)) {
    SONEL_ERROR("Tree ends before its body");
    return false;
  }
  if (token == "{") {
    while (true) {
      if (!RequireToken(file, &token)) {
        SONEL_ERROR("Tree ends before its closing brace");
        return false;
      }
      if (token == "}") break;
      if (!ReadNodeLine(file, token, set, tree, &waiting)) return false;
    }
  } else if (!IsDecimalInteger(token)) {
    // Neither a brace nor a number: the whole tree is one leaf. This branch returns before the
    // check of the waiting list, in which the root still stands.
    int pdf = 0;
    if (!ParseLeafPdf(token, &pdf)) return false;
    root->set_leaf_name(token);
    root->set_pdf_index(pdf);
    return true;
  } else if (!ReadNodeLine(file, token, set, tree, &waiting)) {
    return false;
  }
  // Also catches empty braces, where the root itself is still waiting, and a single node line
  // without braces that names a numbered child.
  if (!waiting.empty()) {
    // A numbered child without its own line would answer as a leaf of pdf 0.
    SONEL_ERROR("Node \"%d\" is not described", waiting.back()->node_number());
    return false;
  }
  return true;
}

bool LoadHts(tts::FileResource* file, const std::string& closing,
             RegularDecisionTreeSet* set) {
  std::string token;
  while (true) {
    const HtsToken found = ReadHtsToken(file, &token);
    if (found == HtsToken::kError) return false;
    if (found == HtsToken::kEnd) break;
    if (!closing.empty() && token == closing) break;
    if (token == "QS") {
      PattMatchQuestion* question = LoadQuestion(file);
      if (question == nullptr) {
        SONEL_ERROR("Failed to load question!");
        return false;
      }
      // A refused question still belongs to this function; its name is logged before it is
      // deleted. Node lines then use the question the set already holds.
      if (!set->questions().push_back(question)) {
        SONEL_WARN("Question already exists: '%s'", question->name().c_str());
        delete question;
      }
      continue;
    }
    if (token.find('[') == std::string::npos || token.find(']') == std::string::npos) {
      continue;
    }
    std::string header = token;
    // The token reader stops at commas, so a header with several streams comes in pieces.
    // "{*}[2].stream[1,2]" arrives as "{*}[2].stream[1", an empty token and "2]", and is joined to
    // "{*}[2].stream[1,,2]"; MakeFromTree drops the empty piece and reads 1 and 2.
    while (header.back() != ']') {
      if (!RequireToken(file, &token)) {
        SONEL_ERROR("Tree header \"%s\" ends early", header.c_str());
        return false;
      }
      header += "," + token;
    }
    TreeStreamInfo streams;
    const size_t dot = header.find('.');
    // A header without a dot, such as "{*}[2]", is valid and leaves the stream list empty.
    if (dot != std::string::npos) {
      std::string list = header.substr(dot + 1);
      const size_t open = list.find('[');
      list = open == std::string::npos ? std::string() : list.substr(open + 1);
      list = list.substr(0, list.find(']'));
      // Trees are found by their position: a tree passed over would give
      // every later state of the stream the pdfs of its neighbour.
      if (!streams.MakeFromTree(list)) {
        SONEL_ERROR("Tree header \"%s\" names no stream", header.c_str());
        return false;
      }
    }
    const int state = LeadingInt(header.c_str() + header.find('[') + 1);
    // The tree joins the set only once it has loaded whole; on a failure it is deleted here, while
    // the trees before it stay in the set.
    std::unique_ptr<RegularDecisionTree> tree(new RegularDecisionTree(state, streams));
    if (!LoadHtsTree(file, set, tree.get())) {
      SONEL_ERROR("Failed to load tree!");
      return false;
    }
    set->AddTree(tree.release());
  }
  if (set->trees().empty()) {
    SONEL_ERROR("No trees loaded!");
    return false;
  }
  return true;
}

bool SaveHtsQuestions(tts::FileResource* file, const PattMatchQuestions& questions) {
  if (file == nullptr) return false;
  std::string text;
  for (size_t i = 0; i < questions.size(); ++i) {
    const PattMatchQuestion* question = questions[i];
    // The space after the brace is needed: without it the reader would take the brace and the
    // first pattern as one token.
    text += StringPrintf("QS %s { ", question->name().c_str());
    for (size_t p = 0; p < question->patterns().size(); ++p) {
      const std::string& pattern = question->patterns()[p];
      if (!Quotable(pattern)) {
        SONEL_ERROR("Pattern \"%s\" of question \"%s\" cannot be written", pattern.c_str(),
                    question->name().c_str());
        return false;
      }
      if (p > 0) text += ",";
      text += "\"" + pattern + "\"";
    }
    text += " }\n";
  }
  text += "\n";
  // Written in one go at the end, so a pattern that cannot be written leaves the file untouched.
  return Write(file, text);
}

bool SaveHts(tts::FileResource* file, const RegularDecisionTreeSet* set, bool with_streams) {
  if (!set->questions().empty() && !SaveHtsQuestions(file, set->questions())) {
    SONEL_ERROR("Failed to save questions");
    return false;
  }
  if (set->trees().empty()) {
    SONEL_ERROR("No trees found in the tree set");
    return false;
  }
  for (const RegularDecisionTree* tree : set->trees()) {
    std::string text = StringPrintf("{*}[%d]", tree->state_number());
    if (!tree->streams().empty() && with_streams && !tree->suppress_streams()) {
      text += StringPrintf(".stream[%s]", tree->streams().ToString().c_str());
    }
    std::vector<RegularTreeNode*> nodes;
    FlattenTree(tree->root_node(), &nodes);
    // Braces go only around two or more node lines. With more than one flattened node each is
    // internal and adds a line, so this test agrees with the one on the line count that closes the
    // brace.
    text += nodes.size() > 1 ? "\n{\n" : "\n";
    int lines = 0;
    for (const RegularTreeNode* node : nodes) {
      if (node->IsLeaf()) {
        if (!Quotable(node->leaf_name())) {
          SONEL_ERROR("Leaf \"%s\" cannot be written", node->leaf_name().c_str());
          return false;
        }
        text += StringPrintf(" \"%s\"\n", node->leaf_name().c_str());
        // A leaf appears here only as the root of a tree without questions, so nothing follows it
        // and the line count stays 0.
        break;
      }
      if (node->yes() == nullptr || node->no() == nullptr || node->question() == nullptr) {
        SONEL_ERROR("Tree of state %d has an incomplete node %d", tree->state_number(),
                    node->node_number());
        return false;
      }
      // A name longer than 45 characters is not cut, and the space after it still parts it from
      // the next token.
      text += StringPrintf("%3d %-45s ", node->node_number(), node->GetName().c_str());
      // The no child goes first, in the order in which ReadNodeLine reads the two.
      const RegularTreeNode* children[2] = {node->no(), node->yes()};
      for (int c = 0; c < 2; ++c) {
        const RegularTreeNode* child = children[c];
        if (child->IsLeaf()) {
          if (!Quotable(child->leaf_name())) {
            SONEL_ERROR("Leaf \"%s\" cannot be written", child->leaf_name().c_str());
            return false;
          }
          text += StringPrintf(c == 0 ? " \"%s\" " : " \"%s\"", child->leaf_name().c_str());
        } else {
          text += StringPrintf(c == 0 ? "  %5d    " : "  %5d", child->node_number());
        }
      }
      text += "\n";
      ++lines;
    }
    text += lines >= 2 ? "}\n\n" : "\n\n";
    // Each tree is written on its own, so a later failure leaves the questions and the earlier
    // trees in the file.
    if (!Write(file, text)) {
      SONEL_ERROR("Failed to write the tree of state %d", tree->state_number());
      return false;
    }
  }
  return true;
}

PattMatchQuestion* ComposeQuestion(const std::string& name,
                                   const std::vector<std::string>& patterns) {
  return new PattMatchQuestion(name, patterns);
}

}  // namespace hmm
}  // namespace sonel
}  // namespace speech
