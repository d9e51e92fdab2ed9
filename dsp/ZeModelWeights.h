#pragma once

#include <string_view>
#include <vector>

// The weights of one amplifier model as its file stores them: a PyTorch state dictionary of one
// LSTM layer (2 inputs, 20 units, gate rows in the order input, forget, candidate, output) and one
// linear output unit. Reading the text is kept apart from the layers that run the weights.
struct ZeModelWeights
{
    static constexpr int units = 20;
    static constexpr int gateRows = 4 * units;
    static constexpr int inputs = 2;

    using Matrix = std::vector<std::vector<float>>;

    Matrix inputWeights;          // "rec.weight_ih_l0", 80 rows x 2
    Matrix recurrentWeights;      // "rec.weight_hh_l0", 80 rows x 20
    std::vector<float> inputBias;     // "rec.bias_ih_l0", 80
    std::vector<float> recurrentBias; // "rec.bias_hh_l0", 80
    std::vector<float> denseWeights;  // row 0 of "lin.weight" (1 row x 20)
    float denseBias = 0.0f;           // element 0 of "lin.bias" (1)

    // Reads every array under "state_dict" by JSON pointer; "model_data" is not read, the sizes are
    // fixed by the code. Throws the JSON library's exception (nlohmann::json::exception) when the
    // text is not JSON or a key is missing, and std::runtime_error naming the key and the expected
    // shape when an array has another shape or holds something other than numbers.
    static ZeModelWeights fromJson (std::string_view text);
};

// Rows of equal length in, columns out.
ZeModelWeights::Matrix transposeMatrix (const ZeModelWeights::Matrix& rows);
