#pragma once

#include <Eigen/Core>

#include <vector>

// The amplifier model's output unit: one weighted sum of the LSTM's 20 hidden values plus a bias.
class ZeDenseLayer
{
public:
    static constexpr int inputs = 20;
    using Weights = Eigen::Matrix<float, inputs, 1>;

    // weights: 20 values (row 0 of the model file's dense matrix).
    void setWeights (const std::vector<float>& newWeights, float newBias) noexcept;

    // Reads the hidden values where the LSTM keeps them; nothing is copied.
    template <typename Hidden>
    float forward (const Eigen::MatrixBase<Hidden>& hidden) const noexcept
    {
        return bias + weights.dot (hidden);
    }

    Weights weights = Weights::Zero();
    float bias = 0.0f;
};
