-- Helpers for level scripts, loaded once when the engine starts.
-- The top level only defines functions: no level exists yet, and the engine's
-- level functions raise an error when called without one.

-- Numbers

function clamp(x, lo, hi)
  if x < lo then return lo end
  if x > hi then return hi end
  return x
end

function lerp(a, b, t)
  return a + (b - a) * t
end

-- Level variables

-- Adds to an integer level variable and answers the new value.
function addvi(name, by)
  local v = getvi(name) + (by or 1)
  setvi(name, v)
  return v
end

-- Same for an engine variable.
function addGvi(name, by)
  local v = getGvi(name) + (by or 1)
  setGvi(name, v)
  return v
end

function togglevb(name)
  local v = not getvb(name)
  setvb(name, v)
  return v
end

-- True the first time it is asked for a name within the level, false after that.
function once(name)
  if getvb(name) then return false end
  setvb(name, true)
  return true
end

-- True when at least `period` seconds of level time passed since it last answered true
-- for this name (and the first time it is asked).
function every(name, period)
  local now = level_time()
  local key = name .. "_at"
  if getvb(name .. "_started") and now - getvf(key) < period then return false end
  setvb(name .. "_started", true)
  setvf(key, now)
  return true
end

-- Input

function any_just_pressed(...)
  for _, key in ipairs({...}) do
    if just_pressed(key) then return true end
  end
  return false
end

function any_pressed(...)
  for _, key in ipairs({...}) do
    if pressed(key) then return true end
  end
  return false
end

-- Notifications and level flow

function notify_all(names, code, param)
  for _, name in ipairs(names) do notify(name, code, param or 0) end
end

-- Ends the current level after `delay` seconds with the given state (1 by default).
-- The level chain then reads "NEXT_LEVEL".
function next_level(entries, delay, state)
  setGvs("NEXT_LEVEL", entries)
  set_level_state_delayed("$self", delay or 0, state or 1)
end

-- The platformer's HUD

-- Notifications a HUD element answers: show, hide, mark active, show for some milliseconds,
-- enable (param non-zero) or disable.
HUD_SHOW, HUD_HIDE, HUD_ACTIVATE, HUD_SHOW_FOR, HUD_ENABLE = 21001, 21002, 21003, 21004, 21005
-- The level state that leaves a game level for the hub.
LEVEL_LEAVE = 4
-- How long the HUD says that a checkpoint was reached (milliseconds).
local CHECKPOINT_SHOWN_MS = 1500

-- The HUD's counter lines for a game level ("$self" or a level's name): its lives, and the
-- stars found of the stars there are. Numbers stop at 99, the most the counters' pills hold.
function hud_counter_lines(level)
  local lives = clamp(get_lev_glob_st_i(level, "n_lives") or 0, 0, 99)
  local found = clamp(get_lev_loc_st_i(level, "n_stars") or 0, 0, 99)
  local total = clamp(getGvi("stars_count"), 0, 99)
  return "LIVES " .. lives, "STARS " .. found .. "/" .. total
end

-- The script of a game level's "hud_link" object. Beside the HUD level (named "hud") it shows
-- the level's counters there, tells it when a checkpoint is reached and what the clear banner
-- calls the level, and leaves when the HUD asks (a level run without the name "main", which
-- the HUD cannot reach); alone, Escape leaves.
function hud_link()
  local lives, stars = hud_counter_lines("$self")
  lsetvs("hud", "lives_text", lives)
  lsetvs("hud", "stars_text", stars)
  local vision = get_source("$self"):match("vision(%d+)%.lev$")
  lsetvs("hud", "clear_text", vision and ("VISION " .. vision .. " CLEARED") or "LEVEL CLEARED")
  local beside = get_lev_glob_st_i("hud", "n_lives") ~= nil
  if (not beside and just_pressed(DIK_ESCAPE) and level_time() > 0.2) or getGvi("hud_leave") == 1 then
    setGvi("hud_leave", 0)
    set_level_state("$self", LEVEL_LEAVE)
  end
  -- A checkpoint moves the respawn point when it is reached; the HUD says so for a moment.
  local rx, ry = getvf("respawn_x"), getvf("respawn_y")
  if getvb("link_seen") and (rx ~= getvf("link_rx") or ry ~= getvf("link_ry")) then
    notifyG("hud", "checkpoint_bg", HUD_SHOW_FOR, CHECKPOINT_SHOWN_MS)
    notifyG("hud", "checkpoint", HUD_SHOW_FOR, CHECKPOINT_SHOWN_MS)
  end
  setvb("link_seen", true)
  setvf("link_rx", rx)
  setvf("link_ry", ry)
  -- A respawn moves the player far at once: the camera starts there instead of gliding over.
  local x, y = getvf("camtgt_x"), getvf("camtgt_y")
  if math.abs(x - getvf("link_x")) + math.abs(y - getvf("link_y")) > 4 then notify("camera", 1) end
  setvf("link_x", x)
  setvf("link_y", y)
end

-- The player's "dead_state" while it lives.
local PLAYER_ALIVE = 0
-- A dying player whose camera target is below this height has fallen into a pit: the visions'
-- ground lies at 0 and above, their pits catch the player at -12.
local IN_PIT_BELOW = -8

-- The script of a game level's "pit_fall_hearts" object, placed after the player, whose count
-- for the HUD it replaces: a fall into a pit costs a life, not the hearts, so from the fall to the
-- respawn the HUD goes on showing the hearts the player had.
function pit_fall_hearts()
  if (get_fieldf("player", "dead_state") or PLAYER_ALIVE) == PLAYER_ALIVE then
    setvi("hearts_shown", getGvi("hud_hp"))
  elseif getvf("camtgt_y") < IN_PIT_BELOW then
    setGvi("hud_hp", getvi("hearts_shown"))
  end
end

-- A line of advice at the foot of the HUD, shown for some seconds.
local HINT_SECONDS = 3
function hud_hint(text, seconds)
  lsetvs("hud", "hint_text", text)
  local ms = math.floor((seconds or HINT_SECONDS) * 1000)
  notifyG("hud", "hint_bg", HUD_SHOW_FOR, ms)
  notifyG("hud", "hint", HUD_SHOW_FOR, ms)
end

-- How near, along the ground, the first spike ball is when the HUD first speaks of it, and how
-- far above or below the player it may be then.
local SPIKE_BALL_SEEN, SPIKE_BALL_SEEN_HEIGHT = 16, 4
-- Where the wind reaches a spike ball: its 6 units ahead, and the wind's and the ball's radii.
local WIND_REACH, WIND_HEIGHT = 7.6, 1.6

-- The wind cannot catch a spike ball: the HUD says to jump the first one the player comes near,
-- and says what the wind cannot do whenever it is fired at one within its reach. `balls` lists
-- where they stand, {{x, y}, ...}.
function spike_ball_hints(balls)
  if pressed(DIK_LEFT) then
    setvi("spike_hint_facing", -1)
  elseif pressed(DIK_RIGHT) then
    setvi("spike_hint_facing", 1)
  end
  local facing = getvi("spike_hint_facing") < 0 and -1 or 1
  local x, y = getvf("camtgt_x"), getvf("camtgt_y")
  for _, ball in ipairs(balls) do
    local dx, dy = ball[1] - x, math.abs(ball[2] - y)
    if math.abs(dx) < SPIKE_BALL_SEEN and dy < SPIKE_BALL_SEEN_HEIGHT and once("spike_ball_seen") then
      hud_hint("HOLD Z TO JUMP OVER SPIKE BALLS")
    end
    if just_pressed(DIK_X) and dx * facing > 0 and math.abs(dx) < WIND_REACH and dy < WIND_HEIGHT then
      hud_hint("THE WIND CANNOT CATCH SPIKE BALLS")
    end
  end
end

-- Seconds a ferry waits at its near landing once the player is aboard, and blinks its landing's
-- post before it leaves either landing; seconds the post is lit, then plain, while it blinks.
local FERRY_CUE, FERRY_BLINK = 1, 0.25
local FERRY_BELL = "data/sound/menu_accept.wav"
-- A player counts as aboard with its centre over the deck or this far past either end, and up to
-- this high above the deck: one jumping on it is still aboard.
local DECK_MARGIN, ABOARD_HEIGHT = 0.5, 8

-- The script of a ferry's object, placed after the player. The ferry is a path mover that waits
-- at its near landing until stood on ("requires_activation_"), rests "stop_time_" at each end, and
-- whose clock this holds through its "process_var_": from the near landing it leaves only after
-- the player has been aboard for FERRY_CUE. Before each departure the post of the landing it
-- leaves blinks and a bell rings, and the HUD tells a player aboard. `f` names the path (`path`),
-- its process variable (`go`) and the landings' posts (`near`, `far`, HUD images whose active
-- colour is the lit one), and gives the deck at the near landing: the x of its ends (`x0`, `x1`)
-- and its height (`y`).
function ferry(f)
  local t = get_fieldf(f.path, "cur_time_") or 0
  local run = get_fieldf(f.path, "move_time_") or 0
  local rest = get_fieldf(f.path, "stop_time_") or 0
  local dx = getvf(f.path .. "_x")
  local x, y = getvf("camtgt_x"), getvf("camtgt_y")
  local aboard = x > f.x0 + dx - DECK_MARGIN and x < f.x1 + dx + DECK_MARGIN
    and y > f.y and y < f.y + ABOARD_HEIGHT
  -- Stood at the near landing: the clock has not run a step since the cycle began.
  local docked = t < 2 * dt
  local from_near = docked or t >= 2 * (run + rest) - FERRY_CUE
  local from_far = t >= run + rest - FERRY_CUE and t < run + rest
  local wait = (from_near and aboard) and getvf(f.path .. "_wait") + dt or 0
  setvf(f.path .. "_wait", wait)
  setvi(f.go, (docked and wait < FERRY_CUE) and 0 or 1)
  local cue = (from_near and wait > 0) and 1 or (from_far and 2 or 0)
  if cue ~= 0 and getvi(f.path .. "_cue") == 0 then
    play_sound(FERRY_BELL)
    if aboard then hud_hint("THE FERRY LEAVES", FERRY_CUE) end
  end
  setvi(f.path .. "_cue", cue)
  local lit = math.floor(level_time() / FERRY_BLINK) % 2 == 0
  notify(f.near, (cue == 1 and lit) and HUD_ACTIVATE or HUD_SHOW)
  notify(f.far, (cue == 2 and lit) and HUD_ACTIVATE or HUD_SHOW)
end
