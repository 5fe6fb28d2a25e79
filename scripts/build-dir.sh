# Sourced by build.sh and test.sh: sets `build`, the tree to build in ($KALOVEX_BUILD_DIR, else
# build/, or build-clang/ when CXX names clang++, whose CC then follows it when unset).
if [[ "$(basename "${CXX:-}")" == clang++* ]]; then
  if [[ -z "${CC:-}" ]]; then
    CC="$(basename "$CXX" | sed 's/clang++/clang/')"
    [[ "$CXX" == */* ]] && CC="$(dirname "$CXX")/$CC"
  fi
  export CC
  build="${KALOVEX_BUILD_DIR:-$root/build-clang}"
else
  build="${KALOVEX_BUILD_DIR:-$root/build}"
fi
