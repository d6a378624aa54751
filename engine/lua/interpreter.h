#pragma once
// The interpreter the engine builds (engine/lua/CMakeLists.txt): Lua 5.2.4 compiled as C++, so
// a Lua error unwinds C++ destructors, with our patches. The engine includes it through this
// header only, never a system Lua header: the stock library's functions have C names, ours
// C++ ones, and a test program holds both.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
