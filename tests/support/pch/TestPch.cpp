// Compiles the shared test precompiled header; holds no code of its own.
