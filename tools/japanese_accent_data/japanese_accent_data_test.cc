// japanese_accent_data on a small lexicon fixture (the word list), on the
// real front end with a small word list (the label rule), and the
// evaluation of the trained model on those rows; failures leave no output.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "file/file.h"
#include "file/testing/build_program.h"
#include "file/testing/scratch_dir.h"
#include "gtest/gtest.h"
#include "speech/tts/engine/textnorm/japanese/accent_labeler_features.h"

namespace {

std::string DataDir() { return std::string(std::getenv("ENGINE_BINARY_DIR")) + "/data/ja-JP"; }

int RunTool(const file::ScratchDir& dir, const std::string& arguments, std::string* output) {
  const std::string log = dir.Path("tool.log");
  const std::string command =
      file::BuildToolCommand("japanese_accent_data") + " " + arguments + " >" + log + " 2>&1";
  const int status = system(command.c_str());
  *output = file::ReadFile(log);
  return status;
}

TEST(JapaneseAccentDataTest, WordList) {
  file::ScratchDir dir;
  // Lines of lex_3_1.csv's layout: a function and a content word of one
  // surface and pronunciation, a repeated word whose second line has the
  // accent type, a quoted combination type, and a word of two lines of one
  // class (the more frequent, of the lower cost, is kept) and a given name.
  auto line = [&](const std::string& surface, const std::string& pos, const std::string& pron,
                  const std::string& atype, const std::string& acon, int cost = 3) {
    return surface + ",1,2," + std::to_string(cost) + "," + pos + ",*,*,X," + surface + "," + surface + "," + pron + "," +
           surface + "," + pron + ",和,*,*,*,*,*,*,体," + pron + "," + pron + "," + pron + "," +
           pron + "," + atype + "," + acon + ",*,1,2\n";
  };
  dir.Write("lex.csv", line("は", "助詞,係助詞,*,*", "ワ", "*", "\"動詞%F2@0,名詞%F1\"") +
                           line("は", "名詞,普通名詞,一般,*", "ワ", "1", "C3") +
                           line("雨", "名詞,普通名詞,一般,*", "アメ", "*", "C3") +
                           line("雨", "名詞,普通名詞,一般,*", "アメ", "\"1,0\"", "C1") +
                           line("雪", "名詞,固有名詞,人名,名", "ユキ", "1", "*", 10) +
                           line("雪", "名詞,普通名詞,一般,*", "ユキ", "1", "C3", 900) +
                           line("雪", "名詞,普通名詞,一般,*", "ユキ", "2", "C3", 300));
  std::string output;
  ASSERT_EQ(RunTool(dir, "words --lex=" + dir.Path("lex.csv") + " " + dir.Path("words.tsv"),
                    &output),
            0)
      << output;
  EXPECT_EQ(file::ReadFile(dir.Path("words.tsv")),
            "は\tわ\t助詞,係助詞,*,*\t*\t動詞%F2@0,名詞%F1\t3\t*\t*/*\n"
            "は\tわ\t名詞,普通名詞,一般,*\t1\tC3\t3\t*\t*/*\n"
            "雨\tあめ\t名詞,普通名詞,一般,*\t1\tC1\t3\t*\t*/*\n"
            "雪\tゆき\t名詞,固有名詞,人名,名\t1\t*\t10\t*\t*/*\n"
            "雪\tゆき\t名詞,普通名詞,一般,*\t2\tC3\t300\t*\t*/*\n");
  // A line of another field count: no output.
  dir.Write("bad.csv", "は,1,2\n");
  EXPECT_NE(RunTool(dir, "words --lex=" + dir.Path("bad.csv") + " " + dir.Path("bad.tsv"),
                    &output),
            0);
  EXPECT_NE(output.find("does not have 33 fields"), std::string::npos) << output;
  EXPECT_FALSE(file::Exists(dir.Path("bad.tsv")));
  ASSERT_EQ(RunTool(dir, "template " + dir.Path("template"), &output), 0) << output;
  EXPECT_EQ(file::ReadFile(dir.Path("template")),
            speech::tts::japanese::ALFeaturesForRuzen().CreateTemplate());
}

TEST(JapaneseAccentDataTest, LabelRuleAndEvaluation) {
  file::ScratchDir dir;
  dir.Write("sentences.txt", "# a comment\n今日は良い天気です。\n学生です。\n記者会見で3本書きます。\n");
  // A word list where 今日's cheaper line is a given name's, 良い is missing
  // and the combination types are the lexicon's.
  dir.Write("words.tsv",
            "今日\tきょー\t名詞,固有名詞,人名,名\t2\t*\t1\t*\t*/*\n"
            "今日\tきょー\t名詞,普通名詞,副詞可能,*\t1\tC3\t50\t*\t*/*\n"
            "は\tわ\t助詞,係助詞,*,*\t*\t名詞%F1\t1\t*\t*/*\n"
            "は\tわ\t名詞,普通名詞,一般,*\t1\tC3\t1\t*\t*/*\n"
            "天気\tてんき\t名詞,普通名詞,一般,*\t1\tC1\t1\t*\t*/*\n"
            "です\tです\t助動詞,*,*,*\t*\t名詞%F2@1\t1\t*\t*/*\n"
            "学生\tがくせい\t名詞,普通名詞,一般,*\t0\tC1\t1\t*\t*/*\n"
            "記者\tきしゃ\t名詞,普通名詞,一般,*\t1\tC3\t1\t*\t*/*\n"
            "会見\tかいけん\t名詞,普通名詞,サ変可能,*\t0\tC2\t1\t*\t*/*\n"
            "で\tで\t助詞,格助詞,*,*\t*\t名詞%F1\t1\t*\t*/*\n"
            "本\tぼん\t接尾辞,名詞的,助数詞,*\t*\tC3\t1\t*\t*/*\n"
            "書き\tかき\t動詞,一般,*,*\t1\tC1\t1\t*\t*/*\n"
            "ます\tます\t助動詞,*,*,*\t*\t動詞%F4@1\t1\t*\t*/*\n");
  std::string output;
  ASSERT_EQ(RunTool(dir,
                    "rows --words=" + dir.Path("words.tsv") + " --pipeline=" + DataDir() +
                        "/ja_front_end_pipeline.pbtxt --stage=number_suffix --sentences=" +
                        dir.Path("sentences.txt") + " --max_phrases=0 --train=" +
                        dir.Path("train") + " --heldout=" + dir.Path("heldout"),
                    &output),
            0)
      << output;
  std::string labels;
  const std::string rows = file::ReadFile(dir.Path("train"));
  for (size_t p = 0; p < rows.size();) {
    const size_t nl = rows.find('\n', p);
    const std::string row = rows.substr(p, nl - p);
    p = nl + 1;
    if (row.empty()) continue;
    const size_t columns = std::count(row.begin(), row.end(), '\t');
    EXPECT_EQ(columns, 18u) << row;
    labels += row.substr(0, row.find('\t')) + ":" + row.substr(row.rfind('\t') + 1) + " ";
  }
  // Content words start phrases; the phrase's nucleus, found by the
  // combination rules, goes to the word that holds it: 今日 takes its common
  // noun's line, 良い (missing) keeps the tokenizer's type, です puts one on
  // で after flat 学生 (がくせーで\す), and after 天気 keeps てんき's but is
  // labelled with what it gives a flat phrase, 会見 joins 記者
  // (きしゃか\いけん), the counter puts it on the number's last mora
  // (さ\んぼん), ます on its own first (かきま\す).
  EXPECT_EQ(labels,
            "今日:B-1 は:I-0 良い:B-1 天気:B-1 です:I-1 "
            "学生:B-0 です:I-1 "
            "記者:B-0 会見:I-1 で:I-0 3:B-1 本:I-0 書き:B-0 ます:I-1 ");
  EXPECT_EQ(file::ReadFile(dir.Path("heldout")), "");

  // The trained model on these rows, as on the held-out ones.
  dir.Write("notes", "notes\n");
  ASSERT_EQ(RunTool(dir,
                    "evaluate --model=" + DataDir() + "/accent.crf --heldout=" +
                        dir.Path("train") + " --notes=" + dir.Path("notes") +
                        " --provenance=" + dir.Path("provenance"),
                    &output),
            0)
      << output;
  const std::string provenance = file::ReadFile(dir.Path("provenance"));
  EXPECT_EQ(provenance.rfind("notes\nheld-out words: 14\n", 0), 0u) << provenance;
  EXPECT_NE(provenance.find("accent type equal to the label: model "), std::string::npos);
  // The baseline keeps the tokenizer's types: 7 of 14, all but the seven
  // words the rules label otherwise (both です, 記者 会見 3 書き ます).
  EXPECT_NE(provenance.find("baseline 50.00 %"), std::string::npos) << provenance;
  // A model that is no model.
  dir.Write("junk.crf", std::string(64, 'x'));
  EXPECT_NE(RunTool(dir, "evaluate --model=" + dir.Path("junk.crf") + " --heldout=" +
                             dir.Path("train"),
                    &output),
            0);
}

// The labels of the rows in a rows file, one string per sequence: "word:label ...".
std::vector<std::string> SequenceLabels(const std::string& rows) {
  std::vector<std::string> sequences(1);
  for (size_t p = 0; p < rows.size();) {
    size_t nl = rows.find('\n', p);
    if (nl == std::string::npos) nl = rows.size();
    const std::string row = rows.substr(p, nl - p);
    p = nl + 1;
    if (row.empty()) {
      if (!sequences.back().empty()) sequences.emplace_back();
      continue;
    }
    sequences.back() += row.substr(0, row.find('\t')) + ":" + row.substr(row.rfind('\t') + 1) + " ";
  }
  if (sequences.back().empty()) sequences.pop_back();
  return sequences;
}

TEST(JapaneseAccentDataTest, CopiesAndCombinationPhrases) {
  file::ScratchDir dir;
  dir.Write("sentences.txt", "学生です。\n");
  // 書き is a conjugated form (its type and form fields), 閉め one whose
  // modification lowers its accent (M4@1: し\めて); ませ and ん (F4@0) make
  // the negative's nucleus fall on せ; ん's interjection line is no
  // auxiliary's and is not taken.
  dir.Write("words.tsv",
            "学生\tがくせい\t名詞,普通名詞,一般,*\t0\tC1\t1\t*\t*/*\n"
            "です\tです\t助動詞,*,*,*\t*\t名詞%F2@1\t1\t*\t*/*\n"
            "書き\tかき\t動詞,一般,*,*\t1\tC1\t1\t*\t五段-カ行/連用形-一般\n"
            "ます\tます\t助動詞,*,*,*\t*\t動詞%F4@1\t1\t*\t*/*\n"
            "ませ\tませ\t助動詞,*,*,*\t*\t動詞%F4@1\t1\t*\t*/*\n"
            "ん\tん\t助動詞,*,*,*\t*\t動詞%F4@0\t1\t*\t*/*\n"
            "ん\tん\t感動詞,フィラー,*,*\t0\t*\t1\t*\t*/*\n"
            "閉め\tしめ\t動詞,一般,*,*\t2\tC1\t1\tM4@1\t下一段-マ行/連用形-一般\n"
            "て\tて\t助詞,接続助詞,*,*\t*\t動詞%F1\t1\t*\t*/*\n");
  std::string output;
  ASSERT_EQ(RunTool(dir,
                    "rows --words=" + dir.Path("words.tsv") + " --pipeline=" + DataDir() +
                        "/ja_front_end_pipeline.pbtxt --stage=number_suffix --sentences=" +
                        dir.Path("sentences.txt") + " --max_phrases=0 --combinations=60 --copies=2" +
                        " --train=" + dir.Path("train") + " --heldout=" + dir.Path("heldout"),
                    &output),
            0)
      << output;
  const std::vector<std::string> sequences = SequenceLabels(file::ReadFile(dir.Path("train")));
  // The written text twice, then the made-up phrases of the two verbs.
  ASSERT_GE(sequences.size(), 4u);
  EXPECT_EQ(sequences[0], "学生:B-0 です:I-1 ");
  EXPECT_EQ(sequences[1], sequences[0]);
  auto has = [&sequences](const std::string& labels) {
    return std::find(sequences.begin(), sequences.end(), labels) != sequences.end();
  };
  EXPECT_TRUE(has("書き:B-0 ます:I-1 ")) << output;  // かきま\す
  // The endings go in turn over the words of a kind: 閉め has the second.
  EXPECT_TRUE(has("閉め:B-0 ませ:I-2 ん:I-0 ")) << testing::PrintToString(sequences);  // しめませ\ん
  EXPECT_TRUE(has("閉め:B-1 て:I-0 ")) << output;  // し\めて
  EXPECT_EQ(file::ReadFile(dir.Path("heldout")), "");
  // A count that is no count.
  EXPECT_NE(RunTool(dir,
                    "rows --words=" + dir.Path("words.tsv") + " --pipeline=" + DataDir() +
                        "/ja_front_end_pipeline.pbtxt --stage=number_suffix --sentences=" +
                        dir.Path("sentences.txt") + " --copies=0 --train=" + dir.Path("t2") +
                        " --heldout=" + dir.Path("h2"),
                    &output),
            0);
  EXPECT_NE(output.find("--copies must be a count of at least 1"), std::string::npos) << output;
}

}  // namespace
