// The lexicon compiler tool: a text lexicon compiled into both formats and
// dumped back to text holds the same words and pronunciations.
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/packed/checksum.h"
#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "speech/tts/public/lexicon.pb.h"

namespace {

// Phonology for the first test. It defines r, d, l, a and e and nothing else, and a later case
// depends on that: its source says "z a1 p", which has to fail to compile, so adding z and p here
// would break that case. Both vowels carry stress 0 and 1, which the pronunciations below use as
// a0/a1 and e0/e1.
const char kPhonology[] = R"(
  language: "xx" region: "YY" wordid_definition: ".+" spelling_definition: ".+"
  legalizing_vowel: "a"
  phoneme_def { name: "r" } phoneme_def { name: "d" } phoneme_def { name: "l" }
  phoneme_def { name: "a" vowel: true } phoneme_def { name: "e" vowel: true }
  stress_def { stress: 0 vowels: "a e" } stress_def { stress: 1 vowels: "a e" }
)";

// Each entry covers a case. "read_a" and "read_b" share the spelling "read", which makes them
// homographs, and "read_b" alone has a syn value to carry through. "lad" has two pronunciations
// and two spellings; it must stay the one entry with two pronunciations, because the round trip
// finds it by that count.
const char kLexicon[] = R"(header: "CombinedLexicon"
w { id: "read_a" p { id: "x" v: "r e1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "read_b" p { id: "x" v: "r a1 d" } s { id: "xx.0" v: "read" } c: "" syn: NAME }
w { id: "lad" p { id: "x" v: "l a1 d" } p { id: "y" v: "l e0 . d a1" } s { id: "xx.0" v: "lad" }
  s { id: "xx.1" v: "ladd" } c: "" }
)";

// The arguments go to the shell as one string, so callers can append redirections such as "
// 2>/dev/null". Nothing is quoted, so a path holding a space would split into two arguments.
int RunCompiler(const std::string& arguments) {
  const std::string command =
      file::BuildToolCommand("lexicon_compiler") + " " + arguments;
  // This is the raw wait status, not the exit code: exit 0 gives 0, exit 1 gives 1 << 8 (256) and
  // exit 2 gives 2 << 8 (512). The tests compare against these shifted values.
  return system(command.c_str());
}

// The round trip runs first because later cases reuse its output: the dump failures read the
// lexicon.lex06 compiled in the first loop. The failure cases then share one errors file, which
// each redirected run truncates, so a reason found there comes from the latest run.
TEST(LexiconCompilerTest, CompileAndDumpRoundTrip) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  const std::string phonology = dir.Write("phonology.textproto", kPhonology);
  const std::string text = dir.Write("lexicon.textproto", kLexicon);
  for (const char* format : {"05", "06"}) {
    // The format is part of the name, giving lexicon.lex05 and lexicon.lex06, so the second pass
    // does not overwrite the first.
    const std::string compiled = dir.Path(std::string("lexicon.lex") + format);
    const std::string dumped = dir.Path(std::string("dump") + format + ".textproto");
    ASSERT_EQ(RunCompiler("--phonology=" + phonology + " --format=" + format + " " + text + " " +
                  compiled),
              0);
    // The digest beside the compiled file matches it.
    EXPECT_EQ(file::ReadFile(speech::SidecarPath(compiled)),
              speech::SidecarText(file::ReadFile(compiled)));
    // The text output has no digest: an earlier file's beside it goes, so
    // that loaders do not refuse the new file as damaged.
    ASSERT_TRUE(file::WriteStringToFile(speech::SidecarText("an earlier dump"),
                                        speech::SidecarPath(dumped)));
    ASSERT_EQ(RunCompiler("--phonology=" + phonology + " --dump " + compiled + " " + dumped), 0);
    uint64_t sum = 0, size = 0;
    // The digest written just before the dump gives this check its force: without it, kAbsent
    // would hold even if the dump removed nothing. The sum and size are not examined.
    EXPECT_EQ(speech::ReadSidecar(dumped, &sum, &size), speech::SidecarState::kAbsent);
    speech::tts::LexiconProto proto;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(file::ReadFile(dumped), &proto));
    // Format 05 names the homographs (fixed ids) and numbers "lad".
    ASSERT_EQ(proto.w_size(), 3) << format;
    // Flattens each entry to one line: id, pronunciations, a slash, spellings, then the syn name
    // if set. "read_b" becomes "read_b: r a1 d / read NAME". Pronunciations are joined by a plain
    // space, so the two of "lad" run together as "l a1 d l e0 . d a1".
    std::string all;
    for (const auto& entry : proto.w()) {
      all += entry.id() + ":";
      for (const auto& p : entry.p()) all += " " + p.v();
      all += " /";
      for (const auto& s : entry.s()) all += " " + s.v();
      if (entry.has_syn()) all += " " + speech::tts::LexiconProto_Entry_Syntax_Name(entry.syn());
      all += "\n";
    }
    // Format 05 names an ordinary word by its pronunciation set's number.
    std::string lad;
    // The id cannot be used for the search, since it differs between the formats; the pair of
    // pronunciations can.
    for (const auto& entry : proto.w()) {
      if (entry.p_size() == 2) lad = entry.id();
    }
    if (std::string(format) == "06") {
      EXPECT_EQ(lad, "lad");
    } else {
      // Needed beside the digit check, which an empty id would pass: find_first_not_of returns
      // npos on an empty string.
      EXPECT_FALSE(lad.empty());
      EXPECT_EQ(lad.find_first_not_of("0123456789"), std::string::npos);
    }
    EXPECT_NE(all.find(lad + ": l a1 d l e0 . d a1 / lad ladd\n"), std::string::npos) << all;
    EXPECT_NE(all.find("read_a: r e1 d / read\n"), std::string::npos) << all;
    EXPECT_NE(all.find("read_b: r a1 d / read NAME\n"), std::string::npos) << all;
  }
  // Bad usage and bad input.
  EXPECT_NE(RunCompiler("--format=06 " + text + " " + dir.Path("x")), 0);
  // The phonology file stands in for the lexicon here, so the input is readable but of the wrong
  // kind.
  EXPECT_NE(RunCompiler("--phonology=" + phonology + " --format=06 " + phonology + " " + dir.Path("x") +
                " 2>/dev/null"),
            0);
  // Failures name their reason on standard error. A full disk is a link to
  // /dev/full, so that removing a failed output never removes the device.
  const std::string errors = dir.Path("errors.txt");
  const std::string full_disk = dir.Path("full_disk.textproto");
  ASSERT_EQ(symlink("/dev/full", full_disk.c_str()), 0);
  // The last two rows reach the full device by different routes: one names it as the output file,
  // the other gives no output name and lets the shell redirect standard output into it.
  const struct {
    std::string arguments;
    const char* reason;
  } failures[] = {
      {"--format=06 " + text + " " + dir.Path("no/such/dir/out.lex"),
       "Failed to write"},
      {"--dump " + text, "Failed to open the compiled lexicon"},
      {"--dump " + dir.Path("lexicon.lex06") + " " + full_disk, "Failed to write"},
      {"--dump " + dir.Path("lexicon.lex06") + " >" + full_disk, "Failed to write"},
  };
  for (const auto& failure : failures) {
    // Exactly exit status 1 is expected. A plain nonzero check would also accept a crash, or the
    // shell's 127 for a command it cannot find.
    EXPECT_EQ(RunCompiler("--phonology=" + phonology + " " + failure.arguments + " 2>" + errors),
              1 << 8)
        << failure.arguments;
    EXPECT_NE(file::ReadFile(errors).find(failure.reason), std::string::npos)
        << file::ReadFile(errors);
  }
  // A missing option file fails before the output is touched.
  const std::string kept = dir.Write("kept.lex05", "earlier output");
  for (const char* option : {"--fixed_ids=", "--removed_spellings="}) {
    EXPECT_EQ(RunCompiler("--phonology=" + phonology + " --format=05 " + option +
                          dir.Path("no_such_list.txt") + " " + text + " " + kept + " 2>" + errors),
              1 << 8)
        << option;
    EXPECT_NE(file::ReadFile(errors).find("Cannot open"), std::string::npos)
        << file::ReadFile(errors);
    EXPECT_EQ(file::ReadFile(kept), "earlier output") << option;
  }
  // A source that fails to compile (a phoneme the phonology lacks) leaves an
  // existing output, and the file a link there names, as they were.
  const std::string bad = dir.Write("bad.textproto", R"(header: "CombinedLexicon"
w { id: "zap" p { id: "x" v: "z a1 p" } s { id: "xx.0" v: "zap" } c: "" }
)");
  const std::string linked = dir.Write("linked.lex05", "linked output");
  const std::string link = dir.Path("link.lex05");
  ASSERT_EQ(symlink(linked.c_str(), link.c_str()), 0);
  for (const char* format : {"05", "06"}) {
    // The same two outputs serve both formats and still hold their first contents, so one wrongful
    // write in either pass shows up in the reads below.
    for (const std::string& out : {kept, link}) {
      EXPECT_EQ(RunCompiler("--phonology=" + phonology + " --format=" + format + " " + bad + " " +
                            out + " 2>" + errors),
                1 << 8)
          << format << " " << out;
      EXPECT_NE(file::ReadFile(errors).find("Failed to compile"), std::string::npos)
          << file::ReadFile(errors);
    }
    EXPECT_EQ(file::ReadFile(kept), "earlier output") << format;
    EXPECT_EQ(file::ReadFile(linked), "linked output") << format;
    // Reading through the link checks that it still leads to the old contents; the read of the
    // target alone would miss a link replaced by a new file.
    EXPECT_EQ(file::ReadFile(link), "linked output") << format;
  }
}

// The engine-core mode: the parameters name the phones and the fixed ids;
// "language" keeps only that language's pronunciations.
const char kEngineCoreParams[] = R"(# test parameters
phone_defs.all_with_stress { "sil" "r" "d" "l" "a0" "a1" "e0" "e1" } ;
phone_defs.vowel { "a" "e" } ;
text_norm.all_explicit_wordids { "word_type.function" } ;
word_type.function { "lad" } ;
language "YY" ;
)";

// "rad" and "dal" have the same pronunciation and differ in spelling, so they should merge into
// one entry. The second pronunciation of "lad" is under "ZZ.0", which the "YY" language parameter
// should drop. "lad" is also listed under word_type.function, which is why it keeps its text id
// though it is no homograph.
const char kEngineCoreLexicon[] = R"(header: "CombinedLexicon"
w { id: "sil" p { id: "YY.0" v: "sil" } c: "" syn: SILENCE }
w { id: "read_a" p { id: "YY.0" v: "r e1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "read_b" p { id: "YY.0" v: "r a1 d" } s { id: "xx.0" v: "read" } c: "" }
w { id: "lad" p { id: "YY.0" v: "l a1 d" } p { id: "ZZ.0" v: "l e1 d" } s { id: "xx.0" v: "lad" }
  s { id: "xx.1" v: "ladd" } c: "" }
w { id: "rad" p { id: "YY.0" v: "r a1 . d e0" } s { id: "xx.0" v: "rad" } c: "" }
w { id: "dal" p { id: "YY.0" v: "r a1 . d e0" } s { id: "xx.0" v: "dal" } c: "" }
)";

TEST(LexiconCompilerTest, EngineCoreCompileAndDump) {
  ASSERT_NE(getenv("ENGINE_BINARY_DIR"), nullptr) << "run through ctest";
  file::ScratchDir dir;
  const std::string params = dir.Write("voice.params", kEngineCoreParams);
  const std::string text = dir.Write("lexicon.textproto", kEngineCoreLexicon);
  const std::string compiled = dir.Path("lexicon.lex05");
  const std::string word_ids = dir.Path("lexicon.wordids");
  const std::string dumped = dir.Path("dump.textproto");
  ASSERT_EQ(RunCompiler("--engine_core --params=" + params + " --word_ids=" + word_ids + " " +
                        text + " " + compiled + " 2>/dev/null"),
            0);
  EXPECT_FALSE(file::Exists(compiled + ".tmp"));
  const std::string mapping = file::ReadFile(word_ids);
  // The trailing space ends the key, so a longer id that merely starts with "lad" does not match.
  EXPECT_NE(mapping.find("lex.wordid.lad "), std::string::npos) << mapping;
  ASSERT_EQ(RunCompiler("--engine_core --dump " + compiled + " " + dumped), 0);
  speech::tts::LexiconProto proto;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(file::ReadFile(dumped), &proto));
  std::string all;
  for (const auto& entry : proto.w()) {
    std::string id = entry.id();
    // An id made of digits becomes "#", which keeps the expected text independent of the number
    // the compiler picks.
    if (id.find_first_not_of("0123456789") == std::string::npos) id = "#";
    all += id + ":";
    for (const auto& p : entry.p()) all += " " + p.v();
    all += " /";
    for (const auto& s : entry.s()) all += " " + s.v();
    all += "\n";
  }
  // Homographs and listed ids keep their text; "rad" and "dal" share one
  // number; the pronunciation of another language is gone.
  EXPECT_EQ(all,
            "#: r a1 . d e0 / dal rad\n"
            "lad: l a1 d / lad ladd\n"
            "read_a: r e1 d / read\n"
            "read_b: r a1 d / read\n"
            "sil: sil /\n")
      << all;
  // Failures keep an earlier output and leave no temporary file.
  const std::string errors = dir.Path("errors.txt");
  const std::string kept = dir.Write("kept.lex05", "earlier output");
  // These parameters are meant to load and then fail in compilation: the row using them expects
  // "Failed to compile", not "Failed to load the parameters".
  const std::string bad_params = dir.Write("bad.params", "phone_defs.vowel { \"a\" } ;\n");
  const struct {
    std::string arguments;
    const char* reason;
  } failures[] = {
      {"--params=" + dir.Path("missing.params") + " " + text + " " + kept,
       "Failed to load the parameters"},
      {"--params=" + bad_params + " " + text + " " + kept, "Failed to compile"},
      {"--params=" + params + " " + params + " " + kept, "Failed to load the text lexicon"},
      {"--dump " + text, "Failed to open the compiled lexicon"},
  };
  for (const auto& failure : failures) {
    EXPECT_EQ(RunCompiler("--engine_core " + failure.arguments + " 2>" + errors), 1 << 8)
        << failure.arguments;
    EXPECT_NE(file::ReadFile(errors).find(failure.reason), std::string::npos)
        << file::ReadFile(errors);
    EXPECT_EQ(file::ReadFile(kept), "earlier output");
    EXPECT_FALSE(file::Exists(kept + ".tmp"));
  }
  // Leaving out --params counts as bad usage, with exit status 2, distinct from the status 1 of
  // the failures above.
  EXPECT_EQ(RunCompiler("--engine_core " + text + " " + kept + " 2>/dev/null"), 2 << 8);
}

}  // namespace
