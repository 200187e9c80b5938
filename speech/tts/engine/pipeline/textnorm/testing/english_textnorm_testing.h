// Test and benchmark helper: English text normalization over the archive
// build/data/en-US/textnorm.far, applied the way the normalization
// algorithms apply it: the tokenizer's best path parsed into tokens (with
// the look-ahead correction), each semiotic token copied the way the
// verbalizer copies it, serialized and rewritten by "ALL", and word tokens
// read by their names.
#ifndef SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_ENGLISH_TEXTNORM_TESTING_H_
#define SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_ENGLISH_TEXTNORM_TESTING_H_

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "grammar/manager/grm_manager.h"
#include "speech/portable/compat/openfst.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/protobuf_parser.h"
#include "speech/tts/engine/textnorm/protobuf_serializer.h"
#include "speech/tts/engine/utterance/utterance.pb.h"

namespace speech {
namespace tts {
namespace english_testing {

using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;

// The linear acceptor of the bytes of `text`.
inline StdVectorFst Chain(const std::string& text) {
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  for (unsigned char c : text) {
    const int next = fst.AddState();
    fst.AddArc(next - 1, StdArc(c, c, StdArc::Weight::One(), next));
  }
  fst.SetFinal(fst.NumStates() - 1, StdArc::Weight::One());
  return fst;
}

// The best path of `input` through `rule`; no start state when rejected.
inline StdVectorFst BestPath(const StdVectorFst& input, const nlp_fst::StdFst& rule) {
  StdVectorFst left(input);
  nlp_fst::ArcSort(&left, nlp_fst::OLabelCompare<StdArc>());
  StdVectorFst composed(nlp_fst::ComposeFst<StdArc>(left, rule));
  nlp_fst::Connect(&composed);
  StdVectorFst best;
  if (composed.Start() != nlp_fst::kNoStateId) nlp_fst::ShortestPath(composed, &best);
  return best;
}

// One side of a single path.
inline std::string PathText(const StdVectorFst& path, bool output) {
  std::string out;
  if (path.Start() == nlp_fst::kNoStateId) return out;
  for (auto s = path.Start(); path.Final(s) == StdArc::Weight::Zero();) {
    nlp_fst::ArcIterator<StdVectorFst> a(path, s);
    if (a.Done()) break;
    const int label = output ? a.Value().olabel : a.Value().ilabel;
    if (label != 0) out.push_back(static_cast<char>(label));
    s = a.Value().nextstate;
  }
  return out;
}

inline std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  }
  return text;
}

// Readings of the archive's classes: a text and its spoken words, as
// EnglishNormalizer::Read gives them.
struct Reading {
  const char* text;
  const char* words;
};
inline constexpr Reading kReadings[] = {
    {"$1,234.56", "one thousand two hundred thirty four dollars and fifty six cents"},
    {"12/03/2024", "december third twenty twenty four"},
    {"3:45 pm", "three forty five p m"},
    {"Dr. Smith lives at 12 Elm St.", "doctor smith lives at twelve elm street"},
    {"21st", "twenty first"},
    {"1/2", "one half"},
    {"5 kg", "five kilograms"},
    {"+1 555 123 4567", "plus one five five five one two three four five six seven"},
    {"www.example.com", "w w w dot example dot com"},
    {"IBM", "i b m"},
    {"3.14", "three point one four"},
    {"1990s", "nineteen nineties"},
    {"-7", "minus seven"},
    {"10%", "ten percent"},
    // Words ending in the letters of control-character escapes.
    {"Her car is far, their matter.", "her car is far their matter"},
    {"Cats that run.", "cats that run"},
    // Units and abbreviations only at word boundaries.
    {"5 miles away.", "five miles away"},
    {"4 minutes later.", "four minutes later"},
    {"3 million people.", "three million people"},
    {"10 ft tall, 5 kg.", "ten feet tall five kilograms"},
    {"5kg and 5 mph.", "five kilograms and five miles per hour"},
    {"4 hours, 2 mice.", "four hours two mice"},
    // Money: scale words, cents, currencies, negative amounts.
    {"She paid $3.5 billion.", "she paid three point five billion dollars"},
    {"$1 million", "one million dollars"},
    {"$5 and $0.99", "five dollars and ninety nine cents"},
    {"It costs -$5.", "it costs minus five dollars"},
    {"\xc2\xa3" "20 or USD 12.50", "twenty pounds or twelve dollars and fifty cents"},
    {"C$20", "twenty canadian dollars"},
    // Telephone numbers digit by digit, zero as "oh".
    {"Call 212-555-0147.", "call two one two five five five oh one four seven"},
    {"Call (212) 555-0147.", "call two one two five five five oh one four seven"},
    {"Dial 555-0147 now.", "dial five five five oh one four seven now"},
    {"Call 1-800-555-0199.", "call one eight hundred five five five oh one nine nine"},
    {"212.555.0147 ext. 12", "two one two five five five oh one four seven extension one two"},
    {"+44 20 7946 0958", "plus four four two oh seven nine four six oh nine five eight"},
    // Ranges with "to"; a minus sign only where it is one.
    {"Pages 7-9.", "pages seven to nine"},
    {"From 1990-1995.", "from nineteen ninety to nineteen ninety five"},
    {"10-20% more", "ten to twenty percent more"},
    {"$5-$10", "five dollars to ten dollars"},
    {"Open 9am-5pm, 9:30-17:00.", "open nine a m to five p m nine thirty to seventeen hundred"},
    {"It was -5 today, 3 -2.", "it was minus five today three minus two"},
    // Years where the context says year; other numbers as cardinals.
    {"In 1990 and since 2005.", "in nineteen ninety and since two thousand five"},
    {"In May 1990.", "in may nineteen ninety"},
    {"By 1905 it had 1990 members.", "by nineteen oh five it had one thousand nine hundred ninety members"},
    // Abbreviations with periods.
    {"St. Louis is on St. Charles St.", "saint louis is on saint charles street"},
    {"Gov. Brown met Sen. Smith and Gen. Lee at Mt. Hood.",
     "governor brown met senator smith and general lee at mount hood"},
    {"He lives on Elm St. Then he left.", "he lives on elm street then he left"},
    {"The U.S. and the U.N.", "the u s and the u n"},
    {"Fruit, e.g. apples, i.e. food.", "fruit for example apples that is food"},
    {"At 5 a.m. sharp.", "at five a m sharp"},
    // House numbers in pairs before a street.
    {"1234 Main St.", "twelve thirty four main street"},
    {"She lives at 221 Baker Street.", "she lives at two twenty one baker street"},
    {"1600 Pennsylvania Avenue", "sixteen hundred pennsylvania avenue"},
    {"350 5th Avenue", "three fifty fifth avenue"},
    {"1234 apples", "one thousand two hundred thirty four apples"},
    {"She lives at 221B Baker St.", "she lives at two twenty one b baker street"},
    {"12a Elm Street", "twelve a elm street"},
    {"221B is a flat.", "two hundred twenty one b is a flat"},
    // Abbreviated units, metric and imperial.
    {"Add 250 ml of milk.", "add two hundred fifty milliliters of milk"},
    {"2L and 0.5 mL", "two liters and zero point five milliliters"},
    {"5 gal, 1 qt and 2 fl oz", "five gallons one quart and two fluid ounces"},
    {"3 yd by 12 sq ft", "three yards by twelve square feet"},
    {"2 tbsp and 1 tsp", "two tablespoons and one teaspoon"},
    {"8 GB and 500 kB", "eight gigabytes and five hundred kilobytes"},
    {"Wait 1 min, then 30 min.", "wait one minute then thirty minutes"},
    {"It uses 60 kWh; 2 MW.", "it uses sixty kilowatt hours two megawatts"},
    {"200 cal in 5 ha", "two hundred calories in five hectares"},
    {"32 psi and 250 cc", "thirty two pounds per square inch and two hundred fifty cubic centimeters"},
    {"10 mcg, 3h", "ten micrograms three hours"},
    // Every currency in the singular, the plural and with cents.
    {"\xe2\x82\xac" "1 and \xe2\x82\xac" "100", "one euro and one hundred euros"},
    {"\xe2\x82\xac" "2.50 and \xe2\x82\xac" "0.01", "two euros and fifty cents and one cent"},
    {"\xc2\xa3" "1 and \xc2\xa3" "3.01", "one pound and three pounds and one penny"},
    {"\xc2\xa3" "0.50", "fifty pence"},
    {"$1 and $2.01", "one dollar and two dollars and one cent"},
    {"\xc2\xa5" "1 and \xc2\xa5" "500", "one yen and five hundred yen"},
    {"C$1 and A$5.25", "one canadian dollar and five australian dollars and twenty five cents"},
    {"\xe2\x82\xb9" "1 and \xe2\x82\xb9" "10.50", "one rupee and ten rupees and fifty paise"},
    {"CHF 1 and CHF 20.05", "one franc and twenty francs and five centimes"},
    {"EUR 3 and JPY 1", "three euros and one yen"},
    // Service numbers digit by digit after a word that calls them.
    {"Call 911 now.", "call nine one one now"},
    {"In Europe dial 112.", "in europe dial one one two"},
    {"Emergency: 999", "emergency nine nine nine"},
    {"He had 911 coins.", "he had nine hundred eleven coins"},
    // A sentence's period or question mark after a web address.
    {"See www.example.com/help.", "see w w w dot example dot com slash help"},
    {"Is it example.com/faq?", "is it example dot com slash faq"},
    {"Go to www.example.com.", "go to w w w dot example dot com"},
    {"See example.com/a.html now", "see example dot com slash a dot html now"},
    // Abbreviations read as words before a number only.
    {"See fig. 3 and Fig. 4.", "see figure three and figure four"},
    {"No. 5 and no. 6", "number five and number six"},
    {"Vol. 2, ch. 7, p. 12 and pp. 7-9.",
     "volume two chapter seven page twelve and pages seven to nine"},
    {"It is approx. 40 km.", "it is approximately forty kilometers"},
    {"I said no.", "i said no"},
    // Times on the hour: hundreds from 13:00, oclock before.
    {"At 17:00 and 23:00.", "at seventeen hundred and twenty three hundred"},
    {"At 13:00, 9:00 or 12:00.", "at thirteen hundred nine oclock or twelve oclock"},
    {"At 17:30.", "at seventeen thirty"},
};

// Readings that need the stages after the grammars (the letter-sequence
// ranker, the roman numerals' context words): through the English front end
// only.
inline constexpr Reading kFrontEndReadings[] = {
    // Words the lexicon lacks: spelled or read by the letter-sequence ranker.
    {"The qqq and kkk.", "the q q q and k k k"},
    {"Blorfington and Zorbinski.", "blorfington and zorbinski"},
    {"Louis XIV was king.", "louis the fourteenth was king"},
    {"Henry VIII and Pope Benedict XVI.", "henry the eighth and pope benedict the sixteenth"},
    {"After World War II.", "after world war two"},
    {"Chapter IV, Part II.", "chapter four part two"},
    {"Super Bowl LIV", "super bowl fifty four"},
    {"I did it. MIX it.", "i did it mix it"},
    {"I think I can.", "i think i can"},
    // Contractions are read as words, never spelled.
    {"I'd say it'd rain, but he'd stay.", "i'd say it'd rain but he'd stay"},
    {"I'm sure you'll see we've won.", "i'm sure you'll see we've won"},
    // The typographic apostrophes as "'"; vulgar fractions as the grammars
    // read 1/2, a mixed number as 1 1/2.
    {"I don\xe2\x80\x99t know, I\xca\xbcm sure it\xe2\x80\x99s Kafka\xe2\x80\x99s.",
     "i don't know i'm sure it's kafka's"},
    {"Add \xc2\xbd cup, 1\xc2\xbd cups or 2 \xc2\xbe cups.",
     "add one half cup one and one half cups or two and three quarters cups"},
    {"\xc2\xbc \xe2\x85\x93 \xe2\x85\x94 \xe2\x85\x95 \xe2\x85\x99 \xe2\x85\x9b \xe2\x85\x9e",
     "one quarter one third two thirds one fifth one sixth one eighth seven eighths"},
    {"A 1\xe2\x81\x84" "2 inch gap.", "a one half inch gap"},
};

// 1,000 English sentences made of a few patterns, every class of the
// readings table among them, for the throughput benchmarks.
inline std::vector<std::string> BenchmarkSentences() {
  const char* subjects[] = {"Dr. Smith", "The committee", "IBM", "My neighbor", "Alice"};
  const char* verbs[] = {"paid", "reported", "expected", "counted", "mentioned"};
  const char* objects[] = {"$1,234.56", "12 apples", "5 kg of flour", "10% more", "3.14",
                           "the 21st visitor", "1/2 of it", "+1 555 123 4567",
                           "www.example.com", "the 1990s"};
  const char* tails[] = {"on 12/03/2024.", "at 3:45 pm.", "yesterday, again.", "(twice).",
                         "in -7 degrees!"};
  std::vector<std::string> sentences;
  for (int i = 0; i < 1000; ++i) {
    sentences.push_back(std::string(subjects[i % 5]) + " " + verbs[(i / 5) % 5] + " " +
                        objects[(i / 25) % 10] + " " + tails[(i / 7) % 5]);
  }
  return sentences;
}

class EnglishNormalizer {
 public:
  // Loads build/data/en-US/textnorm.far (ENGINE_BINARY_DIR, else ".").
  bool Load() {
    const char* dir = std::getenv("ENGINE_BINARY_DIR");
    SimpleFileResource resource;
    return resource.Get(std::string(dir == nullptr ? "." : dir) + "/data/en-US/textnorm.far",
                        FileResource::READ, FileResource::DEFAULT_HINT) &&
           manager_.LoadArchive(&resource) && manager_.GetFst("TOKENIZE_AND_CLASSIFY") != nullptr &&
           manager_.GetFst("ALL") != nullptr;
  }

  const GrmManager& manager() const { return manager_; }

  // The tokens of `text`, as the tokenizer's parser makes them.
  bool Tokenize(const std::string& text, Utterance* utterance) const {
    const StdVectorFst path = BestPath(Chain(text), *manager_.GetFst("TOKENIZE_AND_CLASSIFY"));
    if (path.Start() == nlp_fst::kNoStateId) return false;
    ProtobufParser parser(&path);
    return parser.ParseTokensFromFST(utterance, /*mark_semiotic=*/true, /*fix_lookahead=*/true);
  }

  // The verbalizer output of one semiotic token ("<copy>" when rejected);
  // with `rendering`, also the serialized text that "ALL" read.
  std::string Verbalize(const Token& token, std::string* rendering = nullptr) const {
    Token copy = token;
    copy.clear_name();
    copy.clear_type();
    copy.clear_start_index();
    copy.clear_end_index();
    copy.clear_links();
    copy.clear_phrase_break();
    copy.clear_wordid();
    copy.clear_spelling();
    StdVectorFst input;
    ProtobufSerializer serializer(&copy, &input, 0);
    serializer.SerializeToFst();
    const StdVectorFst path = BestPath(input, *manager_.GetFst("ALL"));
    if (path.Start() == nlp_fst::kNoStateId) return "<" + copy.ShortDebugString() + ">";
    if (rendering != nullptr) *rendering = PathText(path, false);
    return PathText(path, true);
  }

  // The spoken words of `text`: word ids without their homograph suffixes
  // ("a_n" is "a"), silences dropped.
  std::string Read(const std::string& text) const {
    Utterance utterance;
    if (!Tokenize(text, &utterance)) return "<not tokenized>";
    std::string words;
    for (const Token& token : utterance.linguistic().tokens()) {
      if (token.type() == Token::PUNCT) continue;
      std::istringstream items(token.type() == Token::SEMIOTIC_CLASS ? Verbalize(token)
                                                                     : Lower(token.name()));
      std::string item;
      while (items >> item) {
        if (item == "sil" || item.compare(0, 4, "sil|") == 0) continue;
        const size_t bar = item.find('|');
        if (bar != std::string::npos) item = item.substr(0, bar);
        const size_t underscore = item.find('_');
        if (underscore != std::string::npos && underscore > 0) item = item.substr(0, underscore);
        words += (words.empty() ? "" : " ") + item;
      }
    }
    return words;
  }

 private:
  GrmManager manager_;
};

}  // namespace english_testing
}  // namespace tts
}  // namespace speech

#endif  // SPEECH_TTS_ENGINE_PIPELINE_TEXTNORM_TESTING_ENGLISH_TEXTNORM_TESTING_H_
