// Compiled only to build the benchmarks' shared precompiled header (bench/CMakeLists.txt).
