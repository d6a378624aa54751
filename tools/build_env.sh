# Sourced by the build scripts from the checkout's top folder. Compilations are cached on the
# machine (ccache) under paths relative to the checkout, so a fresh clone reuses what an earlier
# build compiled. Test code is compiled with a precompiled header, which ccache caches only
# when told that the header's macros and time stamps may be taken as they are.
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros${CCACHE_SLOPPINESS:+,$CCACHE_SLOPPINESS}"
ZN_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
