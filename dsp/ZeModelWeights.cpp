/*
 * Turns the text of an amplifier model file into a ZeModelWeights whose arrays all have the sizes
 * the LSTM and linear layers expect. fromJson parses once and then reads each tensor through
 * readMatrix or readArray. Those look the tensor up with fetch and check its shape and every
 * element through readVector. Any mismatch ends in wrongShape, so a returned object never holds a
 * partly filled or wrongly sized array. transposeMatrix is a separate helper that turns stored
 * rows into columns.
 */
#include "dsp/ZeModelWeights.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{
using json = nlohmann::json;

const json& fetch (const json& root, const std::string& key)
{
    // The keys hold dots, which a JSON pointer takes literally.
    return root.at (json::json_pointer ("/state_dict/" + key));
}

[[noreturn]] void wrongShape (const std::string& key, const std::string& expected)
{
    throw std::runtime_error ("amplifier model: \"" + key + "\" must be " + expected);
}

// A NaN or an infinite element fails the check, because any comparison with NaN is false and
// infinity exceeds the float maximum. A value such as 1e39 also fails, since it lies above about
// 3.4e38.
std::vector<float> readVector (const json& value, const std::string& key, int length, const std::string& expected)
{
    if (! value.is_array() || value.size() != (size_t) length)
        wrongShape (key, expected);

    std::vector<float> out;
    out.reserve ((size_t) length);
    for (const auto& element : value)
    {
        // A value beyond the float range would not survive the conversion.
        if (! element.is_number() || ! (std::abs (element.get<double>()) <= std::numeric_limits<float>::max()))
            wrongShape (key, expected);
        out.push_back (static_cast<float> (element.get<double>()));
    }
    return out;
}

ZeModelWeights::Matrix readMatrix (const json& root, const std::string& key, int rows, int columns)
{
    // For the input weights this reads "an array of 80 rows of 2 finite numbers (80 x 2)". The
    // same text is passed down to readVector, so a bad row reports the whole matrix's shape.
    const auto expected = "an array of " + std::to_string (rows) + " rows of " + std::to_string (columns)
                          + " finite numbers (" + std::to_string (rows) + " x " + std::to_string (columns) + ")";
    const auto& value = fetch (root, key);
    if (! value.is_array() || value.size() != (size_t) rows)
        wrongShape (key, expected);

    ZeModelWeights::Matrix out;
    out.reserve ((size_t) rows);
    for (const auto& row : value)
        out.push_back (readVector (row, key, columns, expected));
    return out;
}

std::vector<float> readArray (const json& root, const std::string& key, int length)
{
    const auto expected = "an array of " + std::to_string (length) + " finite numbers";
    return readVector (fetch (root, key), key, length, expected);
}
} // namespace

ZeModelWeights ZeModelWeights::fromJson (std::string_view text)
{
    const auto root = json::parse (text.begin(), text.end());

    ZeModelWeights weights;
    weights.inputWeights = readMatrix (root, "rec.weight_ih_l0", gateRows, inputs);
    weights.recurrentWeights = readMatrix (root, "rec.weight_hh_l0", gateRows, units);
    weights.inputBias = readArray (root, "rec.bias_ih_l0", gateRows);
    weights.recurrentBias = readArray (root, "rec.bias_hh_l0", gateRows);
    // The linear weights are stored as a 1 x 20 matrix; only its one row is kept.
    weights.denseWeights = readMatrix (root, "lin.weight", 1, units).front();
    // A one-element array is checked like any other, then unwrapped to a scalar.
    weights.denseBias = readArray (root, "lin.bias", 1).front();
    return weights;
}

// The number of columns comes from the first row, and an empty input gives an empty result. For
// example, 80 rows of 2 give 2 rows of 80.
ZeModelWeights::Matrix transposeMatrix (const ZeModelWeights::Matrix& rows)
{
    const size_t columns = rows.empty() ? 0 : rows.front().size();
    ZeModelWeights::Matrix out (columns, std::vector<float> (rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns; ++c)
            out[c][r] = rows[r][c];
    return out;
}
