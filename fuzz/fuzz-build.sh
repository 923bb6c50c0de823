# Shared by fuzz/run-short and fuzz/run-long (sourced, not run): the fuzz
# build and the dictionary of each target.

# Configures the fuzz build in $1 (clang, RelWithDebInfo, AddressSanitizer and
# UndefinedBehaviorSanitizer, both halting) and checks that it stops on
# undefined behaviour: a campaign that passes over it finds nothing.
qm_fuzz_configure() {
    local build="$1"
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"${QM_JOBS:-4}" --target fuzz_halt_check
    # The probe's crash input goes to a scratch folder, not the current one.
    local probe
    probe="$(mktemp -d)"
    printf overflow >"$probe/input"
    if "$build/fuzz/fuzz_halt_check" -artifact_prefix="$probe/" "$probe/input" >/dev/null 2>&1; then
        rm -rf "$probe"
        echo "fuzz build does not stop on undefined behaviour" >&2
        return 1
    fi
    rm -rf "$probe"
}

# Prints the -dict= option of target fuzz_$1, or nothing. The targets that
# read scheme text share the keyword parser's dictionary.
qm_fuzz_dict() {
    local words
    case "$1" in
        reader | review | runparams) words="$root/fuzz/keyword.dict" ;;
        *) words="$root/fuzz/$1.dict" ;;
    esac
    if [ -f "$words" ]; then echo "-dict=$words"; fi
}
