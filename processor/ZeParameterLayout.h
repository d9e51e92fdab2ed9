#pragma once

// Ranges and defaults of the ten dynamic-control targets, indexed like the targets: gain_1,
// volume_1, gain_2, volume_2, odDrive, odLevel, chorusLevel, phaserLevel, delayLevel, reverbLevel.
// A target's rhythm and lead values share one range.
namespace ZeDynamicTargetRanges
{
inline constexpr int count = 10;
inline constexpr float minimums[count] = { 0.0f, -12.0f, 0.0f, -12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
inline constexpr float maximums[count] = { 1.0f, 12.0f, 1.0f, 12.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
inline constexpr float rhythmDefaults[count] = { 0.25f, -3.0f, 0.25f, -3.0f, 0.25f, 0.5f, 0.2f, 0.2f, 0.1f, 0.1f };
inline constexpr float leadDefaults[count] = { 0.75f, 1.0f, 0.75f, 1.0f, 0.75f, 0.8f, 0.9f, 0.9f, 0.5f, 0.5f };
} // namespace ZeDynamicTargetRanges
