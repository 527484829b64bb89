#!/bin/sh
# HeaderUnits.sh COMPILER STAMP HEADER...: builds each standard HEADER as a
# header unit in the working folder's gcm.cache, one after the other (a unit
# may import one built before it), then writes STAMP. A unit the compiler
# cannot build is left out: the header checks then read that header as text.
set -u
compiler="$1"
stamp="$2"
shift 2
for header in "$@"; do
    "$compiler" -std=c++20 -fmodules-ts -x c++-system-header "$header" 2>/dev/null || true
done
touch "$stamp"
