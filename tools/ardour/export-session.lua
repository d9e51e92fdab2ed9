-- Opens a session and exports it whole, as 32-bit float WAV; then chooses the program twice, as a
-- player would, and prints the parameter after each. ARGS: session folder, output folder, output
-- name, program name.
dofile(CHECK_DIR .. "/common.lua")
start_engine("Silence")
load_session(ARGS[1], "check")
local insert = Session:route_by_name("Gtr"):to_track():nth_plugin(0)
print(string.format("RESULT reopened %s %.0f", PARAMETER, get_parameter(insert, PARAMETER)))
local export = Session:simple_export()
export:set_preset(FLOAT_PRESET)
export:set_folder(ARGS[2])
export:set_name(ARGS[3])
export:set_range(Session:current_start_sample(), Session:current_end_sample())
assert(export:run_export(), "export failed")

local plugin = insert:to_insert():plugin(0)
local values = { string.format("%.0f", get_parameter(insert, PARAMETER)) }
for _ = 1, 2 do
  assert(plugin:load_preset(plugin:preset_by_label(ARGS[4])))
  wait(0.5)
  values[#values + 1] = string.format("%.0f", get_parameter(insert, PARAMETER))
end
print(string.format("RESULT then chosen twice: %s", table.concat(values, " -> ")))
close_session()
