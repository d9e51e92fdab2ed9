/*
 * Checks that ZeModelWeights::fromJson turns model text into float arrays, and how it fails. Each
 * test builds a valid model from ampmodel's random weights, then changes or removes one entry
 * under "state_dict" and looks at the exception that comes back. A shape or range error is a
 * std::runtime_error whose message names the key and the shape it needs. A missing key is a
 * json::out_of_range naming the key, and text that is not JSON is a json::parse_error. The last
 * test loads through ZeAmpModel and checks that a rejected text keeps the weights already loaded.
 */
#include "dsp/ZeAmpModel.h"
#include "dsp/ZeModelWeights.h"
#include "support/AmpModelText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
using json = nlohmann::json;

// Returns the model as a json value rather than text, so a test can replace or erase one key
// before dumping it.
json validModel()
{
    return ampmodel::toJsonValue (ampmodel::randomWeights (3, 0.5));
}

// Gives the runtime_error message fromJson raised for the text, or an empty string if it accepted
// it; the empty string contains no key, so a case that is wrongly accepted fails its find checks.
std::string errorOf (const std::string& text)
{
    try
    {
        ZeModelWeights::fromJson (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return {};
}

// One bad-shape case: the state_dict key to overwrite, the value put there, and the shape text the
// error message must contain; name becomes the test instance's name.
struct ShapeCase
{
    const char* name;
    const char* key;
    json value;
    const char* expectedShape;
};

class ZeModelWeightsShape : public ::testing::TestWithParam<ShapeCase> {};
} // namespace

TEST (ZeModelWeights, ReadsEveryArrayInTheFileLayout)
{
    const auto w = ampmodel::randomWeights (3, 0.5);
    const auto read = ZeModelWeights::fromJson (ampmodel::toJson (w));

    // Both matrices have 80 rows; the checks below pick cells near the ends so that a shifted or
    // transposed read would show.
    ASSERT_EQ (read.inputWeights.size(), 80u);
    ASSERT_EQ (read.recurrentWeights.size(), 80u);
    // The reader stores floats, so each value is compared with the generated one narrowed to
    // float.
    EXPECT_EQ (read.inputWeights[37][1], (float) w.inputWeights[37][1]);
    EXPECT_EQ (read.recurrentWeights[61][19], (float) w.recurrentWeights[61][19]);
    EXPECT_EQ (read.inputBias[79], (float) w.inputBias[79]);
    EXPECT_EQ (read.recurrentBias[0], (float) w.recurrentBias[0]);
    EXPECT_EQ (read.denseWeights.size(), 20u);
    EXPECT_EQ (read.denseWeights[19], (float) w.denseWeights[19]);
    EXPECT_EQ (read.denseBias, (float) w.denseBias);
}

TEST (ZeModelWeights, TransposeSwapsRowsAndColumns)
{
    const ZeModelWeights::Matrix rows { { 1.0f, 2.0f, 3.0f }, { 4.0f, 5.0f, 6.0f } };
    const auto columns = transposeMatrix (rows);
    ASSERT_EQ (columns.size(), 3u);
    ASSERT_EQ (columns[0].size(), 2u);
    // Row 0 {1, 2, 3} becomes column 0, so columns[2][0] is the third element of the first row and
    // columns[0][1] the first of the second.
    EXPECT_EQ (columns[2][0], 3.0f);
    EXPECT_EQ (columns[0][1], 4.0f);
    // An empty matrix transposes to an empty one and is not an error.
    EXPECT_TRUE (transposeMatrix ({}).empty());
}

// A wrong shape is reported with the key and the shape it must have, instead of reading past
// the arrays.
TEST_P (ZeModelWeightsShape, IsReportedWithKeyAndExpectedShape)
{
    const auto& c = GetParam();
    auto model = validModel();
    // Only this one array is replaced; every other key stays valid, so the error can only come
    // from it.
    model["state_dict"][c.key] = c.value;

    const auto message = errorOf (model.dump());
    EXPECT_NE (message.find (c.key), std::string::npos) << message;
    EXPECT_NE (message.find (c.expectedShape), std::string::npos) << message;
}

// The lambda names each instance after ShapeCase::name. A 79-row or 1-column input matrix, a
// transposed or flat recurrent matrix, a short or nested bias, and a bare scalar or quoted number
// must all be rejected. So must doubles of 1e300, which are beyond float range and so are not
// counted as finite numbers.
INSTANTIATE_TEST_SUITE_P (
    Keys, ZeModelWeightsShape,
    ::testing::Values (
        ShapeCase { "InputRowsMissing", "rec.weight_ih_l0", json (std::vector<std::vector<float>> (79, std::vector<float> (2))), "80 x 2" },
        ShapeCase { "InputColumnMissing", "rec.weight_ih_l0", json (std::vector<std::vector<float>> (80, std::vector<float> (1))), "80 x 2" },
        ShapeCase { "RecurrentTransposed", "rec.weight_hh_l0", json (std::vector<std::vector<float>> (20, std::vector<float> (80))), "80 x 20" },
        ShapeCase { "RecurrentFlat", "rec.weight_hh_l0", json (std::vector<float> (1600)), "80 x 20" },
        ShapeCase { "BiasShort", "rec.bias_ih_l0", json (std::vector<float> (40)), "80 finite numbers" },
        ShapeCase { "BiasNested", "rec.bias_hh_l0", json (std::vector<std::vector<float>> (80, std::vector<float> (1))), "80 finite numbers" },
        ShapeCase { "DenseFlat", "lin.weight", json (std::vector<float> (20)), "1 x 20" },
        ShapeCase { "DenseBiasScalar", "lin.bias", json (0.5), "1 finite numbers" },
        ShapeCase { "TextInsteadOfNumber", "lin.bias", json::array ({ "0.5" }), "1 finite numbers" },
        ShapeCase { "BeyondFloatRange", "rec.bias_ih_l0", json (std::vector<double> (80, 1e300)), "80 finite numbers" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ZeModelWeights, MissingKeyRaisesTheJsonErrorNamingIt)
{
    for (auto* key : { "rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias" })
    {
        auto model = validModel();
        // Each pass starts from a fresh model and removes just one of the six keys, so the error
        // can come only from that key.
        model["state_dict"].erase (key);
        try
        {
            ZeModelWeights::fromJson (model.dump());
            ADD_FAILURE() << "no error without " << key;
        }
        catch (const json::out_of_range& e)
        {
            EXPECT_NE (std::string (e.what()).find (key), std::string::npos) << e.what();
        }
    }

    // Without a "state_dict" entry at all, the same out_of_range exception comes back.
    EXPECT_THROW (ZeModelWeights::fromJson (R"({"model_data": {}})"), json::out_of_range);
}

TEST (ZeModelWeights, TextThatIsNotJsonRaisesTheParseError)
{
    EXPECT_THROW (ZeModelWeights::fromJson ("not a model"), json::parse_error);
    EXPECT_THROW (ZeModelWeights::fromJson (""), json::parse_error);
    auto truncated = ampmodel::toJson (ampmodel::randomWeights (3, 0.5));
    // Cutting the valid text in half leaves unbalanced JSON, which fails at the parse stage before
    // any shape is checked.
    truncated.resize (truncated.size() / 2);
    EXPECT_THROW (ZeModelWeights::fromJson (truncated), json::parse_error);
}

// A rejected text leaves the model as it was.
TEST (ZeModelWeights, FailedLoadKeepsTheLoadedWeights)
{
    ZeAmpModel model;
    model.loadModel (ampmodel::toJson (ampmodel::randomWeights (8, 0.5)));
    // A copy taken before the failed load, compared below by value with ==.
    const ZeLstmLayer::Weights before = model.lstm.weights;
    const float denseBias = model.dense.bias;

    auto broken = validModel();
    broken["state_dict"]["lin.weight"] = json (std::vector<float> (3));
    EXPECT_THROW (model.loadModel (broken.dump()), std::runtime_error);
    EXPECT_TRUE (model.lstm.weights == before);
    EXPECT_EQ (model.dense.bias, denseBias);
}
