#pragma once

// The 20 stage actions, in the order their index, StageMode.json key and host program follow
// (host program = index + 1).
namespace StageAction
{
inline constexpr int count = 20;

inline constexpr const char* keys[count] = {
    "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
    "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb",
    "chorus", "phaser", "dyn_control", "tap_tempo"
};

inline constexpr const char* displayNames[count] = {
    "Next Scene", "Prev Scene", "Slot 1", "Slot 2", "Slot 3", "Slot 4", "Slot 5", "Slot 6",
    "Next Slot", "Prev Slot", "Tuner", "Compressor", "Overdrive", "Amp Ch", "Delay", "Reverb",
    "Chorus", "Phaser", "Dyn Control", "Tap Tempo"
};
} // namespace StageAction
