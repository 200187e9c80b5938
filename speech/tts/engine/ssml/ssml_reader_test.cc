/*
 * Feeds small SSML documents to ReadSsml, CheckSsml, StreamSsml and SsmlStream and compares the
 * requests, warnings and error texts that come back with written expectations. Most tests go
 * through Read, which pairs the reader with the plain cutter ByPeriods and no byte bound; the
 * tests of cutting and streaming use CutSentences, which calls the sentence splitter. Says and
 * SaysAndMarks flatten requests into one string, so that a whole document is compared at once. The
 * whole reading is the yardstick for the other ways in: the check must give its errors and
 * warnings, and a stream its requests in the same order. Two tests measure instead of compare, one
 * the reading time and one the peak memory of the process.
 */
#include "speech/tts/engine/ssml/ssml_reader.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/splitter/sentence_splitter.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

// Cuts after each period that a blank follows. The period stays with its piece and the blank
// starts the next one, where the inner loop drops it: "One. Two." gives "One." from bytes 0 to 3,
// then " Two.", trimmed to "Two.". Abbreviations are not known here, so "Mr. Smith" would be cut
// in two.
std::vector<std::string> ByPeriods(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(". ", start);
    // With no further period and blank, the piece runs to the last byte, and `start` then becomes
    // text.size(), which ends the loop. The subtraction cannot wrap, since the loop is not entered
    // for an empty text.
    if (end == std::string::npos) end = text.size() - 1;
    std::string piece = text.substr(start, end + 1 - start);
    while (!piece.empty() && piece[0] == ' ') piece.erase(0, 1);
    // A piece of blanks alone is empty by now and is dropped, because a SentenceCutter must return
    // non-empty sentences.
    if (!piece.empty()) pieces.push_back(piece);
    start = end + 1;
  }
  return pieces;
}

// Leaves max_bytes at its default 0, so requests end only at sentences and elements, however long
// their text grows. Tests that need a bound call ReadSsml themselves.
std::string Read(const std::string& ssml, SsmlDocument* document) {
  return ReadSsml(ssml, &ByPeriods, document);
}

// Each document's requests, each as its says' short debug strings
// separated by " / ", requests separated by " || ".
std::string Says(const SsmlDocument& document) {
  // The separator is written only once `out` holds something, so a first request without says
  // leaves no trace in the result, while a later one leaves a bare " || ". Marks, voices and
  // volumes are not shown; tests of those look at the request's own fields.
  std::string out;
  for (const SsmlRequest& request : document.requests) {
    if (!out.empty()) out += " || ";
    for (int i = 0; i < request.sentence.say_size(); ++i) {
      if (i > 0) out += " / ";
      out += request.sentence.say(i).ShortDebugString();
    }
  }
  return out;
}

// `says` is compared as an exact string, so it must follow the protobuf debug format to the
// letter: fields in the order of the message, not of the markup (f0_scale before dur_scale),
// floats as protobuf prints them, and bytes beyond ASCII as octal escapes. `shows` only names the
// row in a failure.
struct MappingCase {
  const char* shows;
  const char* ssml;
  const char* says;
};
// Numbers in the rows follow from the markup. A rate is a speed and dur_scale a length, so 200%
// gives 1 / 2 = 0.5, and 200% inside 200% gives 0.5 * 0.5 = 0.25. Twelve semitones are an octave,
// so f0_scale is 2. In the negative GBP row the text is a minus, the two bytes \302\243 of the
// pound sign, and the digit 3: an octal escape ends after three digits.
const MappingCase kMappings[] = {
    {"plain text is one say", "<speak>Hello world</speak>", "text: \"Hello world\""},
    {"break time in ms", "<speak>a <break time=\"500ms\"/>b</speak>",
     "text: \"a\" / pause: 0.5 / text: \"b\""},
    {"break time in s", "<speak>a <break time=\"1.5s\"/>b</speak>",
     "text: \"a\" / pause: 1.5 / text: \"b\""},
    {"break strength", "<speak>a <break strength=\"strong\"/>b</speak>",
     "text: \"a\" / pause: 0.7 / text: \"b\""},
    {"break strength none adds nothing", "<speak>a <break strength=\"none\"/>b</speak>",
     "text: \"a b\""},
    {"sentences are requests", "<speak><s>One</s><s>Two</s></speak>",
     "text: \"One\" || text: \"Two\""},
    {"paragraph text is cut into sentences", "<speak><p>One. Two.</p></speak>",
     "text: \"One.\" || text: \"Two.\""},
    {"prosody rate percentage", "<speak><prosody rate=\"200%\">fast</prosody></speak>",
     "text: \"fast\" voicemod { dur_scale: 0.5 }"},
    {"prosody rate keyword", "<speak><prosody rate=\"x-slow\">slow</prosody></speak>",
     "text: \"slow\" voicemod { dur_scale: 2 }"},
    {"prosody pitch relative", "<speak><prosody pitch=\"+50%\">up</prosody></speak>",
     "text: \"up\" voicemod { f0_scale: 1.5 }"},
    {"prosody pitch semitones", "<speak><prosody pitch=\"+12st\">octave</prosody></speak>",
     "text: \"octave\" voicemod { f0_scale: 2 }"},
    {"nested prosody multiplies",
     "<speak><prosody rate=\"200%\"><prosody rate=\"200%\" pitch=\"-50%\">x</prosody></prosody>"
     "</speak>",
     "text: \"x\" voicemod { f0_scale: 0.5 dur_scale: 0.25 }"},
    {"emphasis", "<speak><emphasis level=\"strong\">big</emphasis></speak>",
     "text: \"big\" voicemod { f0_scale: 1.15 dur_scale: 1.2 }"},
    {"say-as characters", "<speak><say-as interpret-as=\"characters\">ABC</say-as></speak>",
     "letters: \"ABC\""},
    {"say-as cardinal", "<speak><say-as interpret-as=\"cardinal\">1,234</say-as></speak>",
     "cardinal { integer: \"1234\" }"},
    {"say-as ordinal", "<speak><say-as interpret-as=\"ordinal\">3rd</say-as></speak>",
     "ordinal { integer: \"3\" }"},
    {"say-as digits", "<speak><say-as interpret-as=\"digits\">1 2 3</say-as></speak>",
     "digit: \"123\""},
    {"say-as date mdy",
     "<speak><say-as interpret-as=\"date\" format=\"mdy\">12/31/2026</say-as></speak>",
     "date { day: \"31\" month: \"12\" year: \"2026\" }"},
    {"say-as date dmy",
     "<speak><say-as interpret-as=\"date\" format=\"dmy\">31.12.2026</say-as></speak>",
     "date { day: \"31\" month: \"12\" year: \"2026\" }"},
    // Time, telephone, currency and measure as plain text: the engine's
    // classifier reads them as it reads the same text anywhere.
    {"say-as time", "<speak><say-as interpret-as=\"time\">3:45pm</say-as></speak>",
     "text: \"3:45pm\""},
    {"say-as telephone",
     "<speak><say-as interpret-as=\"telephone\">+1 555 0100</say-as></speak>",
     "text: \"+1 555 0100\""},
    {"say-as currency", "<speak><say-as interpret-as=\"currency\">$12.50</say-as></speak>",
     "text: \"$12.50\""},
    {"say-as measure", "<speak><say-as interpret-as=\"measure\">5kg</say-as></speak>",
     "text: \"5kg\""},
    // A time's clock as a feature of its tokens, which the verbalizer reads;
    // a say of such a time takes no other text.
    {"say-as time format hm24",
     "<speak><say-as interpret-as=\"time\" format=\"hm24\">3:45pm</say-as></speak>",
     "text: \"3:45pm\" morphosyntactic_features: \"clock24\""},
    {"say-as time format hms12",
     "<speak><say-as interpret-as=\"time\" format=\"hms12\">15:45</say-as> or 15:45</speak>",
     "text: \"15:45\" morphosyntactic_features: \"clock12\" / text: \"or 15:45\""},
    {"say-as time format hm gives no clock",
     "<speak><say-as interpret-as=\"time\" format=\"hm\">15:45</say-as></speak>",
     "text: \"15:45\""},
    // A currency's code before a bare amount; a negative one with its symbol.
    {"say-as currency format",
     "<speak><say-as interpret-as=\"currency\" format=\"eur\">12.50</say-as></speak>",
     "text: \"EUR 12.50\""},
    {"say-as currency format negative",
     "<speak><say-as interpret-as=\"currency\" format=\"GBP\">-3</say-as></speak>",
     "text: \"-\\302\\2433\""},
    {"say-as currency format leaves an amount with its own currency",
     "<speak><say-as interpret-as=\"currency\" format=\"EUR\">$5</say-as> <say-as "
     "interpret-as=\"currency\" format=\"EUR\">5 dollars</say-as></speak>",
     "text: \"$5\" / text: \"5 dollars\""},
    {"say-as currency format with a scale word",
     "<speak><say-as interpret-as=\"currency\" format=\"USD\">3.5 billion</say-as></speak>",
     "text: \"USD 3.5 billion\""},
    {"say-as verbatim", "<speak><say-as interpret-as=\"verbatim\">a-b</say-as></speak>",
     "verbatim: \"a-b\""},
    {"unknown interpret-as is text", "<speak><say-as interpret-as=\"poem\">roses</say-as></speak>",
     "text: \"roses\""},
    {"a class that does not fit is text",
     "<speak><say-as interpret-as=\"cardinal\">many</say-as></speak>", "text: \"many\""},
    {"sub alias", "<speak><sub alias=\"World Wide Web\">WWW</sub></speak>",
     "text: \"World Wide Web\""},
    {"phoneme as a lexicon word",
     "<speak><phoneme alphabet=\"ipa\" ph=\"t\xc9\x99\xcb\x88m\xc9\x91\xcb\x90to\xca\x8a\">"
     "tomato</phoneme></speak>",
     "words: \"tomato\""},
    {"a second pronunciation of a word gets a numbered id",
     "<speak><phoneme ph=\"t\xc9\x99\xcb\x88m\xc9\x91\xcb\x90to\xca\x8a\">tomato</phoneme> "
     "<phoneme ph=\"t\xc9\x99\xcb\x88me\xc9\xaato\xca\x8a\">tomato</phoneme></speak>",
     "words: \"tomato\" / words: \"ssml_phoneme_1\""},
    {"combining diacritics are dropped",
     "<speak><phoneme ph=\"t\xc9\x99\xcb\x88me\xcc\xa5\xc9\xaato\xca\x8a\">tomato</phoneme></speak>",
     "words: \"tomato\""},
    {"metadata, meta, desc and lexicon are not read",
     "<speak>a <metadata><x>secret</x></metadata><meta name=\"m\" content=\"c\"/>b "
     "<lexicon uri=\"x.pls\">lex</lexicon><audio src=\"x.wav\"><desc>ring</desc>bell</audio>"
     "</speak>",
     "text: \"a b bell\""},
    {"a prefixed SSML namespace",
     "<ssml:speak xmlns:ssml=\"http://www.w3.org/2001/10/synthesis\"><ssml:s>Hi "
     "<ssml:break time=\"1s\"/>there</ssml:s></ssml:speak>",
     "text: \"Hi\" / pause: 1 / text: \"there\""},
    {"a default SSML namespace and xml:lang",
     "<speak xmlns=\"http://www.w3.org/2001/10/synthesis\" xml:lang=\"en-US\"><emphasis>hi"
     "</emphasis></speak>",
     "text: \"hi\" voicemod { f0_scale: 1.08 dur_scale: 1.1 }"},
    {"an element of another namespace speaks its text",
     "<speak xmlns:x=\"urn:x\"><x:emphasis>hi</x:emphasis></speak>", "text: \"hi\""},
    {"ISO-8859-1 as declared",
     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><speak>caf\xe9</speak>",
     "text: \"caf\\303\\251\""},
    {"japanese kana reading",
     "<speak><phoneme alphabet=\"x-ttsengine\" ph=\"\xe3\x81\x8d\">\xe6\x9c\xa8</phoneme></speak>",
     "text: \"\\343\\201\\215\""},
    {"skipped elements speak their text", "<speak><w>hi</w> <w>there</w></speak>",
     "text: \"hi there\""},
    {"entities of XML expand", "<speak>a &amp; b</speak>", "text: \"a & b\""},
    {"an element inside a word keeps it whole",
     "<speak>re<emphasis>mark</emphasis>able to<break time=\"1s\"/>day</speak>",
     "text: \"remarkable today\" / pause: 1"},
    {"an element between words parts them",
     "<speak>big <emphasis>red</emphasis> dog</speak>",
     "text: \"big\" / text: \"red\" voicemod { f0_scale: 1.08 dur_scale: 1.1 } / text: \"dog\""},
    {"a word of a script without spaces ends at an element",
     "<speak xml:lang=\"ja\">\xe4\xbb\x8a\xe6\x97\xa5<break time=\"1s\"/>\xe8\x89\xaf\xe3\x81\x84</speak>",
     "text: \"\\344\\273\\212\\346\\227\\245\" / pause: 1 / text: \"\\350\\211\\257\\343\\201\\204\""},
};

TEST(SsmlReaderTest, ElementsBecomeSays) {
  // Each row gets a fresh document and is checked with EXPECT, so one failing row does not hide
  // the rows after it.
  for (const MappingCase& c : kMappings) {
    SsmlDocument document;
    EXPECT_EQ(Read(c.ssml, &document), "") << c.shows;
    EXPECT_EQ(Says(document), c.says) << c.shows;
  }
}

TEST(SsmlReaderTest, PhonemeIsAnEntryOfTheRequest) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak><phoneme alphabet=\"ipa\" ph=\"t\xc9\x99\xcb\x88m\xc9\x91\xcb\x90to\xca\x8a\">"
                 "tomato</phoneme> <phoneme alphabet=\"x-ttsengine\" ph=\"hh ax0 l ow1\">hello"
                 "</phoneme></speak>",
                 &document),
            "");
  // The indexing below needs exactly one request: both phonemes are in one sentence, so their
  // lexicon entries are gathered in the same Sentence, in document order.
  ASSERT_EQ(document.requests.size(), 1u);
  const Sentence& sentence = document.requests[0].sentence;
  ASSERT_EQ(sentence.entry_size(), 2);
  // The IPA is turned into the engine's own symbols: the stress mark before "m" becomes the 1 on
  // that syllable's vowel, the other vowels get 0, and syllables are parted by periods. The second
  // entry is given in those symbols without periods, and the reader puts in the one before "l".
  EXPECT_EQ(sentence.entry(0).p(0).v(), "t ax0 . m aa1 . t ow0");
  EXPECT_EQ(sentence.entry(0).p(0).id(), "en-US.0");
  EXPECT_EQ(sentence.entry(0).s(0).v(), "tomato");
  EXPECT_EQ(sentence.entry(1).p(0).v(), "hh ax0 . l ow1");
}

TEST(SsmlReaderTest, MarksLieBeforeTheNextSay) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak><mark name=\"a\"/><s>One <mark name=\"b\"/>two<mark name=\"c\"/></s>"
                 "<s>three</s><mark name=\"d\"/></speak>",
                 &document),
            "");
  // Each request's marks as "name@say": c waits for the second request's
  // first say; d lies after its last.
  std::vector<std::string> marks;
  for (const SsmlRequest& request : document.requests) {
    std::string line;
    for (const SsmlMark& mark : request.marks) line += mark.name + "@" + std::to_string(mark.say) + " ";
    marks.push_back(line);
  }
  // The index counts says within the mark's own request and starts again at 0 in the next. The
  // mark b parts "One" from "two", which makes them says 0 and 1, so it reads b@1. The mark a
  // stands before the first `s` and still goes to that sentence's request.
  EXPECT_EQ(marks, (std::vector<std::string>{"a@0 b@1 ", "c@0 d@1 "}));
}

TEST(SsmlReaderTest, VolumeIsPerSay) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak>a <prosody volume=\"-6dB\">b <prosody volume=\"50%\">c</prosody></prosody>"
                 "</speak>",
                 &document),
            "");
  ASSERT_EQ(document.requests.size(), 1u);
  const std::vector<float>& volume = document.requests[0].volume;
  // One factor for each say, also for the say outside any prosody element, which gets 1. The size
  // must be right before the elements are read.
  ASSERT_EQ(volume.size(), 3u);
  EXPECT_FLOAT_EQ(volume[0], 1.0f);
  // Decibels are of amplitude: 10^(-6/20) is about 0.501. The inner 50% multiplies the factor
  // around it, so c gets 0.501 * 0.5, about 0.2506, and not 0.5.
  EXPECT_NEAR(volume[1], 0.501f, 0.001f);
  EXPECT_NEAR(volume[2], 0.2506f, 0.001f);
}

TEST(SsmlReaderTest, EachSayHasTheVoiceAskedForIt) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak xml:lang=\"en-US\">one <lang xml:lang=\"ja\">two</lang> "
                 "<voice name=\"v\" gender=\"male\">three <s xml:lang=\"fr\">four</s></voice>"
                 "<p xml:lang=\"de\">five</p></speak>",
                 &document),
            "");
  // The elements lang and voice are honoured here by recording what they ask for, so they must not
  // be reported as skipped elements.
  EXPECT_TRUE(document.warnings.empty());
  std::vector<std::string> voices;
  for (const SsmlRequest& request : document.requests) {
    // `voices` runs parallel to the says; the loop below indexes it by say number and would read
    // past its end if the two sizes differed.
    ASSERT_EQ(request.voices.size(), static_cast<size_t>(request.sentence.say_size()));
    for (int k = 0; k < request.sentence.say_size(); ++k) {
      const SsmlVoice& v = request.voices[k];
      voices.push_back(request.sentence.say(k).text() + ":" + v.language + "/" + v.name + "/" +
                       v.gender);
    }
  }
  // Language and voice are inherited apart from each other. The voice element gives no xml:lang,
  // so "three" keeps en-US from speak; the `s` inside it changes only the language, so "four" is
  // fr but still v and male; and "five" lies after the voice element has closed, so its name and
  // gender are empty again.
  EXPECT_EQ(voices, std::vector<std::string>({"one:en-US//", "two:ja//", "three:en-US/v/male",
                                              "four:fr/v/male", "five:de//"}));
}

TEST(SsmlReaderTest, WarningsOncePerElementName) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak><w>a</w><w>b</w><audio src=\"x.wav\">c</audio>"
                 "<say-as interpret-as=\"poem\">d</say-as></speak>",
                 &document),
            "");
  // Four elements give three warnings, because the second `w` repeats a name already reported.
  // They come in document order, which the indexes below rely on.
  ASSERT_EQ(document.warnings.size(), 3u);
  EXPECT_NE(document.warnings[0].find("<w>"), std::string::npos);
  EXPECT_NE(document.warnings[1].find("<audio>"), std::string::npos);
  EXPECT_NE(document.warnings[2].find("poem"), std::string::npos);
}

struct BadCase {
  const char* shows;
  // A std::string rather than a literal pointer, because some rows build their document at run
  // time.
  std::string ssml;
  // A part of the expected error, looked for with find, so a row may leave out the position or the
  // tail of the message.
  std::string message;
};

TEST(SsmlReaderTest, BadDocumentsAreRefused) {
  const BadCase kBad[] = {
      {"not well formed", "<speak>\n  <s>Hello</speak>",
       "SSML is not well formed at line 2, column 13: mismatched tag"},
      {"unknown rate", "<speak><prosody rate=\"fastish\">x</prosody></speak>",
       "SSML: <prosody> has an unknown rate value \"fastish\""},
      {"unknown break time", "<speak><break time=\"soon\"/></speak>",
       "SSML: <break> has an unknown time value \"soon\""},
      {"unknown date format",
       "<speak><say-as interpret-as=\"date\" format=\"qq\">1</say-as></speak>",
       "SSML: <say-as> has an unknown format value \"qq\""},
      {"unknown IPA", "<speak><phoneme ph=\"\xca\x98\">x</phoneme></speak>",
       "SSML: <phoneme> has an unknown ph value"},
      {"entity declarations",
       "<!DOCTYPE speak [<!ENTITY a \"aaaa\">]><speak>&a;</speak>",
       "SSML is not well formed at line 1, column 29: the document declares an entity"},
      {"undefined entity", "<speak>&nope;</speak>", "undefined entity"},
      {"deep nesting",
       "<speak>" + [] {
         // Ten times the accepted depth, and none of the elements is closed. The depth must be
         // refused while the tags are being read: at the end of the text the unclosed elements
         // would give another message.
         std::string deep;
         for (int i = 0; i < 10000; ++i) deep += "<emphasis>";
         return deep;
       }() + "x",
       "SSML nests elements deeper than 1000"},
      {"another root", "<foo>x</foo>", "the document's root element is <foo>, not <speak>"},
      // A DTD's attribute defaults are not applied: the document is refused.
      {"attribute defaults",
       "<!DOCTYPE speak [<!ATTLIST break time CDATA \"9s\">]><speak>a<break/>b</speak>",
       "the document declares attributes"},
      {"a long bad value is quoted in part",
       "<speak><prosody rate=\"" + std::string(100000, 'x') + "\">x</prosody></speak>",
       "value \"" + std::string(80, 'x') + "...\" ("},
  };
  for (const BadCase& c : kBad) {
    SsmlDocument document;
    const std::string error = Read(c.ssml, &document);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.shows << ": " << error;
    // Keeps an error fit for one line even when the document supplies 100,000 bytes of bad value:
    // the reader quotes the first 80 of them and then three dots.
    EXPECT_LT(error.size(), 400u) << c.shows;
    // The check runs with a byte bound and Read without one, so this also holds the reader to
    // errors that do not depend on the bound.
    EXPECT_EQ(CheckSsml(c.ssml, kLongestSentenceBytes, &document), error) << c.shows;
    EXPECT_TRUE(document.requests.empty()) << c.shows;
  }
}

// Each of the nine levels after a0 names the level below it ten times, so a9 would expand to 10^9
// copies of "ha", two billion bytes, from a document of well under a kilobyte. Any reason for the
// refusal will do here; the wording for declared entities is checked in BadDocumentsAreRefused.
TEST(SsmlReaderTest, BillionLaughsIsRefused) {
  std::string ssml = "<!DOCTYPE speak [<!ENTITY a0 \"ha\">";
  for (int i = 1; i < 10; ++i) {
    ssml += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) ssml += "&a" + std::to_string(i - 1) + ";";
    ssml += "\">";
  }
  ssml += "]><speak>&a9;</speak>";
  SsmlDocument document;
  EXPECT_NE(Read(ssml, &document), "");
}

TEST(SsmlReaderTest, AMegabyteIsSpokenSentenceBySentence) {
  std::string ssml = "<speak>";
  while (ssml.size() < (1 << 20)) ssml += "This is one more sentence. ";
  ssml += "</speak>";
  SsmlDocument document;
  ASSERT_EQ(Read(ssml, &document), "");
  // The sentence with its blank is 27 bytes, so a mebibyte holds about 38,800 of them. The bound
  // is looser than that, but far above what would come out if sentences were joined into larger
  // requests.
  EXPECT_GT(document.requests.size(), 30000u);
  EXPECT_EQ(document.requests[0].sentence.say(0).text(), "This is one more sentence.");
}

// The markup must stand at the very start, after white space at most: a speak element later in a
// sentence is plain text that mentions it. An XML declaration is enough by itself, whatever
// follows it.
TEST(SsmlReaderTest, LooksLikeSsml) {
  EXPECT_TRUE(LooksLikeSsml("  <speak>x</speak>"));
  EXPECT_TRUE(LooksLikeSsml("\n<?xml version=\"1.0\"?><speak/>"));
  EXPECT_FALSE(LooksLikeSsml("Hello <speak>"));
  EXPECT_FALSE(LooksLikeSsml("<b>bold</b>"));
  EXPECT_TRUE(LooksLikeSsml("<ssml:speak xmlns:ssml=\"http://www.w3.org/2001/10/synthesis\">"));
  // The element name must end after "speak"; a test of the prefix alone would take this for SSML.
  EXPECT_FALSE(LooksLikeSsml("<speaker>x</speaker>"));
}

TEST(SsmlReaderTest, DeclaredEncodingsAreRead) {
  // UTF-16 little-endian with its byte-order mark, declared.
  const std::string ascii = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><speak>hi</speak>";
  std::string utf16 = "\xff\xfe";
  // Every character of `ascii` is below 128, so its UTF-16 little-endian form is the byte itself
  // and then a zero byte. The zero is added as a char, since a "\0" literal would count as an
  // empty string and add nothing.
  for (char c : ascii) utf16 += std::string(1, c) + '\0';
  SsmlDocument document;
  ASSERT_EQ(Read(utf16, &document), "");
  EXPECT_EQ(Says(document), "text: \"hi\"");
  // The same document is read into again, and Says must then show only "plain": a reading replaces
  // the requests of the one before instead of adding to them.
  ASSERT_EQ(Read("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><speak>plain</speak>", &document), "");
  EXPECT_EQ(Says(document), "text: \"plain\"");
}

TEST(SsmlReaderTest, WarningsForWhatIsNotHonoured) {
  SsmlDocument document;
  ASSERT_EQ(Read("<speak startmark=\"a\" endmark=\"b\"><phoneme ph=\"t\xc9\x99\xcb\x88me\xcc\xa5"
                 "\xc9\xaato\xca\x8a\">tomato</phoneme></speak>",
                 &document),
            "");
  // None of the three is a fault, so the document is still read. The two attributes of speak are
  // each named, and the diacritic that the phoneme loses is quoted in its warning by its own
  // bytes.
  ASSERT_EQ(document.warnings.size(), 3u);
  EXPECT_NE(document.warnings[0].find("startmark"), std::string::npos);
  EXPECT_NE(document.warnings[1].find("endmark"), std::string::npos);
  EXPECT_NE(document.warnings[2].find("diacritics \xcc\xa5"), std::string::npos);
}

// A say-as format or detail the classifier has no counterpart for: one
// warning naming it, and the text read without it.
TEST(SsmlReaderTest, FormatsWithoutACounterpartAreWarnedOnce) {
  // `ssml` is a fragment that the loop wraps in a document, `says` what one copy of it must give,
  // and `warning` a part of the one line expected. In each row the text is read as if the
  // attribute were not there: the SEK amount stays "5", with no code put before it.
  const struct {
    const char* ssml;
    const char* says;
    const char* warning;
  } kCases[] = {
      {"<say-as interpret-as=\"time\" format=\"hx24\">3:45pm</say-as>", "text: \"3:45pm\"",
       "<say-as interpret-as=\"time\"> format \"hx24\" is not known"},
      {"<say-as interpret-as=\"time\" detail=\"1\">3:45pm</say-as>", "text: \"3:45pm\"",
       "<say-as interpret-as=\"time\"> detail \"1\" is not honoured"},
      {"<say-as interpret-as=\"date\" format=\"dmy\" detail=\"2\">1.2.2003</say-as>",
       "date { day: \"1\" month: \"2\" year: \"2003\" }",
       "<say-as interpret-as=\"date\"> detail \"2\" is not honoured"},
      {"<say-as interpret-as=\"time\" format=\"hms12\">14:30:15</say-as>",
       "text: \"14:30:15\"", "format \"hms12\": a time with seconds is not read in another clock"},
      {"<say-as interpret-as=\"telephone\" format=\"39\">555-0147</say-as>",
       "text: \"555-0147\"", "<say-as interpret-as=\"telephone\"> format \"39\" is not honoured"},
      {"<say-as interpret-as=\"telephone\" format=\"one\">555-0147</say-as>",
       "text: \"555-0147\"", "format \"one\" is not a country calling code"},
      {"<say-as interpret-as=\"currency\" format=\"SEK\">5</say-as>", "text: \"5\"",
       "format \"SEK\" is not a currency this engine names"},
      {"<say-as interpret-as=\"currency\" format=\"CHF\">-5</say-as>", "text: \"-5\"",
       "format \"CHF\": a negative amount of it is not read"},
      {"<say-as interpret-as=\"measure\" format=\"kg\">5</say-as>", "text: \"5\"",
       "<say-as interpret-as=\"measure\"> format \"kg\" is not honoured"},
  };
  for (const auto& c : kCases) {
    // Twice in one document: one warning.
    const std::string ssml = std::string("<speak><s>") + c.ssml + "</s><s>" + c.ssml + "</s></speak>";
    SsmlDocument document;
    ASSERT_EQ(Read(ssml, &document), "") << c.ssml;
    // The second copy must read exactly like the first: only its warning is left out, not the
    // treatment of its format.
    EXPECT_EQ(Says(document), std::string(c.says) + " || " + c.says) << c.ssml;
    ASSERT_EQ(document.warnings.size(), 1u) << c.ssml;
    EXPECT_NE(document.warnings[0].find(c.warning), std::string::npos) << document.warnings[0];
  }
  // Honoured, without a warning: the North American code, a number that
  // gives the format's code itself, a clock.
  for (const char* honoured :
       {"<say-as interpret-as=\"telephone\" format=\"1\">212-555-0147</say-as>",
        "<say-as interpret-as=\"telephone\" format=\"+44\">+44 20 7946 0958</say-as>",
        "<say-as interpret-as=\"time\" format=\"hms24\">3:45pm</say-as>",
        "<say-as interpret-as=\"currency\" format=\"JPY\">500</say-as>"}) {
    SsmlDocument document;
    ASSERT_EQ(Read(std::string("<speak>") + honoured + "</speak>", &document), "") << honoured;
    EXPECT_EQ(document.warnings.size(), 0u) << honoured;
  }
}

// The rows of a table of the English text-normalization data: its first
// column to its second.
std::map<std::string, std::string> EnglishTable(const std::string& name) {
  // A file that cannot be opened gives an empty map and no error, so the caller has to check for
  // that. Lines that are empty, start with '#' or have no tab are passed over. The value is the
  // whole rest of the line after the first tab, and the last row wins where a key is repeated.
  std::map<std::string, std::string> rows;
  std::ifstream in(std::string(ENGLISH_TEXTNORM_DIR) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    rows[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return rows;
}

// The say-as currency format knows the currency codes the classifier reads
// before an amount, and writes a negative amount with a symbol the
// classifier reads as that currency.
TEST(SsmlReaderTest, CurrencyFormatsAreTheClassifiersCodes) {
  const std::map<std::string, std::string> codes = EnglishTable("currency_codes.tsv");
  const std::map<std::string, std::string> symbols = EnglishTable("currencies.tsv");
  // Without this a wrong data directory would leave the loop below with nothing to check.
  ASSERT_FALSE(codes.empty()) << ENGLISH_TEXTNORM_DIR;
  size_t known = 0;
  for (const auto& [code, currency] : codes) {
    const std::string say_as = "<say-as interpret-as=\"currency\" format=\"" + code + "\">";
    SsmlDocument document;
    // Both amounts stand in one sentence, so they come back as says 0 and 1 of a single request:
    // the positive one written with the code, the negative one with a symbol where the currency
    // has one.
    ASSERT_EQ(Read("<speak>" + say_as + "5</say-as> " + say_as + "-5</say-as></speak>", &document),
              "");
    ASSERT_EQ(document.requests.size(), 1u);
    const Sentence& sentence = document.requests[0].sentence;
    ASSERT_EQ(sentence.say_size(), 2) << code;
    EXPECT_EQ(sentence.say(0).text(), code + " 5");
    const std::string& negative = sentence.say(1).text();
    if (negative == "-5") {
      // No symbol: warned.
      EXPECT_EQ(document.warnings.size(), 1u) << code;
      continue;
    }
    EXPECT_TRUE(document.warnings.empty()) << code << ": " << document.warnings[0];
    ASSERT_EQ(negative.substr(0, 1), "-") << code;
    // What lies between the minus and the final 5. For "-£5", which is 4 bytes in UTF-8, that is
    // substr(1, 2), the two bytes of the pound sign; the length is taken in bytes, so longer
    // symbols work too.
    const std::string symbol = negative.substr(1, negative.size() - 2);
    ASSERT_EQ(symbols.count(symbol), 1u) << code << " " << symbol;
    // The way there and back: the symbol chosen for a code must lead, in the classifier's own
    // table, to the same currency as the code does.
    EXPECT_EQ(symbols.at(symbol), currency) << code << " " << symbol;
    ++known;
  }
  // Codes without a symbol leave the loop body early, so this makes sure that the comparison of
  // symbols ran at least once.
  EXPECT_GT(known, 0u);
  // And no code the classifier lacks: the warning for an unknown one lists
  // the reader's codes.
  SsmlDocument document;
  ASSERT_EQ(Read("<speak><say-as interpret-as=\"currency\" format=\"XXX\">5</say-as></speak>",
                 &document),
            "");
  ASSERT_EQ(document.warnings.size(), 1u);
  const std::string& warning = document.warnings[0];
  const size_t open = warning.find(" names (");
  ASSERT_NE(open, std::string::npos) << warning;
  // " names (" is 8 characters long, so the list starts at open + 8 and runs up to the next
  // closing parenthesis. A change to the wording of that warning has to be followed here.
  std::istringstream listed(warning.substr(open + 8, warning.find(')', open) - open - 8));
  size_t count = 0;
  for (std::string code; std::getline(listed, code, ',');) {
    if (!code.empty() && code[0] == ' ') code.erase(0, 1);
    EXPECT_EQ(codes.count(code), 1u) << code;
    ++count;
  }
  // The loop over the table showed that the reader knows every code in it. Each listed code was
  // just found in the table, so equal counts mean that neither side has a code the other lacks.
  EXPECT_EQ(count, codes.size());
}

// The seconds ReadSsml takes over `words` words, each in a <w> element or
// all in plain text.
double ReadingSeconds(int words, bool elements) {
  // The text has no period and Read sets no byte bound, so nothing cuts it and all the words
  // gather in one request, the case in which joining the pieces costs most. The document is built
  // before the clock starts.
  std::string ssml = "<speak>";
  for (int i = 0; i < words; ++i) ssml += elements ? "<w>word</w> " : "word ";
  ssml += "</speak>";
  SsmlDocument document;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(ssml, &document), "");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loose bound that text pieces joined by copying (quadratic: some 150
// times the plain time for 100,000 words) would pass by far.
TEST(SsmlReaderTest, ManyElementsReadInLinearTime) {
  const double plain = ReadingSeconds(100000, false);
  const double elements = ReadingSeconds(100000, true);
  // Measured against plain text on the same machine, so its speed cancels out. The added half
  // second keeps a very short plain time, where noise weighs most, from failing the test.
  EXPECT_LT(elements, 20 * plain + 0.5) << elements << " s against " << plain << " s";
}

// The splitter has its own limit on a sentence's length, given here as the same constant that most
// callers pass to the reader as max_bytes.
std::vector<std::string> CutSentences(const std::string& text) {
  return SplitSentences(text, kLongestSentenceBytes);
}

// Each request's says, and whether every request's text lies within the
// bound.
struct CutCase {
  const char* shows;
  std::string ssml;
  std::string says;  // empty: only the bound is checked
  size_t requests;
};

TEST(SsmlReaderTest, DocumentsAreCutAsPlainTextIs) {
  std::string many = "<speak>";
  for (int i = 0; i < 1500; ++i) many += "<emphasis>word</emphasis> ";
  many += "</speak>";
  std::string long_s = "<speak><s>";
  while (long_s.size() < 40000) long_s += "and then there was more of it ";
  // The counts 5 and 27 follow from kLongestSentenceBytes and change with it. The 1500 emphasized
  // words are 7500 bytes of text, about 1500 for each request; the long `s` is some 40,000 bytes,
  // about 1480 for each. Tags do not count towards the bound, only the text to be spoken.
  const CutCase kCases[] = {
      {"a sentence ends before an element",
       "<speak>One sentence. <break time=\"100ms\"/>Two sentences.</speak>",
       "text: \"One sentence.\" / pause: 0.1 || text: \"Two sentences.\"", 2},
      {"and across elements",
       "<speak><emphasis>One.</emphasis> <prosody rate=\"fast\">Two.</prosody></speak>",
       "text: \"One.\" voicemod { f0_scale: 1.08 dur_scale: 1.1 } || text: \"Two.\" voicemod "
       "{ dur_scale: 0.666666687 }",
       2},
      {"not after an abbreviation", "<speak>Mr. <emphasis>Smith</emphasis> came.</speak>",
       "text: \"Mr.\" / text: \"Smith\" voicemod { f0_scale: 1.08 dur_scale: 1.1 } / text: "
       "\"came.\"",
       1},
      {"inline markup without a sentence mark", many, "", 5},
      {"a long s", long_s + "</s></speak>", "", 27},
  };
  for (const CutCase& c : kCases) {
    SsmlDocument document;
    ASSERT_EQ(ReadSsml(c.ssml, &CutSentences, &document, kLongestSentenceBytes), "") << c.shows;
    if (!c.says.empty()) EXPECT_EQ(Says(document), c.says) << c.shows;
    EXPECT_EQ(document.requests.size(), c.requests) << c.shows;
    for (const SsmlRequest& request : document.requests) {
      size_t bytes = 0;
      // Adds one byte to each say for the blank that parts it from the next. The last say has no
      // such blank, which is why the limit below is one higher than the bound.
      for (const Say& say : request.sentence.say()) bytes += say.text().size() + 1;
      EXPECT_LE(bytes, kLongestSentenceBytes + 1) << c.shows;
    }
  }
}

TEST(SsmlReaderTest, MarksAndBreaksKeepTheirPlacesAcrossACut) {
  std::string ssml = "<speak><s>";
  for (int i = 0; i < 200; ++i) ssml += "word ";
  ssml += "<mark name=\"m\"/>next ";
  for (int i = 0; i < 200; ++i) ssml += "word ";
  ssml += "<break time=\"1s\"/>last</s></speak>";
  SsmlDocument document;
  // The text is 1000 bytes of words, "next ", 1000 more and "last", 2009 in all, which cannot fit
  // in two requests of 1000. It lies inside an `s`, where the cutter is not used, so only
  // max_bytes cuts it.
  ASSERT_EQ(ReadSsml(ssml, &CutSentences, &document, 1000), "");
  ASSERT_EQ(document.requests.size(), 3u);
  // The mark before "next", wherever "next" went.
  int found = 0;
  for (const SsmlRequest& request : document.requests) {
    for (const SsmlMark& mark : request.marks) {
      ++found;
      ASSERT_LT(mark.say, request.sentence.say_size());
      // Only the first four bytes are compared, because the words after "next" carry on in the
      // same say. The check before it makes sure that the mark has a say to point to, rather than
      // lying at the end of its request.
      EXPECT_EQ(request.sentence.say(mark.say).text().compare(0, 4, "next"), 0);
    }
  }
  // A cut must neither lose the mark nor copy it into both of the requests it parts.
  EXPECT_EQ(found, 1);
  const Sentence& last = document.requests.back().sentence;
  ASSERT_GE(last.say_size(), 2);
  // The break has to stay directly before "last", in the same request, although the cuts before it
  // have moved the say numbers.
  EXPECT_EQ(last.say(last.say_size() - 2).pause(), 1.0f);
  EXPECT_EQ(last.say(last.say_size() - 1).text(), "last");
}

// Each request's says and marks ("name@say"), requests separated by " || ".
std::string SaysAndMarks(const std::vector<SsmlRequest>& requests) {
  // Unlike Says this shows a request that holds only marks, as in " only@0", so a stream that
  // dropped such a request or handed it out twice would not compare equal.
  std::string out;
  for (const SsmlRequest& request : requests) {
    if (!out.empty()) out += " || ";
    for (int i = 0; i < request.sentence.say_size(); ++i) {
      if (i > 0) out += " / ";
      out += request.sentence.say(i).ShortDebugString();
    }
    for (const SsmlMark& mark : request.marks) out += " " + mark.name + "@" + std::to_string(mark.say);
  }
  return out;
}

TEST(SsmlReaderTest, AStreamHandsOutTheRequestsOfTheWholeReading) {
  const char* const kDocuments[] = {
      "<speak><mark name=\"a\"/>One. Two <mark name=\"b\"/>three. <break time=\"1s\"/>"
      "<p>Four.</p><s>Five <prosody volume=\"soft\">six</prosody></s>Seven.<mark name=\"end\"/>"
      "</speak>",
      "<speak><mark name=\"only\"/></speak>",
      "<speak><p>One.</p><p><mark name=\"x\"/></p></speak>",
      "<speak>At <say-as interpret-as=\"time\" format=\"hm24\">3pm</say-as> or 4pm. Pay "
      "<say-as interpret-as=\"currency\" format=\"EUR\" detail=\"x\">5</say-as> now.</speak>",
  };
  for (const char* ssml : kDocuments) {
    SsmlDocument whole;
    ASSERT_EQ(ReadSsml(ssml, &CutSentences, &whole, kLongestSentenceBytes), "") << ssml;
    SsmlDocument checked;
    ASSERT_EQ(CheckSsml(ssml, kLongestSentenceBytes, &checked), "") << ssml;
    EXPECT_TRUE(checked.requests.empty());
    // The check is given no cutter, so the warnings must come from the markup alone and not from
    // where sentences end.
    EXPECT_EQ(checked.warnings, whole.warnings) << ssml;
    std::vector<SsmlRequest> streamed;
    ASSERT_EQ(StreamSsml(ssml, &CutSentences, kLongestSentenceBytes,
                         [&](SsmlRequest&& request) {
                           streamed.push_back(std::move(request));
                           return true;
                         }),
              "")
        << ssml;
    EXPECT_EQ(SaysAndMarks(streamed), SaysAndMarks(whole.requests)) << ssml;
    // Pulled by the host.
    const std::string text = ssml;
    // The stream reads from `text` as it goes and does not outlive it. Passing the literal `ssml`
    // here would make a temporary string that is gone before the first call of Next.
    SsmlStream stream(text, &CutSentences, kLongestSentenceBytes);
    std::vector<SsmlRequest> pulled;
    // One request object serves the whole loop and is moved from on each turn, so Next has to fill
    // it afresh and may not count on what it held.
    for (SsmlRequest request; stream.Next(&request);) pulled.push_back(std::move(request));
    EXPECT_EQ(stream.error(), "");
    EXPECT_EQ(SaysAndMarks(pulled), SaysAndMarks(whole.requests)) << ssml;
  }
  // A fault the check would have found ends a pulled stream with its reason.
  const std::string bad = "<speak>One. Two.<break time=\"soon\"/></speak>";
  SsmlStream stream(bad, &CutSentences, 0);
  SsmlRequest request;
  // Requests before the fault may still be handed out, and their number does not matter here. Next
  // returns false both at the end and after a fault, so only error() tells the two apart, and it
  // is read once the loop is over.
  while (stream.Next(&request)) {
  }
  EXPECT_NE(stream.error().find("unknown time value"), std::string::npos) << stream.error();
}

TEST(SsmlReaderTest, AStreamStopsWhenTheHostStops) {
  int seen = 0;
  EXPECT_EQ(StreamSsml("<speak>One. Two. Three. Four.</speak>", &CutSentences, 0,
                       [&](SsmlRequest&&) { return ++seen < 2; }),
            "");
  EXPECT_EQ(seen, 2);
}

// The peak resident memory of the process so far, in bytes.
size_t PeakResidentBytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so the
  // difference of two readings shows only growth beyond the highest point reached before the
  // first.
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// A document of many sentences, checked and streamed as a host speaks it,
// holds little beyond its own text (read whole, its requests took some 20
// times its size).
TEST(SsmlReaderTest, AStreamedDocumentHoldsLittleMoreThanItsText) {
#ifdef SSML_MEMORY_NOT_MEASURED
  GTEST_SKIP() << "the sanitizers' and the emulator's own memory hide the reader's";
#endif
  std::string ssml = "<speak>";
  const std::string sentence =
      "This is <emphasis>one</emphasis> more sentence <break time=\"10ms\"/>of the text. ";
  // Made in place, so that the making raises the peak by no more than
  // the document.
  ssml.reserve((20u << 20) + 2 * sentence.size());
  while (ssml.size() < (20u << 20)) ssml += sentence;
  ssml += "</speak>";
  // Taken once the document is complete, so that its own 20 MiB are already counted and `grown` is
  // what the check and the stream add.
  const size_t before = PeakResidentBytes();
  SsmlDocument checked;
  ASSERT_EQ(CheckSsml(ssml, kLongestSentenceBytes, &checked), "");
  size_t requests = 0;
  ASSERT_EQ(StreamSsml(ssml, &CutSentences, kLongestSentenceBytes,
                       [&](SsmlRequest&& request) {
                         // The comparison adds 1 or 0, so requests that hold only marks are not
                         // counted. The request is dropped when the callback returns; keeping them
                         // would bring back the memory this test is about.
                         requests += request.sentence.say_size() > 0;
                         return true;
                       }),
            "");
  // The sentence is 80 bytes with its markup, so 20 MiB hold 262,144 of them. This shows that the
  // stream really went through the document, without which a small growth would mean nothing.
  EXPECT_GT(requests, 200000u);
  const size_t grown = PeakResidentBytes() - before;
  std::printf("a streamed document of %zu bytes, %zu requests: peak memory grew by %zu bytes\n",
              ssml.size(), requests, grown);
  // Twice the size of the document, against the 400 MiB or so that twenty times its size would be.
  EXPECT_LT(grown, 40u << 20) << grown << " bytes over a document of " << ssml.size();
}

}  // namespace
}  // namespace tts
}  // namespace speech
