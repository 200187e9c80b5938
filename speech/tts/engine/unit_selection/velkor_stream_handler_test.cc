/*
 * Checks name lookup against the schema's enum values, and the weights built from text-format
 * messages, including the defaults. Both tests run over tables and print the row's input when a
 * check fails.
 */
#include "speech/tts/engine/unit_selection/velkor_stream_handler.h"

#include <array>
#include <string>

#include "google/protobuf/text_format.h"
#include "gtest/gtest.h"

namespace speech {
namespace tts {
namespace {

typedef UnitSelectionConfig::Preselection::Velkor::StreamWeight StreamWeight;

// Every stream name gives the schema's id; other names log and give -1.
TEST(VelkorStreamHandlerTest, NamesAndIds) {
  const struct {
    const char* name;
    int id;
  } kCases[] = {
      {"track_mfc", StreamWeight::TRACK_MFC},
      {"track_cmp", StreamWeight::TRACK_COMPOSITE},
      {"track_f0", StreamWeight::TRACK_F0},
      {"track_dur", StreamWeight::TRACK_DURATION},
      {"track_supra_segmental_f0", StreamWeight::TRACK_SUPRA_SEGMENTAL_LF0},
      {"track_lf0", -1},
      {"TRACK_F0", -1},
      {"", -1},
  };
  // Stderr is captured anew for each row, so the log holds only what that one lookup wrote.
  for (const auto& c : kCases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(VelkorStreamHandler::NameToId(c.name), c.id) << c.name;
    const std::string log = ::testing::internal::GetCapturedStderr();
    // A negative id marks a row that must fail. Such rows must not reach the kStreamNames check
    // below, where -1 would index before the array.
    if (c.id < 0) {
      EXPECT_NE(log.find(std::string("Unknown stream name: ") + c.name), std::string::npos)
          << log;
    } else {
      EXPECT_EQ(log, "") << c.name;
      // Wrapping one side in std::string compares the characters; two const char pointers would be
      // compared by address.
      EXPECT_EQ(VelkorStreamHandler::kStreamNames[c.id], std::string(c.name));
    }
  }
}

// Weights of 1 but for the listed streams; the last entry of a stream wins.
TEST(VelkorStreamHandlerTest, WeightsFromTheSchema) {
  const struct {
    const char* velkor;
    // Positions are stream ids: {1, 1, 2, 1, 1} expects weight 2 at id 2, TRACK_F0.
    std::array<float, VelkorStreamHandler::kNumStreams> weights;
  } kCases[] = {
      {"", {1, 1, 1, 1, 1}},
      {"similarity_type: KL triphone_mismatch_cost: 3", {1, 1, 1, 1, 1}},
      {"stream_weights { stream_id: TRACK_F0 weight: 2 }", {1, 1, 2, 1, 1}},
      {"stream_weights { stream_id: TRACK_DURATION weight: 0.5 } "
       "stream_weights { stream_id: TRACK_MFC weight: 0 } "
       "stream_weights { stream_id: TRACK_SUPRA_SEGMENTAL_LF0 weight: 4 }",
       {0, 1, 1, 0.5f, 4}},
      {"stream_weights { stream_id: TRACK_COMPOSITE weight: 3 } "
       "stream_weights { stream_id: TRACK_COMPOSITE weight: 7 }",
       {1, 7, 1, 1, 1}},
      // An entry without a weight sets the field's default, 0.
      {"stream_weights { stream_id: TRACK_F0 }", {1, 1, 0, 1, 1}},
  };
  for (const auto& c : kCases) {
    UnitSelectionConfig::Preselection::Velkor velkor;
    // A row that does not parse ends the test here, before weights from a half-read message are
    // compared.
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.velkor, &velkor)) << c.velkor;
    EXPECT_EQ(VelkorStreamHandler(velkor).weights(), c.weights) << c.velkor;
  }
  // The parentheses around the expected array keep the macro from taking the commas in its type
  // and braces as argument separators.
  EXPECT_EQ(VelkorStreamHandler().weights(),
            (std::array<float, VelkorStreamHandler::kNumStreams>{1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace tts
}  // namespace speech
