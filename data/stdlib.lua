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

-- Notifications a HUD element answers: show, hide, mark active, show for some milliseconds.
HUD_SHOW, HUD_HIDE, HUD_ACTIVATE, HUD_SHOW_FOR = 21001, 21002, 21003, 21004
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
