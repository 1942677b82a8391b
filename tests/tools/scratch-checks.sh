# Sourced by the tests of tools/: a scratch folder removed on exit, a failure count, fail() and
# finish(). Each test sets case_name before the checks of a case.
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
failures=0
case_name=

fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# Exits 1 when any check failed, else prints the line given and exits 0.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
    exit 0
}
