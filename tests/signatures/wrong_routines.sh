#!/usr/bin/env bash
# A routine whose C++ types differ from its entry point's signature does not
# build, and fails on the assertion that says how it differs, while the same
# source with the types right builds (so that a case cannot pass for a
# source that fails for any other reason); the messages name the entry
# point. The cases of wrong_routine.cpp are built with -DCASE_name and then
# -DRIGHT too; the module's own registrations (src/udr/routines.cpp) are
# built as they are and changed so that an entry point is left out, or
# named twice.
#   wrong_routines.sh SOURCE_DIR CXX [COMPILER FLAGS ...]
set -euo pipefail
source_dir=$1
shift
here=$source_dir/tests/signatures
routines=$source_dir/src/udr/routines.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case | what to build (wrong_routine.cpp, or a sed of routines.cpp) | the
# assertion's message | what else the compiler's messages show (fragments
# joined by " && "): the entry point, and the values that differ
cases=$(cat <<'CASES'
text_length|case|routine text argument TextArg<N> not of its signature's CSTRING(N)|{"ZB_trim"} && Declared = 180; unsigned int Taken = 120
nullable_text_length|case|routine text argument TextArg<N> not of its signature's CSTRING(N)|{"ZB_iifs"}
argument_kind|case|routine argument not of its signature's kind|{"ZB_abs"} && Declared = zb::catalogue::Kind::real; zb::catalogue::Kind Taken = zb::catalogue::Kind::integer
text_for_number|case|routine argument not of its signature's kind|{"ZB_str_to_num"}
result_kind|case|routine result not of its signature's kind|{"ZB_length"}
result_length|case|routine text result Text<N> not of its signature's CSTRING(N)|{"ZB_ltrim"}
missing_scratch|case|routine takes a last Scratch& where, and only where, its signature's text result is FREE_IT|{"ZB_date_to_str"}
scratch_not_free_it|case|routine takes a last Scratch& where, and only where, its signature's text result is FREE_IT|{"ZB_rtrim"}
argument_count|case|routine takes another number of arguments than its signature|{"ZB_mod"} && Declared = 2; long unsigned int Taken = 1
unknown_entry_point|case|routine registered under an entry point the catalogue has not|{"ZB_absolute"}
other_export|case|routine registered under an entry point the catalogue has not|{"getparam"}
entry_point_left_out|/Entry<"ZB_trim", trim>,/d|the catalogue's entry point has not one routine registered|NameOf<7>{"ZB_trim"}; long unsigned int Routines = 0
entry_point_twice|s/Entry<"ZB_ltrim", ltrim>,/Entry<"ZB_trim", trim>,/|the catalogue's entry point has not one routine registered|NameOf<8>{"ZB_ltrim"}; long unsigned int Routines = 0
CASES
)

build() {  # build NAME SOURCE FLAGS...: the compiler's messages in $work/NAME.log
  local name=$1 source=$2
  shift 2
  "$@" -c "$source" -o "$work/$name.o" > "$work/$name.log" 2>&1
}

status=0
declare -a compiler=("$@")
while IFS='|' read -r name how message shown; do
  if [ "$how" = case ]; then
    right=(build "$name.right" "$here/wrong_routine.cpp" "${compiler[@]}" "-DCASE_$name" -DRIGHT)
    wrong=(build "$name" "$here/wrong_routine.cpp" "${compiler[@]}" "-DCASE_$name")
  else
    sed "$how" "$routines" > "$work/$name.cpp"
    cmp -s "$work/$name.cpp" "$routines" && { echo "FAIL $name: the sed changes nothing"; status=1; continue; }
    right=(build "$name.right" "$routines" "${compiler[@]}")
    wrong=(build "$name" "$work/$name.cpp" "${compiler[@]}" "-I$source_dir/src/udr")
  fi
  if ! "${right[@]}"; then
    echo "FAIL $name: the right source does not build:"; head -20 "$work/$name.right.log"; status=1; continue
  fi
  if "${wrong[@]}"; then
    echo "FAIL $name: the wrong source builds"; status=1; continue
  fi
  if ! grep -qF "static assertion failed: $message" "$work/$name.log"; then
    echo "FAIL $name: not refused with \"$message\":"; grep -m 5 'error' "$work/$name.log" || true; status=1; continue
  fi
  missing=
  while read -r fragment; do
    grep -qF "$fragment" "$work/$name.log" || missing="$missing [$fragment]"
  done < <(sed 's/ && /\n/g' <<< "$shown")
  if [ -n "$missing" ]; then
    echo "FAIL $name: the messages do not show$missing"; status=1; continue
  fi
  echo "ok $name"
done <<< "$cases"
exit $status
