#include "speech/tts/engine/ssml/ssml_reader.h"

#include <expat.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "speech/tts/engine/ssml/ipa.h"

namespace speech {
namespace tts {
namespace {

// ---- The table: elements and attribute values to markup fields ----

// What an element does to the requests.
enum class Role {
  kSpeak,      // the document; xml:lang
  kParagraph,  // p: a request boundary at both ends
  kSentence,   // s: one request
  kBreak,      // the say's pause
  kProsody,    // voicemod dur_scale (1/rate), f0_scale (pitch); volume a gain
  kEmphasis,   // voicemod, by level
  kSayAs,      // a semiotic class, letters, digits or verbatim
  kSub,        // the alias as text
  kPhoneme,    // a lexicon entry of the request, said as that word
  kMark,       // a mark before the next say
  kVoice,      // lang, voice: the voice asked for its says (xml:lang, name, gender)
  kSilent,     // its content never read (metadata, meta, desc, lexicon)
  kSkipped,    // its text spoken, one warning per element name
};

struct ElementRow {
  const char* name;
  Role role;
};
const ElementRow kElements[] = {
    {"speak", Role::kSpeak},     {"p", Role::kParagraph},       {"paragraph", Role::kParagraph},
    {"s", Role::kSentence},      {"sentence", Role::kSentence}, {"break", Role::kBreak},
    {"prosody", Role::kProsody}, {"emphasis", Role::kEmphasis}, {"say-as", Role::kSayAs},
    {"sub", Role::kSub},         {"phoneme", Role::kPhoneme},   {"mark", Role::kMark},
    {"metadata", Role::kSilent}, {"meta", Role::kSilent},       {"desc", Role::kSilent},
    {"lexicon", Role::kSilent},    {"lang", Role::kVoice},         {"voice", Role::kVoice},
};

// The SSML namespace; elements of another are unknown.
const char kSsmlNamespace[] = "http://www.w3.org/2001/10/synthesis";
// Between a namespace and a local name in the names expat hands over.
constexpr char kNamespaceSeparator = '\x01';
// xml:lang as expat names it in namespace mode.
const char kXmlLang[] = "http://www.w3.org/XML/1998/namespace\x01lang";
// The text without elements gathered before it is handed on.
constexpr size_t kLongTextBytes = 16 << 10;
// The request bound of the check before a stream, when none is given.
constexpr size_t kLongestCheckedBytes = 4096;
// The longest attribute value a message quotes whole.
constexpr size_t kMaxQuotedBytes = 80;

struct Keyword {
  const char* word;
  float value;
};
// break strength: seconds of pause.
const Keyword kBreakStrengths[] = {{"none", 0.0f},   {"x-weak", 0.1f}, {"weak", 0.2f},
                                   {"medium", 0.4f}, {"strong", 0.7f}, {"x-strong", 1.2f}};
// prosody rate: speaking rate factor (dur_scale is its inverse).
const Keyword kRates[] = {{"x-slow", 0.5f}, {"slow", 0.75f},  {"medium", 1.0f},
                          {"fast", 1.5f},   {"x-fast", 2.0f}, {"default", 1.0f}};
// prosody pitch: f0 factor.
const Keyword kPitches[] = {{"x-low", 0.7f},  {"low", 0.85f},   {"medium", 1.0f},
                            {"high", 1.15f},  {"x-high", 1.3f}, {"default", 1.0f}};
// prosody volume: amplitude factor (soft -6 dB, x-soft -12 dB, loud +3 dB,
// x-loud +6 dB; the samples saturate).
const Keyword kVolumes[] = {{"silent", 0.0f},  {"x-soft", 0.25f}, {"soft", 0.5f},  {"medium", 1.0f},
                            {"loud", 1.41f},   {"x-loud", 2.0f},  {"default", 1.0f}};
// emphasis level: duration and f0 factors.
struct Emphasis {
  const char* level;
  float dur_scale;
  float f0_scale;
};
const Emphasis kEmphases[] = {{"strong", 1.2f, 1.15f},
                              {"moderate", 1.1f, 1.08f},
                              {"none", 1.0f, 1.0f},
                              {"reduced", 0.9f, 0.95f}};

// say-as interpret-as: the say field it fills.
// kTime, kTelephone, kCurrency, kMeasure: the text as plain text, which the
// engine's classifier reads as it reads the same text anywhere else, with
// what the format asks of the verbalizer put on its tokens (below).
enum class Class {
  kLetters, kCardinal, kOrdinal, kDigits, kDate, kTime, kTelephone, kCurrency, kMeasure,
  kVerbatim
};
struct ClassRow {
  const char* interpret_as;
  Class say_class;
};
const ClassRow kClasses[] = {
    {"characters", Class::kLetters}, {"spell-out", Class::kLetters},  {"letters", Class::kLetters},
    {"cardinal", Class::kCardinal},  {"number", Class::kCardinal},    {"ordinal", Class::kOrdinal},
    {"digits", Class::kDigits},      {"date", Class::kDate},          {"time", Class::kTime},
    {"telephone", Class::kTelephone}, {"currency", Class::kCurrency},
    {"measure", Class::kMeasure},    {"verbatim", Class::kVerbatim},
};
// say-as date formats.
const char* const kDateFormats[] = {"mdy", "dmy", "ymd", "md", "dm", "ym", "my", "y", "m", "d"};
// say-as time formats: the fields the text gives ("h", "hm", "hms"), then
// "12" or "24" for the clock it is read by. The clock becomes a feature of
// the time's tokens, which the verbalizer reads: "clock12" reads a time
// without am or pm in twelve hours ("15:45" "three forty five p m"),
// "clock24" in twenty-four ("3:45pm" "fifteen forty five").
const char* const kTimeFields[] = {"h", "hm", "hms"};
const char kTimeForms[] = "h, hm or hms, with 12 or 24 for the clock";
// say-as telephone format: a country calling code. The English classifier
// reads the North American plan's numbers, and others by the "+" code
// written before them.
const char kNorthAmericanCode[] = "1";
// say-as currency format: the ISO 4217 code of an amount written without
// its currency, as the classifier's currency codes (currency_codes.tsv of
// the English text-normalization data) and symbols (currencies.tsv) give
// them. A bare amount is read as "CODE amount"; a negative one as "-" and
// the symbol, the form the classifier reads.
struct Currency {
  const char* code;
  const char* symbol;  // null: none the classifier reads
};
const Currency kCurrencies[] = {{"USD", "$"},  {"EUR", "\xe2\x82\xac"}, {"GBP", "\xc2\xa3"},
                                {"JPY", "\xc2\xa5"}, {"CAD", "C$"}, {"AUD", "A$"},
                                {"INR", "\xe2\x82\xb9"}, {"CHF", nullptr}};

// The values an attribute takes, for the message that refuses another.
const char kRateForms[] = "x-slow, slow, medium, fast, x-fast, default, a number or a percentage";
const char kPitchForms[] =
    "x-low, low, medium, high, x-high, default, a relative percentage or semitones (\"+2st\")";
const char kVolumeForms[] =
    "silent, x-soft, soft, medium, loud, x-loud, default, a number 0 to 100, a relative "
    "percentage or decibels (\"-6dB\")";

// ---- Values ----

bool ParseNumber(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  // strtod takes "inf", hex and the like; SSML numbers are decimal.
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '+' && c != '-') return false;
  }
  *value = v;
  return true;
}

bool EndsWith(const std::string& text, const char* suffix, std::string* stem) {
  const size_t n = std::strlen(suffix);
  if (text.size() <= n || text.compare(text.size() - n, n, suffix) != 0) return false;
  *stem = text.substr(0, text.size() - n);
  return true;
}

bool FindKeyword(const Keyword* table, size_t size, const std::string& word, float* value) {
  for (size_t i = 0; i < size; ++i) {
    if (word == table[i].word) {
      *value = table[i].value;
      return true;
    }
  }
  return false;
}
template <size_t N>
bool FindKeyword(const Keyword (&table)[N], const std::string& word, float* value) {
  return FindKeyword(table, N, word, value);
}

// A break time: "300ms", "1.5s".
bool ParseTime(const std::string& text, float* seconds) {
  std::string stem;
  double v = 0;
  if (EndsWith(text, "ms", &stem) && ParseNumber(stem, &v) && v >= 0) {
    *seconds = static_cast<float>(v / 1000.0);
    return true;
  }
  if (EndsWith(text, "s", &stem) && ParseNumber(stem, &v) && v >= 0) {
    *seconds = static_cast<float>(v);
    return true;
  }
  return false;
}

// A signed or unsigned percentage: "+20%" relative (1.2), "150%" (1.5).
bool ParsePercent(const std::string& text, double* factor) {
  std::string stem;
  double v = 0;
  if (!EndsWith(text, "%", &stem) || !ParseNumber(stem, &v)) return false;
  const bool relative = stem[0] == '+' || stem[0] == '-';
  *factor = relative ? 1.0 + v / 100.0 : v / 100.0;
  return *factor >= 0;
}

bool ParseRate(const std::string& text, float* factor) {
  double v = 0;
  if (FindKeyword(kRates, text, factor)) return true;
  if (ParsePercent(text, &v) || (ParseNumber(text, &v) && text[0] != '+' && text[0] != '-')) {
    if (v <= 0) return false;
    *factor = static_cast<float>(v);
    return true;
  }
  return false;
}

// Pitch; "Hz" values need the voice's own pitch, which the markup cannot
// give: *hz is set and the value is not applied.
bool ParsePitch(const std::string& text, float* factor, bool* hz) {
  double v = 0;
  std::string stem;
  *hz = false;
  if (FindKeyword(kPitches, text, factor)) return true;
  if (ParsePercent(text, &v)) {
    if (v <= 0) return false;
    *factor = static_cast<float>(v);
    return true;
  }
  if (EndsWith(text, "st", &stem) && ParseNumber(stem, &v)) {
    *factor = static_cast<float>(std::pow(2.0, v / 12.0));
    return true;
  }
  if (EndsWith(text, "Hz", &stem) && ParseNumber(stem, &v)) {
    *hz = true;
    *factor = 1.0f;
    return true;
  }
  return false;
}

bool ParseVolume(const std::string& text, float* factor) {
  double v = 0;
  std::string stem;
  if (FindKeyword(kVolumes, text, factor)) return true;
  if (EndsWith(text, "dB", &stem) && ParseNumber(stem, &v)) {
    *factor = static_cast<float>(std::pow(10.0, v / 20.0));
    return true;
  }
  if (ParsePercent(text, &v)) {
    *factor = static_cast<float>(v);
    return true;
  }
  if (ParseNumber(text, &v) && v >= 0 && v <= 100) {
    *factor = static_cast<float>(v / 100.0);
    return true;
  }
  return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `text` with runs of white space as single spaces, trimmed.
std::string Collapse(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::string Digits(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

// The runs of digits of `text`, in order.
std::vector<std::string> DigitRuns(const std::string& text) {
  std::vector<std::string> runs;
  std::string run;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      run += c;
    } else if (!run.empty()) {
      runs.push_back(run);
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(run);
  return runs;
}

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Strips leading zeros, keeping one digit.
std::string NoLeadingZeros(const std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Fills `say` with the class of `text`; false when the text does not have
// that class's form (it is then spoken as text).
bool FillClass(Class say_class, const std::string& text, const std::string& format, Say* say) {
  switch (say_class) {
    case Class::kLetters:
      say->set_letters(text);
      return true;
    case Class::kVerbatim:
      say->set_verbatim(text);
      return true;
    case Class::kDigits: {
      const std::string digits = Digits(text);
      if (digits.empty()) return false;
      say->set_digit(digits);
      return true;
    }
    case Class::kCardinal:
    case Class::kOrdinal: {
      std::string number = text;
      const bool negative = !number.empty() && number[0] == '-';
      if (negative) number.erase(0, 1);
      std::string digits;
      for (size_t i = 0; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9') {
          digits += c;
        } else if (c == ',' && !digits.empty()) {
        } else if (say_class == Class::kOrdinal && !digits.empty()) {
          const std::string suffix = Lower(number.substr(i));
          if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return false;
          break;
        } else {
          return false;
        }
      }
      if (digits.empty()) return false;
      digits = (negative ? "-" : "") + NoLeadingZeros(digits);
      if (say_class == Class::kCardinal) {
        say->mutable_cardinal()->set_integer(digits);
      } else {
        if (negative) return false;
        say->mutable_ordinal()->set_integer(digits);
      }
      return true;
    }
    case Class::kDate: {
      const std::vector<std::string> runs = DigitRuns(text);
      const std::string order = format.empty() ? "mdy" : format;
      if (runs.size() != order.size()) return false;
      Date* date = say->mutable_date();
      for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == 'y') {
          date->set_year(runs[i]);
        } else {
          const int v = std::atoi(runs[i].c_str());
          if (runs[i].size() > 2 || v < 1 || v > (order[i] == 'm' ? 12 : 31)) return false;
          if (order[i] == 'm') {
            date->set_month(std::to_string(v));
          } else {
            date->set_day(std::to_string(v));
          }
        }
      }
      return true;
    }
    case Class::kTime:
    case Class::kTelephone:
    case Class::kCurrency:
    case Class::kMeasure:
      say->set_text(text);
      return true;
  }
  return false;
}

// ---- The reader ----

struct Factors {
  float dur = 1.0f;
  float f0 = 1.0f;
  float volume = 1.0f;
};

struct Frame {
  Role role;
  std::string name;
  Factors factors;
  bool skip_content = false;  // sub: the alias replaces the content
  SsmlVoice voice;            // asked for the says inside
};

class Reader {
 public:
  // With `hand_out`, each request goes to it once the next one has begun
  // (the one before the last, whose marks the document's end may yet
  // take, at the end), so that the document holds at most two.
  // `check_only`: the document is checked, no text kept but that of
  // say-as and phoneme.
  Reader(const SentenceCutter& cut, size_t max_bytes, SsmlDocument* document,
         const SsmlRequestFn* hand_out = nullptr, bool check_only = false)
      : cut_(cut), max_bytes_(max_bytes == 0 ? 0 : std::max<size_t>(max_bytes, 4)),
        document_(document), hand_out_(hand_out), check_only_(check_only) {}

  // The host stopped the stream.
  bool halted() const { return halted_; }

  ~Reader() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }

  std::string Read(const std::string& ssml) {
    std::string error = Begin();
    for (size_t at = 0; error.empty() && !done_;) error = Feed(ssml, &at);
    return error;
  }

  // Sets up the parser: the empty string or why it cannot be.
  std::string Begin() {
    // Namespace mode (a prefixed or default SSML namespace), and the
    // encoding the document declares (UTF-8 without a declaration; UTF-16,
    // ISO-8859-1 and US-ASCII as declared); expat hands over UTF-8.
    parser_ = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
    if (parser_ == nullptr) return "SSML: out of memory";
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Reader::OnStart, &Reader::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Reader::OnText);
    // A document may not declare entities, so that no reference expands
    // beyond the five of XML itself (no billion laughs).
    XML_SetEntityDeclHandler(parser_, &Reader::OnEntityDecl);
    // Nor attribute defaults, which would change what its elements say.
    XML_SetAttlistDeclHandler(parser_, &Reader::OnAttlistDecl);
    // No parameter entities, no external subset: nothing is ever loaded.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    return "";
  }

  // Parses the next piece of `ssml` from *at on (the document's end after
  // the last, when done() becomes true): the empty string, or why the
  // document is refused. In pieces, so that expat buffers no more of the
  // document than the token it is in (handed the whole, it copies it), and
  // a stream's first requests come before the rest is read.
  std::string Feed(const std::string& ssml, size_t* at) {
    constexpr size_t kPieceBytes = 64 << 10;
    const size_t n = std::min(kPieceBytes, ssml.size() - *at);
    const bool last = *at + n >= ssml.size();
    const bool ok =
        XML_Parse(parser_, ssml.data() + *at, static_cast<int>(n), last) == XML_STATUS_OK;
    *at += n;
    std::string error;
    if (stopped_) {
      error = error_;
    } else if (!ok) {
      error = "SSML is not well formed at line " +
              std::to_string(XML_GetCurrentLineNumber(parser_)) + ", column " +
              std::to_string(XML_GetCurrentColumnNumber(parser_) + 1) + ": " +
              XML_ErrorString(XML_GetErrorCode(parser_));
    } else if (last && !saw_speak_) {
      error = "SSML: the document's root element is <" + root_ + ">, not <speak>";
    }
    if (!error.empty() || halted_ || last) {
      done_ = true;
      XML_ParserFree(parser_);
      parser_ = nullptr;
    }
    if (halted_) return "";
    if (!error.empty() || !last) return error;
    Close();
    if (!pending_marks_.empty()) {
      if (document_->requests.empty()) document_->requests.emplace_back();
      SsmlRequest& last_request = document_->requests.back();
      for (SsmlMark& mark : pending_marks_) {
        mark.say = last_request.sentence.say_size();
        last_request.marks.push_back(mark);
      }
    }
    HandOut(0);
    return "";
  }
  bool done() const { return done_; }

 private:
  static void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reader*>(user)->Start(name, attributes);
  }
  static void OnEnd(void* user, const XML_Char* name) { static_cast<Reader*>(user)->End(name); }
  static void OnAttlistDecl(void* user, const XML_Char*, const XML_Char*, const XML_Char*,
                            const XML_Char*, int) {
    static_cast<Reader*>(user)->Fail(
        "the document declares attributes, which SSML input may not");
  }
  static void OnText(void* user, const XML_Char* text, int length) {
    Reader* reader = static_cast<Reader*>(user);
    if (reader->stopped_) return;
    if (!reader->stack_.empty() && reader->stack_.back().skip_content) return;
    if (reader->capturing_ > 0) {
      reader->captured_.append(text, length);
      return;
    }
    // A check needs no text outside say-as and phoneme.
    if (reader->check_only_) return;
    reader->text_.append(text, length);
    if (reader->text_.size() > kLongTextBytes) reader->FlushLongText();
  }

  // A long run of text without elements, handed on up to its last white
  // space, so that a stream's first requests come before the run's end
  // (the sentence cut there is decided when the rest comes, as before an
  // element).
  void FlushLongText() {
    size_t end = text_.size();
    while (end > 0 && !IsSpace(text_[end - 1])) --end;
    if (end == 0) return;
    std::string rest = text_.substr(end);
    text_.resize(end);
    FlushText();
    text_ = std::move(rest);
  }
  static void OnEntityDecl(void* user, const XML_Char*, int, const XML_Char*, int,
                           const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Reader*>(user)->Fail("the document declares an entity, which SSML input may not");
  }

  // Stops the parse with `message`, placed at the current line and column:
  // a document that is not well formed (an entity declaration), or one with
  // a value this reader does not know.
  void Fail(const std::string& message, bool bad_value = false) {
    if (stopped_) return;
    stopped_ = true;
    const std::string line = std::to_string(XML_GetCurrentLineNumber(parser_));
    const std::string column = std::to_string(XML_GetCurrentColumnNumber(parser_) + 1);
    error_ = bad_value ? message + " (line " + line + ", column " + column + ")"
                       : "SSML is not well formed at line " + line + ", column " + column + ": " +
                             message;
    XML_StopParser(parser_, XML_FALSE);
  }
  void BadValue(const std::string& element, const std::string& attribute, const std::string& value,
                const std::string& forms) {
    Fail("SSML: <" + element + "> has an unknown " + attribute + " value \"" + Quoted(value) +
             "\" (" + forms + ")",
         true);
  }
  // `value`, cut to kMaxQuotedBytes at a character's start ("..." after).
  static std::string Quoted(const std::string& value) {
    if (value.size() <= kMaxQuotedBytes) return value;
    size_t end = kMaxQuotedBytes;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    return value.substr(0, end) + "...";
  }

  void Warn(const std::string& key, const std::string& line) {
    if (warned_.insert(key).second) document_->warnings.push_back(line);
  }

  // The value of attribute `name` (unprefixed, or "xml:lang").
  static const char* Attribute(const XML_Char** attributes, const char* name) {
    const char* wanted = std::strcmp(name, "xml:lang") == 0 ? kXmlLang : name;
    for (int i = 0; attributes[i] != nullptr; i += 2) {
      if (std::strcmp(attributes[i], wanted) == 0) return attributes[i + 1];
    }
    return nullptr;
  }

  // An element's name without the SSML namespace ("speak"); an element of
  // another namespace keeps it, and so is no element of the table.
  static std::string LocalName(const char* name) {
    const char* separator = std::strchr(name, kNamespaceSeparator);
    if (separator == nullptr) return name;
    const std::string space(name, separator - name);
    return space == kSsmlNamespace ? std::string(separator + 1)
                                   : "{" + space + "}" + (separator + 1);
  }

  Factors Current() const { return stack_.empty() ? Factors() : stack_.back().factors; }

  void Start(const char* qualified_name, const XML_Char** attributes) {
    if (stopped_) return;
    const std::string local = LocalName(qualified_name);
    const char* name = local.c_str();
    if (static_cast<int>(stack_.size()) >= kMaxSsmlDepth) {
      Fail("SSML nests elements deeper than " + std::to_string(kMaxSsmlDepth), true);
      return;
    }
    if (root_.empty()) root_ = name;
    Frame frame{Role::kSkipped, name, Current(), false,
                stack_.empty() ? SsmlVoice() : stack_.back().voice};
    for (const ElementRow& row : kElements) {
      if (std::strcmp(row.name, name) == 0) frame.role = row.role;
    }
    if (const char* lang = Attribute(attributes, "xml:lang")) frame.voice.language = lang;
    if (frame.role == Role::kVoice && local == "voice") {
      if (const char* voice = Attribute(attributes, "name")) frame.voice.name = voice;
      if (const char* gender = Attribute(attributes, "gender")) frame.voice.gender = gender;
    }
    if (!stack_.empty() && stack_.back().skip_content) {
      // Inside content that is not read: nothing of it counts.
      frame.role = Role::kSkipped;
      frame.skip_content = true;
      stack_.push_back(frame);
      return;
    }
    if (capturing_ > 0) {
      // Inside say-as, sub or phoneme, elements add their text only.
      stack_.push_back(frame);
      stack_.back().role = Role::kSkipped;
      ++capturing_;
      return;
    }
    FlushText();
    switch (frame.role) {
      case Role::kSpeak:
        if (stack_.empty()) {
          saw_speak_ = true;
          if (const char* lang = Attribute(attributes, "xml:lang")) document_->language = lang;
          for (const char* unused : {"startmark", "endmark"}) {
            if (Attribute(attributes, unused) != nullptr) {
              Warn(std::string("speak ") + unused, std::string("SSML: <speak> ") + unused +
                                                       " is not honoured by this engine; the "
                                                       "whole document is spoken");
            }
          }
        }
        break;
      case Role::kParagraph:
      case Role::kSentence:
        word_open_ = false;
        Close();
        if (frame.role == Role::kSentence) ++in_sentence_;
        break;
      case Role::kBreak:
        Break(attributes);
        break;
      case Role::kProsody:
        Prosody(attributes, &frame.factors);
        break;
      case Role::kEmphasis: {
        const char* level = Attribute(attributes, "level");
        const std::string value = level == nullptr ? "moderate" : level;
        bool found = false;
        for (const Emphasis& row : kEmphases) {
          if (value == row.level) {
            frame.factors.dur *= row.dur_scale;
            frame.factors.f0 *= row.f0_scale;
            found = true;
          }
        }
        if (!found) BadValue(name, "level", value, "strong, moderate, none or reduced");
        break;
      }
      case Role::kSayAs:
      case Role::kPhoneme:
        word_open_ = false;
        StartCapture(frame.role, attributes);
        ++capturing_;
        break;
      case Role::kSub: {
        const char* alias = Attribute(attributes, "alias");
        if (alias == nullptr) {
          Fail("SSML: <sub> has no alias attribute", true);
          break;
        }
        word_open_ = false;
        text_ = alias;
        FlushText();
        word_open_ = false;
        frame.skip_content = true;
        break;
      }
      case Role::kMark: {
        const char* mark = Attribute(attributes, "name");
        if (mark == nullptr) {
          Fail("SSML: <mark> has no name attribute", true);
          break;
        }
        AddMark(mark);
        break;
      }
      case Role::kSilent:
        // lexicon would load a file of pronunciations, which this reader
        // never does; the others describe the document.
        if (local == "lexicon") {
          Warn(name, "SSML: <lexicon> is not honoured by this engine");
        }
        frame.skip_content = true;
        break;
      case Role::kVoice:
        break;
      case Role::kSkipped:
        Warn(name, std::string("SSML: <") + name +
                       "> is not honoured by this engine; its text is spoken");
        break;
    }
    stack_.push_back(frame);
  }

  void End(const char*) {
    if (stopped_ || stack_.empty()) return;
    if (capturing_ > 0) {
      stack_.pop_back();
      --capturing_;
      if (capturing_ == 0) EndCapture();
      word_open_ = false;
      return;
    }
    // The element's own text, with its own factors.
    FlushText();
    const Frame frame = stack_.back();
    stack_.pop_back();
    if (frame.role == Role::kSentence || frame.role == Role::kParagraph) {
      word_open_ = false;
      Close();
      if (frame.role == Role::kSentence) --in_sentence_;
    }
  }

  void Break(const XML_Char** attributes) {
    float seconds = 0.4f;
    if (const char* time = Attribute(attributes, "time")) {
      if (!ParseTime(time, &seconds)) {
        BadValue("break", "time", time, "a time such as \"300ms\" or \"1.5s\"");
        return;
      }
    } else if (const char* strength = Attribute(attributes, "strength")) {
      if (!FindKeyword(kBreakStrengths, strength, &seconds)) {
        BadValue("break", "strength", strength, "none, x-weak, weak, medium, strong or x-strong");
        return;
      }
    }
    if (seconds <= 0) return;
    Say* say = NewSay(1.0f);
    say->set_pause(seconds);
  }

  void Prosody(const XML_Char** attributes, Factors* factors) {
    float value = 1.0f;
    if (const char* rate = Attribute(attributes, "rate")) {
      if (!ParseRate(rate, &value)) return BadValue("prosody", "rate", rate, kRateForms);
      factors->dur /= value;
    }
    if (const char* pitch = Attribute(attributes, "pitch")) {
      bool hz = false;
      if (!ParsePitch(pitch, &value, &hz)) return BadValue("prosody", "pitch", pitch, kPitchForms);
      if (hz) {
        Warn("pitch Hz", std::string("SSML: <prosody> pitch \"") + pitch +
                             "\" in Hz is not applied (give a percentage or semitones)");
      }
      factors->f0 *= value;
    }
    if (const char* volume = Attribute(attributes, "volume")) {
      if (!ParseVolume(volume, &value)) {
        return BadValue("prosody", "volume", volume, kVolumeForms);
      }
      factors->volume *= value;
    }
    for (const char* unused : {"contour", "range", "duration"}) {
      if (Attribute(attributes, unused) != nullptr) {
        Warn(std::string("prosody ") + unused,
             std::string("SSML: <prosody> ") + unused + " is not honoured by this engine");
      }
    }
  }

  void StartCapture(Role role, const XML_Char** attributes) {
    captured_.clear();
    capture_role_ = role;
    capture_class_valid_ = false;
    capture_format_.clear();
    capture_ph_.clear();
    capture_alphabet_.clear();
    capture_interpret_.clear();
    capture_features_.clear();
    capture_country_.clear();
    capture_currency_ = nullptr;
    if (role == Role::kSayAs) {
      const char* interpret = Attribute(attributes, "interpret-as");
      if (interpret == nullptr) {
        Fail("SSML: <say-as> has no interpret-as attribute", true);
        return;
      }
      capture_interpret_ = interpret;
      for (const ClassRow& row : kClasses) {
        if (capture_interpret_ == row.interpret_as) {
          capture_class_ = row.say_class;
          capture_class_valid_ = true;
        }
      }
      if (const char* format = Attribute(attributes, "format")) capture_format_ = format;
      if (capture_class_valid_ && capture_class_ == Class::kDate && !capture_format_.empty()) {
        bool known = false;
        for (const char* f : kDateFormats) known = known || capture_format_ == f;
        if (!known) {
          BadValue("say-as", "format", capture_format_,
                   "mdy, dmy, ymd, md, dm, ym, my, y, m or d");
        }
      }
      if (capture_class_valid_) ReadClassAttributes(attributes);
    } else {
      const char* ph = Attribute(attributes, "ph");
      if (ph == nullptr) {
        Fail("SSML: <phoneme> has no ph attribute", true);
        return;
      }
      capture_ph_ = ph;
      const char* alphabet = Attribute(attributes, "alphabet");
      capture_alphabet_ = alphabet == nullptr ? "ipa" : alphabet;
      if (capture_alphabet_ != "ipa" && capture_alphabet_ != "x-ttsengine") {
        BadValue("phoneme", "alphabet", capture_alphabet_, "ipa or x-ttsengine");
      }
    }
  }

  // What a say-as's format and detail ask of the classified classes (the
  // features of the time's tokens, the currency of a bare amount, the
  // country of a number); a value the classifier has no counterpart for is
  // warned once and the text read without it.
  void ReadClassAttributes(const XML_Char** attributes) {
    const Class say_class = capture_class_;
    const bool classified = say_class == Class::kDate || say_class == Class::kTime ||
                            say_class == Class::kTelephone || say_class == Class::kCurrency ||
                            say_class == Class::kMeasure;
    if (!classified) return;
    const std::string element = "SSML: <say-as interpret-as=\"" + capture_interpret_ + "\"> ";
    if (const char* detail = Attribute(attributes, "detail")) {
      Warn("say-as " + capture_interpret_ + " detail " + Quoted(detail),
           element + "detail \"" + Quoted(detail) +
               "\" is not honoured by this engine; the text is read without it");
    }
    const std::string& format = capture_format_;
    if (format.empty() || say_class == Class::kDate) return;
    // Keys cut as messages are: a long value costs no more than its message.
    const std::string key = "say-as " + capture_interpret_ + " format " + Quoted(format);
    switch (say_class) {
      case Class::kTime: {
        std::string fields = format;
        std::string clock;
        if (fields.size() > 2 &&
            (fields.compare(fields.size() - 2, 2, "12") == 0 ||
             fields.compare(fields.size() - 2, 2, "24") == 0)) {
          clock = fields.substr(fields.size() - 2);
          fields.resize(fields.size() - 2);
        }
        bool known = false;
        for (const char* f : kTimeFields) known = known || fields == f;
        if (!known) {
          Warn(key, element + "format \"" + Quoted(format) + "\" is not known (" + kTimeForms +
                        "); the time is read as written");
        } else if (!clock.empty()) {
          capture_features_ = "clock" + clock;
        }
        return;
      }
      case Class::kTelephone: {
        const std::string code = format[0] == '+' ? format.substr(1) : format;
        const bool digits = !code.empty() && code.size() <= 3 && Digits(code) == code;
        if (digits && code == kNorthAmericanCode) return;
        if (digits) {
          // Honoured when the number gives the same code itself.
          capture_country_ = code;
          return;
        }
        Warn(key, element + "format \"" + Quoted(format) +
                      "\" is not a country calling code; the number is read as written");
        return;
      }
      case Class::kCurrency: {
        std::string code = format;
        for (char& c : code) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        for (const Currency& currency : kCurrencies) {
          if (code == currency.code) {
            capture_currency_ = &currency;
            return;
          }
        }
        std::string codes;
        for (const Currency& currency : kCurrencies) {
          codes += (codes.empty() ? "" : ", ") + std::string(currency.code);
        }
        Warn(key, element + "format \"" + Quoted(format) +
                      "\" is not a currency this engine names (" + codes +
                      "); the amount is read as written");
        return;
      }
      case Class::kMeasure:
        Warn(key, element + "format \"" + Quoted(format) +
                      "\" is not honoured by this engine (the unit is read from the text); the "
                      "text is read without it");
        return;
      default:
        return;
    }
  }

  // Whether `text` is an amount without a currency: digits, with grouping
  // commas and a decimal point, and a scale word the classifier reads
  // after it ("3.5 billion").
  static bool BareAmount(const std::string& text) {
    const size_t space = text.find(' ');
    const std::string number = text.substr(0, space);
    if (number.empty() || Digits(number).empty()) return false;
    for (char c : number) {
      if (!(c >= '0' && c <= '9') && c != ',' && c != '.') return false;
    }
    if (space == std::string::npos) return true;
    const std::string scale = text.substr(space + 1);
    for (const char* word : {"thousand", "million", "billion", "trillion"}) {
      if (scale == word) return true;
    }
    return false;
  }

  // The text of a classified say-as as the format asks (see
  // ReadClassAttributes).
  std::string ClassifiedText(const std::string& text) {
    if (capture_currency_ != nullptr && !text.empty()) {
      const bool negative = text[0] == '-';
      if (BareAmount(negative ? text.substr(1) : text)) {
        if (!negative) return std::string(capture_currency_->code) + " " + text;
        if (capture_currency_->symbol != nullptr) {
          return "-" + std::string(capture_currency_->symbol) + text.substr(1);
        }
        Warn("say-as currency negative " + Quoted(capture_format_),
             "SSML: <say-as interpret-as=\"currency\"> format \"" + Quoted(capture_format_) +
                 "\": a negative amount of it is not read by this engine; the amount is read as "
                 "written");
      }
    }
    if (!capture_features_.empty() && std::count(text.begin(), text.end(), ':') >= 2) {
      // The classifier reads hours and minutes: a clock put on a time with
      // seconds would fall between its parts.
      capture_features_.clear();
      Warn("say-as time seconds " + Quoted(capture_format_),
           "SSML: <say-as interpret-as=\"time\"> format \"" + Quoted(capture_format_) +
               "\": a time with seconds is not read in another clock by this engine; the time "
               "is read as written");
    }
    if (!capture_country_.empty()) {
      // The number's own code, after white space.
      const size_t first = text.find_first_not_of(' ');
      const bool same = first != std::string::npos && text[first] == '+' &&
                        text.compare(first + 1, capture_country_.size(), capture_country_) == 0 &&
                        (first + 1 + capture_country_.size() == text.size() ||
                         !(text[first + 1 + capture_country_.size()] >= '0' &&
                           text[first + 1 + capture_country_.size()] <= '9'));
      if (!same) {
        Warn("say-as telephone format " + capture_country_,
             "SSML: <say-as interpret-as=\"telephone\"> format \"" + Quoted(capture_format_) +
                 "\" is not honoured by this engine (it reads North American numbers, and others "
                 "by the + code written before them); the number is read as written");
      }
    }
    return text;
  }

  void EndCapture() {
    const std::string text = Collapse(captured_);
    captured_.clear();
    const Factors factors = Current();
    if (capture_role_ == Role::kSayAs) {
      if (text.empty()) return;
      if (!capture_class_valid_) {
        Warn("interpret-as " + capture_interpret_,
             "SSML: <say-as> interpret-as \"" + capture_interpret_ +
                 "\" is not known; its text is spoken as plain text");
        AddText(text, factors);
        return;
      }
      Say say;
      if (!FillClass(capture_class_, ClassifiedText(text), capture_format_, &say)) {
        Warn("say-as " + capture_interpret_ + " " + text,
             "SSML: <say-as interpret-as=\"" + capture_interpret_ + "\"> on \"" + text +
                 "\" does not have that form; it is spoken as plain text");
        AddText(text, factors);
        return;
      }
      if (!capture_features_.empty()) say.set_morphosyntactic_features(capture_features_);
      Say* added = NewSay(factors.volume);
      *added = say;
      SetVoiceMod(factors, added);
      return;
    }
    // phoneme: an entry of the request's lexicon, said as that word.
    std::string pronunciation, reason, dropped;
    const bool engine_phonemes = capture_alphabet_ == "x-ttsengine";
    if (engine_phonemes && !IsAsciiText(capture_ph_)) {
      // A reading in kana (Japanese): the text said is the reading.
      AddText(Collapse(capture_ph_), factors);
      return;
    }
    if (!(engine_phonemes ? EnginePhonemesToLexicon(capture_ph_, &pronunciation, &reason)
                          : IpaToLexicon(capture_ph_, &pronunciation, &reason, &dropped))) {
      Fail("SSML: <phoneme> has an unknown ph value \"" + Quoted(capture_ph_) + "\" (" +
               reason + ")",
           true);
      return;
    }
    if (!dropped.empty()) {
      Warn("ipa dropped " + dropped,
           "SSML: <phoneme> IPA diacritics " + dropped + " have no phoneme of this voice; dropped");
    }
    if (!RequestOpen()) Open();
    SsmlRequest& request = document_->requests.back();
    // The entry's id is the word it stands for, which --print=words shows;
    // a second pronunciation of the same word in one request, or a text
    // that is not one word, gets a numbered id.
    std::string id = text;
    bool plain_word = !text.empty();
    for (char c : text) plain_word = plain_word && !IsSpace(c);
    for (const LexiconProto::Entry& other : request.sentence.entry()) {
      plain_word = plain_word && other.id() != id;
    }
    if (!plain_word) id = "ssml_phoneme_" + std::to_string(++phonemes_);
    LexiconProto::Entry* entry = request.sentence.add_entry();
    entry->set_id(id);
    entry->set_c("SSML phoneme");
    // The ids the lexicons give a word's first pronunciation and spelling
    // ("en-US.0", "en.0"): of the document's language, English by default.
    const std::string region = LanguageRegion(document_->language);
    LexiconProto::Pronunciation* p = entry->add_p();
    p->set_id(region + ".0");
    p->set_v(pronunciation);
    if (!text.empty()) {
      LexiconProto::Spelling* s = entry->add_s();
      s->set_id(region.substr(0, region.find('-')) + ".0");
      s->set_v(text);
    }
    Say* say = NewSay(factors.volume);
    say->set_words(id);
    SetVoiceMod(factors, say);
  }

  // "en-US" of "en-us", "en_US" or "en-US"; "en-US" for an empty or
  // malformed tag.
  static std::string LanguageRegion(const std::string& tag) {
    if (tag.size() != 5 || (tag[2] != '-' && tag[2] != '_')) return "en-US";
    std::string out = Lower(tag.substr(0, 2)) + "-";
    for (char c : tag.substr(3)) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return out;
  }

  static bool IsAsciiText(const std::string& text) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  static void SetVoiceMod(const Factors& factors, Say* say) {
    if (factors.dur != 1.0f) say->mutable_voicemod()->set_dur_scale(factors.dur);
    if (factors.f0 != 1.0f) say->mutable_voicemod()->set_f0_scale(factors.f0);
  }

  bool RequestOpen() const { return open_; }
  void Open() {
    document_->requests.emplace_back();
    open_ = true;
    last_text_say_ = -1;
    request_bytes_ = 0;
    SsmlRequest& request = document_->requests.back();
    for (SsmlMark& mark : pending_marks_) {
      mark.say = 0;
      request.marks.push_back(mark);
    }
    pending_marks_.clear();
  }
  // Hands the requests but the last `keep` to the host, in order.
  void HandOut(size_t keep) {
    if (hand_out_ == nullptr || halted_) return;
    std::vector<SsmlRequest>& requests = document_->requests;
    size_t given = 0;
    while (given + keep < requests.size()) {
      if (!(*hand_out_)(std::move(requests[given++]))) {
        halted_ = true;
        if (parser_ != nullptr) XML_StopParser(parser_, XML_FALSE);
        stopped_ = true;
        break;
      }
    }
    requests.erase(requests.begin(), requests.begin() + given);
  }

  // Ends the current request; its marks after its last say wait for the
  // next request's first say.
  void Close() {
    if (!open_) return;
    open_ = false;
    SsmlRequest& request = document_->requests.back();
    while (!request.marks.empty() && request.marks.back().say >= request.sentence.say_size()) {
      pending_marks_.insert(pending_marks_.begin(), request.marks.back());
      request.marks.pop_back();
    }
    if (request.sentence.say_size() == 0) {
      // Nothing to say: its marks wait, the request goes.
      for (auto it = request.marks.rbegin(); it != request.marks.rend(); ++it) {
        pending_marks_.insert(pending_marks_.begin(), *it);
      }
      document_->requests.pop_back();
    }
    HandOut(1);
  }

  Say* NewSay(float volume) {
    // A check keeps no request: a long one is let go as it grows.
    if (check_only_ && open_ && document_->requests.back().sentence.say_size() >= 64) Close();
    if (!open_) Open();
    SsmlRequest& request = document_->requests.back();
    request.volume.push_back(volume);
    request.voices.push_back(stack_.empty() ? SsmlVoice() : stack_.back().voice);
    return request.sentence.add_say();
  }

  void AddMark(const std::string& name) {
    if (open_) {
      SsmlRequest& request = document_->requests.back();
      request.marks.push_back({name, request.sentence.say_size()});
    } else {
      pending_marks_.push_back({name, 0});
    }
  }

  // A text say, joined to the say before when that is text with the same
  // factors and no mark lies between.
  void AddText(const std::string& whole, const Factors& factors) {
    if (whole.empty()) return;
    // Within the bound: the request is cut before a word (after a clause
    // mark where one lies near enough), as the cutter cuts plain text; a
    // mark, a break or a prosody change keeps its place across the cut.
    // The text is walked by offsets, so a long one costs its length.
    std::string_view rest(whole);
    while (max_bytes_ > 0 && open_ && request_bytes_ + 1 + rest.size() > max_bytes_) {
      const size_t room = request_bytes_ + 1 >= max_bytes_ ? 0 : max_bytes_ - request_bytes_ - 1;
      const size_t cut = CutWithin(rest, room, request_bytes_ == 0);
      if (cut > 0) AddBoundedText(std::string(rest.substr(0, cut)), factors);
      Close();
      rest = TrimStart(rest.substr(cut));
      if (rest.empty()) return;
    }
    while (max_bytes_ > 0 && rest.size() > max_bytes_) {
      const size_t cut = CutWithin(rest, max_bytes_, true);
      AddBoundedText(std::string(rest.substr(0, cut)), factors);
      Close();
      rest = TrimStart(rest.substr(cut));
    }
    if (!rest.empty()) AddBoundedText(std::string(rest), factors);
  }

  // `text` without its leading spaces (collapsed text has single ones).
  static std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
  }

  // Where to cut `text` so that its first part holds at most `room` bytes:
  // after the last clause mark (",", ";", ":" before a space) within it,
  // else at its last space, else (`must`: nothing of the request before
  // it) at the last character boundary; 0 to cut before the text.
  static size_t CutWithin(std::string_view text, size_t room, bool must) {
    if (room >= text.size()) return text.size();
    size_t clause = std::string::npos, space = std::string::npos;
    for (size_t i = 1; i <= room && i < text.size(); ++i) {
      if (text[i] != ' ') continue;
      space = i;
      const char before = text[i - 1];
      if (before == ',' || before == ';' || before == ':') clause = i;
    }
    // A clause mark in the last third of the room, else a space.
    if (clause != std::string::npos && clause * 3 >= room * 2) return clause;
    if (space != std::string::npos) return space;
    if (!must) return 0;
    size_t at = std::max<size_t>(room, 1);
    while (at > 1 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
  }

  void AddBoundedText(const std::string& text, const Factors& factors) {
    if (text.empty()) return;
    if (!open_) Open();
    if (request_bytes_ > 0) ++request_bytes_;
    request_bytes_ += text.size();
    {
      SsmlRequest& request = document_->requests.back();
      const int n = request.sentence.say_size();
      const bool mark_between = !request.marks.empty() && request.marks.back().say == n;
      const SsmlVoice voice = stack_.empty() ? SsmlVoice() : stack_.back().voice;
      const bool same_voice = n > 0 && request.voices[n - 1].language == voice.language &&
                              request.voices[n - 1].name == voice.name &&
                              request.voices[n - 1].gender == voice.gender;
      // A say whose features a say-as asked for takes no other text.
      if (n > 0 && !mark_between && request.sentence.say(n - 1).has_text() &&
          !request.sentence.say(n - 1).has_morphosyntactic_features() &&
          request.volume[n - 1] == factors.volume && same_voice) {
        Say probe;
        probe.set_text("");
        SetVoiceMod(factors, &probe);
        Say* last = request.sentence.mutable_say(n - 1);
        if (last->voicemod().SerializeAsString() == probe.voicemod().SerializeAsString() &&
            last->has_voicemod() == probe.has_voicemod()) {
          // In place: a document of many pieces is read in linear time.
          last->mutable_text()->append(" ").append(text);
          last_text_say_ = n - 1;
          return;
        }
      }
    }
    Say* say = NewSay(factors.volume);
    say->set_text(text);
    SetVoiceMod(factors, say);
    last_text_say_ = document_->requests.back().sentence.say_size() - 1;
  }

  // The text gathered since the last element, as says: outside `s`, cut
  // into sentences, each ending its request but the last.
  void FlushText() {
    if (text_.empty()) return;
    const bool leading_space = IsSpace(text_[0]);
    std::string text = Collapse(text_);
    // An element inside a word ("re<emphasis>mark</emphasis>able",
    // "to<break/>day") leaves the word whole: its first piece joins the
    // text say the word began in (with that say's factors; a break or a
    // mark between comes after the word).
    const bool glued = word_open_ && !text.empty() && WordCharacterAt(text_, 0);
    word_open_ = !text.empty() && WordCharacterAt(text_, text_.size() - 1);
    const bool trailing_space = IsSpace(text_.back());
    text_.clear();
    // White space after a sentence mark, in a text of its own.
    if (text.empty()) tail_spaced_ = tail_spaced_ || leading_space;
    if (glued && open_ && last_text_say_ >= 0 &&
        last_text_say_ < document_->requests.back().sentence.say_size()) {
      const size_t space = text.find(' ');
      document_->requests.back()
          .sentence.mutable_say(last_text_say_)
          ->mutable_text()
          ->append(text, 0, space);
      text = space == std::string::npos ? "" : text.substr(space + 1);
    }
    if (text.empty()) return;
    // A sentence mark before the element: the cutter decides, on the word
    // before it and this text's first, whether the sentence ended there.
    if (!sentence_tail_.empty() && (tail_spaced_ || leading_space) && open_ && in_sentence_ == 0 &&
        cut_) {
      const std::string probe = sentence_tail_ + " " + text.substr(0, text.find(' '));
      if (cut_(probe).size() > 1) Close();
    }
    sentence_tail_.clear();
    const Factors factors = Current();
    if (in_sentence_ > 0 || !cut_) {
      AddText(text, factors);
      return;
    }
    const std::vector<std::string> pieces = cut_(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
      AddText(pieces[i], factors);
      if (i + 1 < pieces.size() || EndsSentence(pieces[i])) Close();
    }
    if (!pieces.empty() && open_ && EndsWithSentenceMark(pieces.back())) {
      const size_t space = pieces.back().rfind(' ');
      sentence_tail_ = space == std::string::npos ? pieces.back() : pieces.back().substr(space + 1);
      tail_spaced_ = trailing_space;
    }
  }

  // Whether `piece` ends with '.', '!' or '?' (then any closing quotes or
  // brackets).
  static bool EndsWithSentenceMark(const std::string& piece) {
    size_t end = piece.size();
    while (end > 0 && (piece[end - 1] == '"' || piece[end - 1] == '\'' ||
                       piece[end - 1] == ')' || piece[end - 1] == ']')) {
      --end;
    }
    return end > 0 && (piece[end - 1] == '.' || piece[end - 1] == '!' || piece[end - 1] == '?');
  }

  // Whether the character of `text` at byte `at` (or the one it is part
  // of) is a letter or digit of a script that spaces its words: ASCII,
  // Latin, Greek, Cyrillic (U+00C0 to U+052F). Words of scripts without
  // spaces (Japanese) end at every element.
  static bool WordCharacterAt(const std::string& text, size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return std::isalnum(lead) != 0;
    if (lead < 0xC3 || lead > 0xD4 || at + 1 >= text.size()) return false;
    const unsigned code =
        ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3F);
    return code >= 0xC0 && code <= 0x52F && code != 0xD7 && code != 0xF7;
  }

  // Whether a piece ends with a full-width sentence mark, which ends its
  // sentence whatever follows (an element after it).
  static bool EndsSentence(const std::string& piece) {
    for (const char* mark : {"\xe3\x80\x82", "\xef\xbc\x81", "\xef\xbc\x9f"}) {
      const size_t n = std::strlen(mark);
      if (piece.size() >= n && piece.compare(piece.size() - n, n, mark) == 0) return true;
    }
    return false;
  }

  const SentenceCutter cut_;
  // The most bytes of text one request holds (0: no bound).
  const size_t max_bytes_;
  SsmlDocument* const document_;
  const SsmlRequestFn* const hand_out_;
  const bool check_only_;
  bool halted_ = false;
  bool done_ = false;
  // The bytes of text of the open request.
  size_t request_bytes_ = 0;
  // The last word of the text before an element when it ends with a
  // sentence mark: whether the sentence ends there is decided by the
  // cutter when the next text comes.
  std::string sentence_tail_;
  XML_Parser parser_ = nullptr;
  std::vector<Frame> stack_;
  std::string text_;
  bool open_ = false;
  int in_sentence_ = 0;
  // The text so far ends inside a word, which began in say last_text_say_
  // of the open request.
  bool word_open_ = false;
  int last_text_say_ = -1;
  // White space followed sentence_tail_.
  bool tail_spaced_ = false;
  std::vector<SsmlMark> pending_marks_;
  std::set<std::string> warned_;
  bool saw_speak_ = false;
  std::string root_;
  int phonemes_ = 0;
  // The element whose text is being gathered (say-as, phoneme).
  int capturing_ = 0;
  std::string captured_;
  Role capture_role_ = Role::kSayAs;
  bool capture_class_valid_ = false;
  Class capture_class_ = Class::kLetters;
  std::string capture_interpret_, capture_format_, capture_ph_, capture_alphabet_;
  // What the say-as's format asks (ReadClassAttributes).
  std::string capture_features_, capture_country_;
  const Currency* capture_currency_ = nullptr;
  // A stop asked by a handler.
  bool stopped_ = false;
  std::string error_;
};

}  // namespace

std::string ReadSsml(const std::string& ssml, const SentenceCutter& cut, SsmlDocument* document,
                     size_t max_bytes) {
  *document = SsmlDocument();
  Reader reader(cut, max_bytes, document);
  std::string error = reader.Read(ssml);
  if (!error.empty()) *document = SsmlDocument();
  return error;
}

std::string CheckSsml(const std::string& ssml, size_t max_bytes, SsmlDocument* document) {
  // Each request is dropped as it ends; the bound without the cutter keeps
  // them small.
  *document = SsmlDocument();
  const SsmlRequestFn drop = [](SsmlRequest&&) { return true; };
  Reader check(nullptr, max_bytes == 0 ? kLongestCheckedBytes : max_bytes, document, &drop,
               true);
  const std::string error = check.Read(ssml);
  if (!error.empty()) *document = SsmlDocument();
  return error;
}

std::string StreamSsml(const std::string& ssml, const SentenceCutter& cut, size_t max_bytes,
                       const SsmlRequestFn& request) {
  SsmlDocument streamed;
  Reader reader(cut, max_bytes, &streamed, &request);
  return reader.Read(ssml);
}

struct SsmlStream::State {
  State(const std::string& ssml, const SentenceCutter& cut, size_t max_bytes)
      : text(ssml),
        hand_out([this](SsmlRequest&& request) {
          ready.push_back(std::move(request));
          return true;
        }),
        reader(cut, max_bytes, &document, &hand_out) {}
  const std::string& text;
  size_t at = 0;
  SsmlDocument document;
  std::deque<SsmlRequest> ready;
  const SsmlRequestFn hand_out;
  Reader reader;
  std::string error;
};

SsmlStream::SsmlStream(const std::string& ssml, const SentenceCutter& cut, size_t max_bytes)
    : state_(new State(ssml, cut, max_bytes)) {
  state_->error = state_->reader.Begin();
}

SsmlStream::~SsmlStream() = default;

bool SsmlStream::Next(SsmlRequest* request) {
  State& s = *state_;
  while (s.ready.empty() && s.error.empty() && !s.reader.done()) {
    s.error = s.reader.Feed(s.text, &s.at);
  }
  if (s.ready.empty()) return false;
  *request = std::move(s.ready.front());
  s.ready.pop_front();
  return true;
}

const std::string& SsmlStream::error() const { return state_->error; }

bool LooksLikeSsml(const std::string& text) {
  size_t i = 0;
  if (text.compare(0, 3, "\xef\xbb\xbf") == 0) i = 3;
  while (i < text.size() && IsSpace(text[i])) ++i;
  if (text.compare(i, 5, "<?xml") == 0) return true;
  if (i >= text.size() || text[i] != '<') return false;
  // "<speak", or a prefixed "<ssml:speak".
  size_t name = i + 1;
  size_t colon = name;
  while (colon < text.size() && colon - name < 64 &&
         (std::isalnum(static_cast<unsigned char>(text[colon])) || text[colon] == '_' ||
          text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  if (colon < text.size() && text[colon] == ':' && colon > name) name = colon + 1;
  return text.compare(name, 5, "speak") == 0 &&
         (name + 5 >= text.size() || text[name + 5] == '>' || text[name + 5] == '/' ||
          IsSpace(text[name + 5]));
}

}  // namespace tts
}  // namespace speech
