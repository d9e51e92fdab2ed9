-- VARDO on a mono and on a stereo track, both fed the dummy backend's sine: prints the level of
-- each track's output. ARGS: session folder.
dofile(CHECK_DIR .. "/common.lua")
start_engine("Sine Wave")
create_session(ARGS[1], "mono", 48000)
for _, channels in ipairs({ 1, 2 }) do
  local track = add_track(channels, "In" .. channels)
  add_vardo(track)
end
wait(1)
for track in Session:get_tracks():iter() do
  print(string.format("RESULT %s %d-channel-track %.2f", track:name(), track:n_inputs():n_audio(), output_peak(track, 2)))
end
close_session()
