#!/usr/bin/env bash
# Runs tools/check-layers on scratch repositories holding the program's folders: each include
# that goes up or sideways is named and fails the check; includes downwards, within a folder and
# of the platform layer pass. Nothing of the real tree is checked here.
script=$1
# shellcheck source=../scratch-checks.sh
source "$(dirname "$0")/../scratch-checks.sh"

# A repository whose folders include one another only as allowed.
prepare() {
    case_name=$1
    repo=$scratch/$case_name
    mkdir -p "$repo/tools"
    cp "$script" "$repo/tools/check-layers"
    for dir in main app cli scan results controls res platform/base; do
        mkdir -p "$repo/$dir"
        printf '#pragma once\n#include "platform/base/Base.h"\n' >"$repo/$dir/Thing.h"
    done
    printf '#include "app/Thing.h"\n#include "cli/Thing.h"\n' >"$repo/main/Main.cpp"
    printf '#include "app/Thing.h"\n#include "scan/Thing.h"\n#include "results/Thing.h"\n' >"$repo/app/A.cpp"
    printf '#include "scan/Thing.h"\n#include "res/Thing.h"\n' >"$repo/cli/C.cpp"
    printf '#include "controls/Thing.h"\n' >"$repo/scan/S.cpp"
    printf '#include "res/Thing.h"\n' >"$repo/results/R.cpp"
    git -C "$repo" init -q
    git -C "$repo" add -A
}

run_check() {
    (cd / && GIT_CEILING_DIRECTORIES=$scratch "$repo/tools/check-layers" >"$repo.out" 2>&1)
}

prepare allowed
run_check
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc, expected 0: $(cat "$repo.out")"

# Each of these breaks the rule on its own: the front ends into each other, a lower folder up,
# the platform layer into the program.
while IFS='|' read -r name file include; do
    prepare "$name"
    printf '#include "%s"\n' "$include" >>"$repo/$file"
    git -C "$repo" add -A
    run_check
    rc=$?
    [ $rc -eq 1 ] || fail "exit status $rc, expected 1: $(cat "$repo.out")"
    grep -qF "$file" "$repo.out" || fail "$file not named: $(cat "$repo.out")"
done <<'CASES'
cli-to-app|cli/C.cpp|app/Thing.h
app-to-cli|app/A.cpp|cli/Thing.h
scan-up|scan/S.cpp|app/Thing.h
results-to-scan|results/R.cpp|scan/Thing.h
res-up|res/Thing.h|controls/Thing.h
platform-to-program|platform/base/Thing.h|scan/Thing.h
CASES

# An include that git does not track does not count.
prepare untracked
printf '#include "app/Thing.h"\n' >"$repo/res/Loose.cpp"
run_check
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc with an untracked file, expected 0: $(cat "$repo.out")"

finish "check-layers: all cases hold"
