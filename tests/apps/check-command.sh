#!/bin/sh
# Runs `quillmark-cli check` on the fixtures in check/ and compares exit
# statuses, standard output and standard error with what they must be.
# Usage: check-command.sh CLI FIXTURE-DIR WORK-DIR
set -u
cli=$1 dir=$2 work=$3
mkdir -p "$work"
failures=0

expect() {  # expect NAME STATUS STDOUT-FILE STDERR-FILE -- ARGS...
    name=$1 want=$2 out=$3 err=$4
    shift 5
    "$cli" "$@" >"$work/$name.out" 2>"$work/$name.err"
    got=$?
    if [ "$got" -ne "$want" ]; then
        echo "$name: exit status $got, expected $want"; cat "$work/$name.err"; failures=$((failures + 1))
    fi
    if [ "$out" != - ] && ! cmp -s "$out" "$work/$name.out"; then
        echo "$name: standard output differs"; diff "$out" "$work/$name.out"; failures=$((failures + 1))
    fi
    if [ "$err" != - ] && ! cmp -s "$err" "$work/$name.err"; then
        echo "$name: standard error differs"; diff "$err" "$work/$name.err"; failures=$((failures + 1))
    fi
}

: >"$work/empty"
expect clean 0 "$work/empty" "$work/empty" -- check "$dir/good.dfm"
expect dump 0 "$dir/good.dump" "$work/empty" -- check --dump "$dir/good.dfm"
expect problems 1 "$work/empty" "$dir/bad.diag" -- check "$dir/bad.dfm"
# With several files each diagnostic line names its file and line.
sed "s|@DIR@|$dir|" "$dir/several.diag" >"$work/several.diag"
expect several 1 "$work/empty" "$work/several.diag" -- check "$dir/good.dfm" "$dir/bad.dfm"
expect missing 2 - - -- check "$dir/good.dfm" "$work/no-such-file.dfm"
expect usage 2 - - -- check
expect help 0 - - -- check --help

if ! grep -q "^$work/no-such-file.dfm: Error: on opening parser input file ($work/no-such-file.dfm) for reading" "$work/missing.err"; then
    echo "missing: no open error on standard error"; failures=$((failures + 1))
fi
if ! grep -q -- "--dump" "$work/help.out"; then
    echo "help: --dump is not described"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
