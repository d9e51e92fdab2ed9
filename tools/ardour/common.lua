-- Helpers shared by the Ardour check scripts (run by ardour7-lua, see run-ardour-checks.sh).

-- Debian's Ardour hides its dummy backend; the checks need no sound card.
ARDOUR.config():set_hide_dummy_backend(false)

function start_engine(device)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend, "no dummy backend")
  backend:set_device_name(device)
  assert(AudioEngine:start(false) == 0, "engine did not start")
end

function wait(seconds)
  ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
end

function find_parameter(plugin, name)
  for i = 0, plugin:parameter_count() - 1 do
    local _, d = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
    if d[2].label == name then return i end
  end
  error("no parameter " .. name)
end

function set_parameter(insert, name, value)
  ARDOUR.LuaAPI.set_processor_param(insert, find_parameter(insert:to_insert():plugin(0), name), value)
end

function get_parameter(insert, name)
  return ARDOUR.LuaAPI.get_processor_param(insert, find_parameter(insert:to_insert():plugin(0), name))
end

function add_track(channels, name)
  return Session:new_audio_track(channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true):front()
end

function add_vardo(track)
  local insert = ARDOUR.LuaAPI.new_plugin(Session, "VARDO", ARDOUR.PluginType.VST3, "")
  assert(not insert:isnil(), "VARDO not found: was the bundle scanned?")
  track:add_processor_by_index(insert, 0, nil, true)
  return insert
end

-- The peak of the track's first output over `seconds`, in dBFS, with the input monitored.
function output_peak(track, seconds)
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  wait(1)
  track:peak_meter():reset_max()
  wait(seconds)
  return track:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end
