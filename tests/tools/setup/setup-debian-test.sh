#!/usr/bin/env bash
# Runs tools/setup-debian against a scratch root: stand-ins for id, dpkg-query, apt-get and
# systemctl on PATH record what they were asked and whether the service policy was in force at
# that moment. Nothing on the machine is touched.
script=$1
# shellcheck source=../scratch-checks.sh
source "$(dirname "$0")/../scratch-checks.sh"

# A fresh root and stand-ins. APT_FAIL=update|install makes that apt-get step fail.
prepare() {
    case_name=$1
    root=$scratch/$case_name
    bin=$root/bin
    mkdir -p "$root/usr/sbin" "$root/var/run/slapd" "$bin"
    cat >"$bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
    # Every package is missing, so apt-get runs.
    cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
    cat >"$bin/apt-get" <<STUB
#!/bin/sh
echo "\$1" >>"$root/apt.log"
[ "\$1" = install ] && printf '%s\n' "\$@" >>"$root/packages.log"
if [ -x "$root/usr/sbin/policy-rc.d" ]; then
    "$root/usr/sbin/policy-rc.d" slapd start; echo "policy \$?" >>"$root/apt.log"
else
    echo "policy none" >>"$root/apt.log"
fi
[ "\$1" = "\${APT_FAIL:-}" ] && exit 100
exit 0
STUB
    cat >"$bin/systemctl" <<'STUB'
#!/bin/sh
exit 1
STUB
    chmod +x "$bin"/*
}

run_setup() {
    PATH=$bin:/usr/bin:/bin SETUP_DEBIAN_ROOT=$root bash "$script" >"$root/out" 2>&1
}

# 1. A policy file that was there stays byte for byte and keeps its mode; the status is 0.
prepare present
printf '#!/bin/sh\n# the image'"'"'s own\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
before=$(stat -c '%a %s %Y' "$root/usr/sbin/policy-rc.d"; sha256sum <"$root/usr/sbin/policy-rc.d")
run_setup
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc, expected 0: $(cat "$root/out")"
grep -q "setup-debian: ready" "$root/out" || fail "no ready line"
after=$(stat -c '%a %s %Y' "$root/usr/sbin/policy-rc.d" 2>/dev/null; sha256sum <"$root/usr/sbin/policy-rc.d" 2>/dev/null)
[ "$before" = "$after" ] || fail "the existing policy file changed"

# 2. No policy file: one that refuses services is in force while apt-get runs, and gone after.
prepare absent
run_setup
rc=$?
[ $rc -eq 0 ] || fail "exit status $rc, expected 0: $(cat "$root/out")"
grep -qx "install" "$root/apt.log" || fail "apt-get install was not run"
[ "$(grep -c '^policy 101$' "$root/apt.log")" -eq 2 ] || fail "services were not held back during apt-get: $(cat "$root/apt.log")"
[ ! -e "$root/usr/sbin/policy-rc.d" ] || fail "the script's own policy file was left behind"
# The clang-format that tools/check-format calls is installed by that name, so that the
# formatting verdict does not change with the distribution's default version.
check_format=$(dirname "$script")/check-format
clang_format=$(sed -n 's/^clang_format=\${QM_CLANG_FORMAT:-\(clang-format-[0-9]*\)}$/\1/p' "$check_format")
[ -n "$clang_format" ] || fail "no versioned clang-format named in $check_format"
grep -qx "$clang_format" "$root/packages.log" || fail "$clang_format is not installed by name"

# 3. An install that fails: non-zero, one clear line, and the policy file handled as above.
for kind in absent present; do
    for step in update install; do
        prepare "fails-$step-$kind"
        if [ $kind = present ]; then
            printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
            chmod 755 "$root/usr/sbin/policy-rc.d"
        fi
        APT_FAIL=$step run_setup
        rc=$?
        [ $rc -ne 0 ] || fail "a failed apt-get $step exited 0"
        grep -q "^setup-debian: .*$step" "$root/out" || grep -q "^setup-debian: could not install" "$root/out" ||
            fail "no line naming the failure: $(cat "$root/out")"
        if grep -q "setup-debian: ready" "$root/out"; then fail "claimed ready after a failure"; fi
        if [ $kind = present ]; then
            [ -x "$root/usr/sbin/policy-rc.d" ] || fail "the existing policy file was removed"
        else
            [ ! -e "$root/usr/sbin/policy-rc.d" ] || fail "the script's own policy file was left behind"
        fi
    done
done

finish "setup-debian: all paths hold"
