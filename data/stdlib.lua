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
    set_level_state("$self", 4)
  end
  -- A checkpoint moves the respawn point when it is reached; the HUD says so for a moment.
  local rx, ry = getvf("respawn_x"), getvf("respawn_y")
  if getvb("link_seen") and (rx ~= getvf("link_rx") or ry ~= getvf("link_ry")) then
    notifyG("hud", "checkpoint_bg", 21004, 1500)
    notifyG("hud", "checkpoint", 21004, 1500)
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
