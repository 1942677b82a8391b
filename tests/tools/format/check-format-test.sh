#!/usr/bin/env bash
# Runs tools/check-format in scratch git repositories that have the project's .clang-format and a
# few files in and out of that style, tracked or not. Nothing of the real tree is checked here.
script=$1
style=$2
# shellcheck source=../scratch-checks.sh
source "$(dirname "$0")/../scratch-checks.sh"

# A repository with the script, the style and one file in that style, all committed.
prepare() {
    case_name=$1
    repo=$scratch/$case_name
    mkdir -p "$repo/tools" "$repo/src"
    cp "$script" "$repo/tools/check-format"
    cp "$style" "$repo/.clang-format"
    printf '/build*/\n' >"$repo/.gitignore"
    cat >"$repo/src/Good.cpp" <<'CODE'
#include "src/Good.h"

int Twice(int value)
{
    if (value > 0)
        return value * 2;
    return 0;
}
CODE
    git -C "$repo" init -q
    git -C "$repo" add -A
    git -C "$repo" -c user.name=test -c user.email=test@example.test commit -q -m start
}

track() {
    git -C "$repo" add -- "$@"
}

# Run from elsewhere: the script checks the repository it lives in.
run_check() {
    (cd / && GIT_CEILING_DIRECTORIES=$scratch "$repo/tools/check-format" >"$repo.out" 2>&1)
}

# In LLVM's own style, which the project's .clang-format overrides (braces, indent).
llvm_style='int Twice(int value) {
  if (value > 0)
    return value * 2;
  return 0;
}
'
unformatted='int  Twice( int value ){return value*2;}
'

# 1. Files out of style that git does not track do not count: untracked, ignored (a build
#    folder), deleted from the work tree, or not C or C++ at all.
prepare untracked
printf '%s' "$unformatted" >"$repo/src/Scratch.cpp"
mkdir -p "$repo/build/gen" && printf '%s' "$unformatted" >"$repo/build/gen/Embedded.cpp"
printf '%s' "$unformatted" >"$repo/src/notes.txt" && track src/notes.txt
printf '%s' "$unformatted" >"$repo/src/Gone.cpp" && track src/Gone.cpp && rm "$repo/src/Gone.cpp"
run_check
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc, expected 0: $(cat "$repo.out")"

# 2. Tracked files out of style, whatever their kind of name: exit 1, each named once, and no
#    file in style named.
prepare offending
printf '%s' "$unformatted" >"$repo/src/Bad.c"
printf '%s' "$unformatted" >"$repo/src/with space.h"
printf '%s' "$llvm_style" >"$repo/src/LlvmStyle.hpp"
printf '%s%s' "$unformatted" "$unformatted" >"$repo/src/Twice.cc"
track src/Bad.c "src/with space.h" src/LlvmStyle.hpp src/Twice.cc
run_check
rc=$?
[ $rc -eq 1 ] || fail "exit status $rc, expected 1: $(cat "$repo.out")"
for name in src/Bad.c "src/with space.h" src/LlvmStyle.hpp src/Twice.cc; do
    [ "$(grep -cxF "  $name" "$repo.out")" -eq 1 ] || fail "$name not named once: $(cat "$repo.out")"
done
if grep -q "Good.cpp" "$repo.out"; then fail "a file in style was named: $(cat "$repo.out")"; fi

# 3. Once formatted with the same clang-format, the same files pass.
(cd "$repo" && clang-format-14 -i src/Bad.c "src/with space.h" src/LlvmStyle.hpp src/Twice.cc)
run_check
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc after formatting, expected 0: $(cat "$repo.out")"

# 4. Nothing that stops the check passes it, nor counts as a file out of style (status 2): no
#    clang-format, a .clang-format it cannot read (beside a file out of style), no git repository.
prepare no-binary
QM_CLANG_FORMAT=clang-format-no-such-version run_check
rc=$?
[ $rc -eq 2 ] || fail "exit status $rc without clang-format, expected 2"
grep -q "clang-format-no-such-version not found" "$repo.out" || fail "no line naming the missing binary: $(cat "$repo.out")"

prepare broken-style
printf 'BasedOnStyle: LLVM\nIndentWidth: [\n' >"$repo/.clang-format"
printf '%s' "$unformatted" >"$repo/src/Bad.cpp" && track src/Bad.cpp
run_check
rc=$?
[ $rc -eq 2 ] || fail "exit status $rc with a broken .clang-format, expected 2: $(cat "$repo.out")"
grep -q "Error reading" "$repo.out" || fail "clang-format's own message not shown: $(cat "$repo.out")"

prepare not-a-repository
rm -rf "$repo/.git"
run_check
rc=$?
[ $rc -eq 2 ] || fail "exit status $rc outside a git work tree, expected 2"

# 5. A checkout owned by another user (a CI runner's copy) is still checked: only its list of
#    files is read. Only root can give a folder away.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    prepare other-owner
    printf '%s' "$unformatted" >"$repo/src/Bad.cpp" && track src/Bad.cpp
    chown -R nobody "$repo"
    run_check
    rc=$?
    [ $rc -eq 1 ] || fail "exit status $rc in another user's checkout, expected 1: $(cat "$repo.out")"
    grep -qxF "  src/Bad.cpp" "$repo.out" || fail "src/Bad.cpp not named: $(cat "$repo.out")"
fi

finish "check-format: all cases hold"
