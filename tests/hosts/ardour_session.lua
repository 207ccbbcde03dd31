-- ardour_session.lua: one step of the Ardour session round trip, run by ardour7-lua (libardour,
-- no display) for ardour_roundtrip.py, which gives the steps their order and checks what they print.
--
--   ardour7-lua ardour_session.lua create DIR NAME
--   ardour7-lua ardour_session.lua first  DIR NAME PLUGIN PARAMS RENDER FRAMES
--   ardour7-lua ardour_session.lua reload DIR NAME RENDER FRAMES
--
-- [SECTION] Engine        the "None (Dummy)" backend: no sound card, no JACK
-- [SECTION] Output        what the steps print: one "key: value" line each, read by the wrapper
-- [SECTION] Steps
--   create  a new session at 48 kHz with one stereo audio track (the wrapper then puts the input
--           on it)
--   first   the plug-in found by name among Ardour's LXVST plug-ins, inserted pre-fader on the
--           track with its default program; PARAMS ("INDEX=VALUE,...") set through Ardour's own
--           parameter call; saved; every parameter printed; the track rendered
--   reload  the saved session loaded again: every parameter printed; the track rendered again
-- A render is Ardour's bounce of the track through the plug-in, FRAMES long, a take named RENDER
-- in the session's audio folder (not entered in the saved session).
-- Any failure raises a Lua error: ardour7-lua prints it and exits with status 1.

local step = arg[1]

------------------------------------------------------------------------------------------------
-- [SECTION] Engine
------------------------------------------------------------------------------------------------
local function start_engine()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(not backend:isnil(), "Ardour has no dummy audio backend")
  assert(AudioEngine:start(false) == 0, "the dummy audio backend did not start")
end

------------------------------------------------------------------------------------------------
-- [SECTION] Output
------------------------------------------------------------------------------------------------
local function say(key, value)
  print(key .. ": " .. tostring(value))
  io.stdout:flush()
end

-- The one processor of ours on the track: the first plug-in insert.
local function our_insert(route)
  local proc = route:nth_plugin(0)
  assert(not proc:isnil(), "the track holds no plug-in")
  return proc
end

-- Every parameter as the plug-in reports it through Ardour: "param.N: NAME=VALUE", the value
-- with 9 significant digits (a float read back exactly).
local function print_parameters(proc)
  local plugin = proc:to_insert():plugin(0)
  say("params", plugin:parameter_count())
  for i = 0, plugin:parameter_count() - 1 do
    local value = ARDOUR.LuaAPI.get_processor_param(proc, i, true)
    say("param." .. i, plugin:parameter_label(i) .. "=" .. string.format("%.9g", value))
  end
end

-- The track through the plug-in, offline: Ardour's bounce of the range 0..FRAMES with the
-- processors up to and including the plug-in, written as a new take NAME in the session's audio
-- folder (one mono file a side, NAME%L.wav and NAME%R.wav). Ardour holds its process lock while
-- it bounces and gives the plug-in its bounce block size first (a suspend, the new size, a
-- resume), so the render starts from the plug-in's reset whatever ran before it.
local function render(route, proc, name, frames)
  local track = route:to_track()
  assert(track:bounceable(proc, true), "Ardour cannot bounce the track through the plug-in")
  local started = ARDOUR.LuaAPI.monotonic_time()
  local region = track:bounce_range(0, frames, ARDOUR.InterThreadInfo(), proc, true, name, false)
  assert(not region:isnil(), "Ardour's bounce failed")
  say("render", string.format("%s, %d frames in %.1f s", region:name(), region:length():samples(),
                              (ARDOUR.LuaAPI.monotonic_time() - started) / 1e6))
end

local function load(dir, name)
  assert(load_session(dir, name), "Ardour cannot load the session " .. dir .. "/" .. name)
  local route = Session:route_by_name("NevikVerb track")
  assert(not route:isnil(), "the session has no track 'NevikVerb track'")
  return route
end

------------------------------------------------------------------------------------------------
-- [SECTION] Steps
------------------------------------------------------------------------------------------------
start_engine()

if step == "create" then
  local dir, name = arg[2], arg[3]
  assert(create_session(dir, name, 48000), "Ardour cannot create the session " .. dir)
  local tracks = Session:new_audio_track(2, 2, nil, 1, "NevikVerb track",
                                         ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  assert(tracks:size() == 1, "Ardour did not add the track")
  Session:save_state("", false, false, false, false, false)
  say("created", dir .. "/" .. name .. ".ardour")

elseif step == "first" then
  local dir, name, wanted, params = arg[2], arg[3], arg[4], arg[5]
  local route = load(dir, name)
  local found = nil
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.LXVST and info.name == wanted then found = info end
  end
  assert(found, "Ardour lists no LXVST plug-in named '" .. wanted .. "'")
  say("plugin", found.name .. " (LXVST, id " .. found.unique_id .. ")")
  local proc = ARDOUR.LuaAPI.new_plugin(Session, found.unique_id, ARDOUR.PluginType.LXVST, "")
  assert(not proc:isnil(), "Ardour cannot instantiate " .. wanted)
  assert(route:add_processor_by_index(proc, 0, nil, true) == 0, "Ardour did not insert the plug-in")
  for index, value in string.gmatch(params, "(%d+)=([%d.]+)") do
    assert(ARDOUR.LuaAPI.set_processor_param(proc, tonumber(index), tonumber(value)),
           "Ardour refused parameter " .. index)
    say("set", index .. "=" .. value)
  end
  Session:save_state("", false, false, false, false, false)
  print_parameters(proc)
  render(route, proc, arg[6], tonumber(arg[7]))

elseif step == "reload" then
  local dir, name = arg[2], arg[3]
  local route = load(dir, name)
  local proc = our_insert(route)
  print_parameters(proc)
  render(route, proc, arg[4], tonumber(arg[5]))

else
  error("unknown step '" .. tostring(step) .. "' (create, first, reload)")
end

close_session()
