// The target that builds test_pch.h; test targets reuse its precompiled header.
