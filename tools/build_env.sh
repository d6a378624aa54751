# Sourced by the build scripts from the checkout's top folder. Compilations are cached on the
# machine (ccache) under paths relative to the checkout, so a fresh clone reuses what an earlier
# build compiled.
export CCACHE_BASEDIR="$PWD"
ZN_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
