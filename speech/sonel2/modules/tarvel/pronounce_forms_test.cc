// The pronunciation algorithms in their two forms: the pipeline's reads the
// user lexicon from the sentence's entries and logs to the pipeline log;
// the engine core's reads the lexicon handed to the run (asking the voice
// lexicon first for compound parts), builds its words without legal
// vowels, links syllables to their word's index, records no diagnostics
// and logs its own texts to the engine-core log.
#include <android/host_log_sink.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/form_test_util.h"
#include "speech/portable/compat/logging.h"
#include "speech/sonel/engine/common/core/core_test_util.h"
#include "speech/sonel2/modules/tarvel/pronounce_testing.h"
#include "speech/tts/engine/phonology/analysis/g2p_fst.h"
#include "speech/tts/engine/pipeline/resources/simple_file_resource.h"
#include "speech/tts/engine/textnorm/pronounce/compound_pronounce.h"
#include "speech/tts/engine/textnorm/pronounce/pronounce_grm.h"

namespace speech {
namespace sonel {
namespace {

using pronounce_testing::Entry;
using pronounce_testing::Pronunciations;
using pronounce_testing::Words;
using testing_util::ScopedSonelLog;
using tts::AlgorithmForm;

// Each test loops over both forms with the same algorithm objects, so the second pass also shows
// that set_form takes effect on an algorithm that has already run in the other form.
const AlgorithmForm kForms[] = {AlgorithmForm::kPipeline, AlgorithmForm::kEngineCore};

const char* FormName(AlgorithmForm form) {
  return form == AlgorithmForm::kPipeline ? "pipeline" : "engine core";
}

// An expected line "<SEVERITY>: <text>" as the form writes it: a "TRACE: "
// line is the pipeline's INFO and the engine core's DEBUG.
std::string AsWritten(const std::string& line, AlgorithmForm form) {
  // For example "TRACE: Post-lexical: Input " becomes "INFO: Post-lexical: Input " for the
  // pipeline and "DEBUG: Post-lexical: Input " for the engine core. Lines of other severities are
  // expected to be the same in both forms and pass through unchanged.
  const std::string trace = "TRACE: ";
  if (line.compare(0, trace.size(), trace) != 0) return line;
  return (form == AlgorithmForm::kPipeline ? "INFO: " : "DEBUG: ") + line.substr(trace.size());
}

// The text of an expected line, without its severity.
std::string TextOf(const std::string& line) {
  // Only the first ": " is cut at, so "TRACE: Pronounce Parser: Input" keeps its inner colon and
  // yields "Pronounce Parser: Input". A line without a separator is returned whole.
  const size_t colon = line.find(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

// One utterance of words pronounced in both forms. The sentence carries
// `sentence_entries` (the pipeline's user lexicon) and the run is handed a
// lexicon of `user_entries` (the engine core's).
struct Case {
  const char* what;
  // Each string is one word in protocol buffer text format, as Words() takes it.
  std::vector<std::string> words;
  // Entries separated by "|", each parsed as one entry of the sentence. Empty means no entries.
  std::string sentence_entries;
  // Entries separated by "|", each wrapped in "w { }" to form the lexicon text. Where it differs
  // from sentence_entries, the resulting pronunciation shows which of the two the form read.
  std::string user_entries;
  // An empty string is not the same as nullptr: it expects a run that succeeds and leaves nothing
  // pronounced, as in the case of the emptied word "door".
  const char* pipeline;  // what is pronounced; nullptr: the run fails
  const char* core;
  // Lines "<SEVERITY>: <text>" each form writes to its own log (the text
  // not to the other one).
  std::vector<std::string> logs;
};

// Exposes the word builder of an algorithm.
template <typename A>
class Exposed : public A {
 public:
  using A::NewWord;
};

// Holds the phonologies, the voice lexicon and the converter that the tests pass by pointer to
// their algorithms. The algorithms are locals of the test bodies, so they are gone before these
// members are destroyed.
class PronounceFormsTest : public ::testing::Test {
 protected:
  // The order matters: the lexicon and the converter are both loaded against phonology_, which
  // therefore has to be set up first, and the converter gets its definitions before its file.
  void SetUp() override {
    ASSERT_TRUE(phonology_.Setup(std::string(pronounce_testing::kPhonology)));
    // The same base text as phonology_ with the compound rules appended. lexicon_ and g2p_ are
    // loaded against phonology_ alone but also serve the compound algorithm, so the base text has
    // to stay common to both.
    ASSERT_TRUE(compound_phonology_.Setup(std::string(pronounce_testing::kPhonology) +
                                          pronounce_testing::kCompoundStress +
                                          pronounce_testing::kMalformedMergeRule));
    ASSERT_TRUE(pronounce_testing::LoadLexicon(pronounce_testing::kLexicon, phonology_, &lexicon_));
    ASSERT_TRUE(g2p_.Setup(phonology_.definitions()));
    ASSERT_TRUE(g2p_.Load(pronounce_testing::WriteG2p(dir_), phonology_));
    // The log level and the verbosity are global and would leak into later tests, so they are
    // saved here before being changed and put back in TearDown.
    saved_level_ = Logger::GetLevel();
    saved_verbosity_ = compat::FLAGS_v;
    // The verbose traces of both forms are written.
    Logger::SetLevel(LOG_LEVEL_DEBUG);
    // The "TRACE: " lines of the cases are looked for in both forms, so the verbosity and the
    // level above have to let them through.
    compat::FLAGS_v = 1;
  }

  void TearDown() override {
    // googletest calls TearDown even if an assertion ended SetUp early. The saved values may then
    // not have been read yet, and the initial values of the members are written instead.
    Logger::SetLevel(saved_level_);
    compat::FLAGS_v = saved_verbosity_;
  }

  // Runs every case in both forms.
  void RunCases(tts::Pronounce* algorithm, const std::vector<Case>& cases) {
    // A failed ASSERT in here only leaves RunCases: the remaining cases are skipped, but the
    // calling test goes on after the call.
    for (const Case& c : cases) {
      for (AlgorithmForm form : kForms) {
        SCOPED_TRACE(std::string(c.what) + " (" + FormName(form) + ")");
        // Only the form changes between runs; InitPronounce is not repeated.
        algorithm->set_form(form);
        // Built anew for each form, because a run writes its pronunciations into the utterance and
        // one that already has phonemes is skipped.
        tts::Utterance utterance = Words(c.words);
        // Both sources are filled whatever the form, so a form that reads the wrong one gives a
        // different pronunciation: for "zorp", "p o1 r p" comes from the sentence and "t o1 r p"
        // from the lexicon handed over.
        for (const std::string& entry : Split(c.sentence_entries)) {
          ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
              entry, utterance.mutable_sentence()->add_entry()));
        }
        tts::FlexibleLexicon user;
        // With no user entries the text is just the header, so the run gets an empty lexicon
        // rather than a null pointer.
        std::string lexicon_text = "header: 'CombinedLexicon'";
        for (const std::string& entry : Split(c.user_entries)) lexicon_text += " w { " + entry + " }";
        ASSERT_TRUE(pronounce_testing::LoadLexicon(lexicon_text, phonology_, &user));

        // Created after the user lexicon is loaded, right before the run whose texts are to be
        // examined.
        tts::form_testing::FormLogs logs;
        const bool ok = algorithm->RunWithUserLexicon(&utterance, false, &user);
        const char* expected = form == AlgorithmForm::kPipeline ? c.pipeline : c.core;
        // Both logs are printed on a mismatch, since the reason for an unexpected result may have
        // gone to the wrong one.
        EXPECT_EQ(ok, expected != nullptr) << logs.LogText(AlgorithmForm::kPipeline) << logs.LogText(AlgorithmForm::kEngineCore);
        if (ok && expected != nullptr) {
          EXPECT_EQ(Pronunciations(utterance), expected);
        }
        const std::string own = form == AlgorithmForm::kPipeline ? logs.LogText(AlgorithmForm::kPipeline)
                                                                  : logs.LogText(AlgorithmForm::kEngineCore);
        const std::string other = form == AlgorithmForm::kPipeline ? logs.LogText(AlgorithmForm::kEngineCore)
                                                                    : logs.LogText(AlgorithmForm::kPipeline);
        // The lines are searched as substrings, so a case may give just the beginning of a long
        // text. Lines that a case does not list are not reported, and an empty list checks
        // nothing.
        for (const std::string& line : c.logs) {
          const std::string written = AsWritten(line, form);
          EXPECT_NE(own.find(written), std::string::npos) << written << "\n" << own;
          // Compared without the severity, so a text that reaches the other log at a different
          // level is found too.
          EXPECT_EQ(other.find(TextOf(line)), std::string::npos) << line << "\n" << other;
        }
      }
    }
  }

  // The entries of a "|"-separated list.
  static std::vector<std::string> Split(const std::string& list) {
    // "a|b" gives "a" and "b". An empty list gives no pieces and a trailing "|" adds none, but
    // "a||b" has an empty piece in the middle. An entry cannot itself contain "|", as there is no
    // escape.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find('|', start);
      // The last piece runs to the end of the list; start then becomes size + 1, which ends the
      // loop.
      if (end == std::string::npos) end = list.size();
      pieces.push_back(list.substr(start, end - start));
      start = end + 1;
    }
    return pieces;
  }

  // Receives the converter file in SetUp and the grammar archive of the PronounceGrm test.
  file::ScratchDir dir_;
  tts::Phonology phonology_;
  tts::Phonology compound_phonology_;
  tts::FlexibleLexicon lexicon_;
  tts::G2pFst g2p_;
  LogLevel saved_level_ = LOG_LEVEL_INFO;
  int32_t saved_verbosity_ = 0;
};

TEST_F(PronounceFormsTest, Pronounce) {
  tts::Pronounce algorithm;
  // In the cases below the vowel of "hold" names its source: o1 is the voice lexicon, a1 the
  // sentence's entries and i1 the lexicon handed to the run. The EXL case thus shows the user
  // entry winning over the voice lexicon in both forms.
  ASSERT_TRUE(algorithm.InitPronounce(&phonology_, &lexicon_, &g2p_));
  RunCases(&algorithm,
           {
               {"the user lexicon by id",
                {"id: 'zorp' spelling: 'zorp'"},
                Entry("zorp", "zorp", "p o1 r p"),
                Entry("zorp", "zorp", "t o1 r p"),
                "zorp: p o1 r p",
                "zorp: t o1 r p",
                {}},
               {"an EXL word by spelling",
                {"type: EXL spelling: 'hold'"},
                Entry("hold_s", "hold", "h a1 l d"),
                Entry("hold_u", "hold", "h i1 l d"),
                "[hold]: h a1 l d",
                "[hold]: h i1 l d",
                {}},
               {"an id no lexicon knows, a spelling the user lexicon has",
                {"id: 'gone' spelling: 'zorp'"},
                Entry("zorp", "zorp", "p o1 r p"),
                Entry("zorp", "zorp", "t o1 r p"),
                "gone[zorp]: p o1 r p",
                "gone[zorp]: t o1 r p",
                {}},
               {"the voice lexicon and the converter",
                {"id: 'hold' spelling: 'hold'", "id: 'hid' spelling: 'hid'"},
                "",
                "",
                "hold: h o1 l d | hid: h i1 d",
                "hold: h o1 l d | hid: h i1 d",
                {}},
               {"the converter fails",
                {"id: 'zzz' spelling: 'zzz'"},
                "",
                "",
                "zzz: sil",
                "zzz: sil",
                {"WARNING: G2P failed for [zzz]"}},
               {"a variant the next and then the current word lacks",
                {"id: 'hold' spelling: 'hold'",
                 "id: 'tomato' spelling: 'tomato' variant: 'en-US.7'"},
                "",
                "",
                nullptr,
                nullptr,
                {"WARNING: Requested variant en-US.7 not found in word tomato",
                 "ERROR: Requested variant en-US.7 not found in word tomato"}},
           });
}

TEST_F(PronounceFormsTest, CompoundPronounce) {
  tts::CompoundPronounce algorithm;
  // Needs the phonology with the compound stress position. In the results the first part keeps its
  // stress and the second is lowered: "p a1 r k" for "park" ends up as "p a2 r k" in "holdpark".
  ASSERT_TRUE(algorithm.InitPronounce(&compound_phonology_, &lexicon_, &g2p_));
  // Differs from the voice lexicon's "h o1 l d" only in the vowel, which shows the lexicon a
  // compound part was taken from.
  const std::string user_hold = Entry("hold_u", "hold", "h a1 l d");
  const std::string park = Entry("park", "park", "p a1 r k");
  RunCases(&algorithm,
           {
               {"two voice-lexicon parts",
                {"spelling: 'holddoor'"},
                "",
                "",
                "holddoor: h o1 l d . d o2 r",
                "holddoor: h o1 l d . d o2 r",
                {"TRACE: Found a compound word: hold - door",
                 "ERROR: Phonology file not checked correctly, original and/or replacement string "
                 "does not have syllable boundary: l d d, l d"}},
               // The pipeline asks the user lexicon first, the engine core
               // the voice lexicon.
               {"a part both lexicons spell",
                {"spelling: 'holddoor'"},
                user_hold,
                user_hold,
                "holddoor: h a1 l d . d o2 r",
                "holddoor: h o1 l d . d o2 r",
                {}},
               {"a part only the user lexicon spells",
                {"spelling: 'holdpark'"},
                park,
                park,
                "holdpark: h o1 l d . p a2 r k",
                "holdpark: h o1 l d . p a2 r k",
                {}},
           });
  // Without the stress position nothing is tried.
  tts::CompoundPronounce plain;
  // phonology_ lacks the compound rules, so this algorithm has to fall back to the converter for
  // "hid".
  ASSERT_TRUE(plain.InitPronounce(&phonology_, &lexicon_, &g2p_));
  RunCases(&plain, {{"no compound stress position",
                     {"id: 'hid' spelling: 'hid'"},
                     "",
                     "",
                     "hid: h i1 d",
                     "hid: h i1 d",
                     {}}});
  // TryCompound is called directly here to check that it declines the word and what it logs when
  // doing so.
  for (AlgorithmForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    plain.set_form(form);
    tts::Utterance utterance = Words({"spelling: 'holddoor'"});
    tts::LexicalWord entry;
    tts::form_testing::FormLogs logs;
    EXPECT_FALSE(plain.TryCompound(&utterance, utterance.mutable_linguistic()->mutable_words(0),
                                   &entry));
    const std::string text =
        "WARNING: If compound stress module is enabled, phonology file should also indicate "
        "stress position. Falling back to G2P if enabled";
    // Comparing two truth values checks presence and absence at once: the text has to be in the
    // log of the current form and missing from the other.
    EXPECT_EQ(logs.LogText(AlgorithmForm::kPipeline).find(text) != std::string::npos,
              form == AlgorithmForm::kPipeline);
    EXPECT_EQ(logs.LogText(AlgorithmForm::kEngineCore).find(text) != std::string::npos,
              form == AlgorithmForm::kEngineCore);
  }
}

TEST_F(PronounceFormsTest, PronounceGrm) {
  const std::string far = dir_.Write("pronounce.far", pronounce_testing::GrammarFar());
  tts::SimpleFileResource file;
  ASSERT_TRUE(file.Get(far, tts::FileResource::READ, tts::FileResource::DEFAULT_HINT));
  tts::GrmManager grm;
  ASSERT_TRUE(grm.LoadArchive(&file));
  tts::PronounceGrm algorithm;
  // The last argument is the lexical precedence that the module "pronounce_grm" sets for the key
  // "pronounce_exl". The algorithm gets a bare pointer to grm, which is declared before it and so
  // outlives it.
  ASSERT_TRUE(algorithm.InitPronounce(&phonology_, &lexicon_, &g2p_, &grm, true));
  RunCases(
      &algorithm,
      {
          {"split by the parser, joined after the lexicon",
           {"id: 'holddoor' spelling: 'holddoor'"},
           "",
           "",
           "holddoor: h o1 l . d o1 r",
           "holddoor: h o1 l . d o1 r",
           {"TRACE: Pronounce Parser: Input word { component { id: \"holddoor\" } }",
            "TRACE: Pronounce Parser: Output word { component { id: \"hold\" } component { id: "
            "\"door\" } }",
            "TRACE: Post-lexical: Input ", "TRACE: Post-lexical: Output "}},
          {"the user lexicon; a post-lexical rule that does not apply",
           {"id: 'zorp' spelling: 'zorp'"},
           Entry("zorp", "zorp", "p o1 r p"),
           Entry("zorp", "zorp", "t o1 r p"),
           "zorp: p o1 r p",
           "zorp: t o1 r p",
           {"WARNING: Failed to apply rule POSTLEXICAL_MARKUP to input: word { component { "
            "phonemes: ",
            "WARNING: Failed post lexical treatment on: word { component { phonemes: "}},
          {"a missing variant takes the default",
           {"id: 'tomato' spelling: 'tomato' variant: 'en-US.7'"},
           "",
           "",
           "tomato: t a0 . m a1 . t o0",
           "tomato: t a0 . m a1 . t o0",
           {"WARNING: Requested variant en-US.7 not found in word tomato"}},
          {"a word left in two components",
           {"id: 'doorhold' spelling: 'doorhold'"},
           "",
           "",
           nullptr,
           nullptr,
           {"WARNING: After post lexical treatment there must be no more than one component "}},
          {"a parser output that does not parse",
           {"id: 'junk' spelling: 'junk'"},
           "",
           "",
           "junk: sil",
           "junk: sil",
           {"WARNING: Failed to parse component { bogus: 1 } resulted by PARSER_MARKUP to the "
            "protocol buffer message"}},
          {"a word without components", {"id: 'hollow' spelling: 'hollow'"}, "", "", nullptr,
           nullptr, {"ERROR: Grammar output has no component for wordid hollow"}},
          {"an emptied word without a neighbour", {"id: 'door' spelling: 'door'"}, "", "", "", "",
           {"WARNING: Couldn't merge wordid door with an empty pronunciation to a sibling"}},
          {"an unparsable phoneme string", {"id: 'hold' spelling: 'hold'"}, "", "", nullptr,
           nullptr, {"ERROR: Could not parse pronunciation h o1 o1 for wordid hold"}},
      });

  // The two texts of the component-count warning: the engine core's has two
  // blanks before "for".
  for (AlgorithmForm form : kForms) {
    // A case holds one text for both forms, so wordings that differ are checked here. The line in
    // the table above stops after the first blank behind "component", where the two texts still
    // agree.
    SCOPED_TRACE(FormName(form));
    algorithm.set_form(form);
    tts::Utterance utterance = Words({"id: 'doorhold' spelling: 'doorhold'"});
    tts::form_testing::FormLogs logs;
    EXPECT_FALSE(algorithm.RunWithUserLexicon(&utterance, false, nullptr));
    const std::string text = form == AlgorithmForm::kPipeline ? logs.LogText(AlgorithmForm::kPipeline)
                                                               : logs.LogText(AlgorithmForm::kEngineCore);
    const std::string expected = form == AlgorithmForm::kPipeline
                                     ? "must be no more than one component for each word"
                                     : "must be no more than one component  for each word";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
  }

  // The engine core's initialisation wants a phonology and a lexicon.
  tts::PronounceGrm core;
  // Set before InitPronounce, because whether null pointers are refused depends on the form.
  core.set_form(AlgorithmForm::kEngineCore);
  ScopedSonelLog log;
  EXPECT_FALSE(core.InitPronounce(nullptr, &lexicon_, nullptr, nullptr, true));
  EXPECT_TRUE(log.Has("phonology pointer must not be null")) << log.Text();
  EXPECT_FALSE(core.InitPronounce(&phonology_, nullptr, nullptr, nullptr, true));
  EXPECT_TRUE(log.Has("lexicon pointer must not be null")) << log.Text();
  tts::PronounceGrm pipeline;
  // The pipeline form accepts the missing lexicon that the engine core has just refused. No
  // set_form call is made, so this relies on the pipeline being the form of a new algorithm.
  EXPECT_TRUE(pipeline.InitPronounce(&phonology_, nullptr, nullptr, nullptr, true));
}

TEST_F(PronounceFormsTest, WordsLinksDiagnosticsAndSkippedUtterances) {
  Exposed<tts::Pronounce> algorithm;
  ASSERT_TRUE(algorithm.InitPronounce(&phonology_, &lexicon_, &g2p_));
  Exposed<tts::CompoundPronounce> compound;
  ASSERT_TRUE(compound.InitPronounce(&compound_phonology_, &lexicon_, &g2p_));
  for (AlgorithmForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    // Doubles as the expected value below: a check against core holds for the engine core only,
    // one against !core for the pipeline only.
    const bool core = form == AlgorithmForm::kEngineCore;
    algorithm.set_form(form);
    compound.set_form(form);
    EXPECT_EQ(algorithm.NewWord().legal_vowels() == nullptr, core);

    // A converted word keeps the builder's legal vowels; so does a compound.
    tts::Utterance utterance = Words({"spelling: 'hid'", "spelling: 'holddoor'"});
    tts::LexicalWord entry = algorithm.NewWord();
    algorithm.PopulateEntry(&utterance, utterance.mutable_linguistic()->mutable_words(0), &entry,
                            nullptr, nullptr);
    // The word was given by spelling alone, and converting it does not invent an id.
    EXPECT_EQ(entry.wordid(), "");
    EXPECT_EQ(std::as_const(entry).p("en-US.0").ToString(), "h i1 d");
    EXPECT_EQ(entry.legal_vowels() == nullptr, core);
    // Starts out with legal vowels on purpose. Finding none afterwards in the engine core's form
    // proves that TryCompound put a word of its own making in place of this one.
    tts::LexicalWord joined(&phonology_.legal_vowels());
    ASSERT_TRUE(compound.TryCompound(&utterance, utterance.mutable_linguistic()->mutable_words(1),
                                     &joined));
    EXPECT_EQ(joined.legal_vowels() == nullptr, core);

    // Words without own_index: the pipeline links their syllables to -1,
    // the engine core to the word's index. Only the pipeline records
    // diagnostics.
    utterance = Words({"id: 'hold' spelling: 'hold'", "id: 'door' spelling: 'door'"});
    // Diagnostics are asked for in both forms; otherwise their absence in the engine core's form
    // would prove nothing.
    ASSERT_TRUE(algorithm.Run(&utterance, true));
    const tts::LinguisticStructure& structure = utterance.linguistic();
    // One syllable for each of the two words. This has to be fatal, as the checks below index both
    // syllables.
    ASSERT_EQ(structure.syllables_size(), 2);
    EXPECT_EQ(structure.syllables(0).links().parent(), core ? 0 : -1);
    EXPECT_EQ(structure.syllables(1).links().parent(), core ? 1 : -1);
    EXPECT_EQ(utterance.diagnostics().has_textnorm(), !core);

    // An utterance with phonemes is left alone.
    tts::form_testing::FormLogs logs;
    // The utterance still carries the phonemes of the run above. The second run has to report
    // success and leave the serialized bytes as they were.
    const std::string before = utterance.SerializeAsString();
    EXPECT_TRUE(algorithm.Run(&utterance, false));
    EXPECT_EQ(utterance.SerializeAsString(), before);
    const std::string text = "WARNING: Utterance already has phonemes, skipping pronounce module";
    EXPECT_EQ(logs.LogText(AlgorithmForm::kPipeline).find(text) != std::string::npos, !core);
    EXPECT_EQ(logs.LogText(AlgorithmForm::kEngineCore).find(text) != std::string::npos, core);
  }
}

}  // namespace
}  // namespace sonel
}  // namespace speech
