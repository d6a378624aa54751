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
