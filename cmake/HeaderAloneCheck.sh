#!/bin/sh
# HeaderAloneCheck.sh COMPILER UNIT STAMP HEADER FLAGS...: compiles HEADER
# first and alone (UNIT includes the header QUARN_HEADER names), then writes
# STAMP and its dependency file STAMP.d. The standard headers it includes are
# imported from the header units HeaderUnits.sh built in the working folder,
# which takes about a third of the time of reading them as text. When that
# fails, for a fault of the header's or one of the compiler's own with
# imported units, the header is compiled again with every include read as
# text, and that verdict stands: a header passes only as text would pass it.
set -u
compiler="$1"
unit="$2"
stamp="$3"
header="$4"
shift 4
define="-DQUARN_HEADER=\"$header\""
if "$compiler" "$@" -fmodules-ts "$define" -MD -MF "$stamp.d.all" -MT "$stamp" "$unit" 2>/dev/null; then
    # The first rule only: the rules after it name the imported units.
    awk '{ print } !/\\$/ { exit }' "$stamp.d.all" > "$stamp.d"
else
    "$compiler" "$@" "$define" -MD -MF "$stamp.d" -MT "$stamp" "$unit" || exit 1
fi
rm -f "$stamp.d.all"
touch "$stamp"
