/*
 * Runs the stage directly, without a pipeline, on sentences of zero, one and three say items. It
 * checks that the session id reaches the utterance, that every level has one entry per say item,
 * and that the links and the model name of entry i belong to item i.
 */
#include "speech/tts/engine/pipeline/sonel/only_mlf_input_stream.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "speech/mirel3/core/params.pb.h"
#include "speech/tts/engine/controller/api/session_params.pb.h"

namespace speech {
namespace tts {
namespace {

TEST(OnlyMlfInputStreamTest, OneEntryPerLevelAndSayLinkedByIndex) {
  const std::vector<std::vector<const char*>> cases = {{}, {"a"}, {"sil", "", "b"}};
  for (const auto& texts : cases) {
    SCOPED_TRACE(texts.size());
    OnlyMlfInputStream stage;
    mirel::Params params;
    // The id is larger than 32 bits can hold, so a narrowing on its way to the utterance would
    // show.
    params.MutableExtension(SessionParams::id)->set_session_id(1234567890123);
    ASSERT_TRUE(stage.Init(params).ok());
    Sentence sentence;
    for (const char* text : texts) {
      Say* say = sentence.add_say();
      // An empty text leaves the field unset, so the middle item of the last case must still
      // produce an entry, with an empty model_name.
      if (*text != '\0') say->set_text(text);
    }
    std::unique_ptr<sonel::UtteranceP> utterance(stage.ModifyProto(sentence));
    ASSERT_NE(nullptr, utterance);
    EXPECT_EQ(1234567890123, utterance->id());
    const int n = static_cast<int>(texts.size());
    // The sizes are asserted, not just expected, because the loop below indexes each level up to
    // n.
    ASSERT_EQ(n, utterance->tokens_size());
    ASSERT_EQ(n, utterance->words_size());
    ASSERT_EQ(n, utterance->syllables_size());
    ASSERT_EQ(n, utterance->phonemes_size());
    ASSERT_EQ(n, utterance->specifications_size());
    for (int i = 0; i < n; ++i) {
      const uint32_t index = static_cast<uint32_t>(i);
      EXPECT_FALSE(utterance->tokens(i).has_parent());
      EXPECT_EQ(index, utterance->tokens(i).last_daughter());
      EXPECT_EQ(index, utterance->words(i).parent());
      EXPECT_EQ(index, utterance->syllables(i).first_daughter());
      EXPECT_EQ(index, utterance->phonemes(i).last_daughter());
      EXPECT_EQ(index, utterance->specifications(i).parent());
      EXPECT_EQ(texts[i], utterance->specifications(i).model_name());
    }
  }
}

}  // namespace
}  // namespace tts
}  // namespace speech
