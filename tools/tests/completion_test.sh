#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of the tools, on the sample tree: completion_test.sh
# COMPLETION_FILE SAMPLE_ROOT. Exits 1 on the first wrong completion.
set -u
source "$1"
root=$2
failed=0
expect() {
    local function=$1 line=$2 want=$3
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$function"
    local got
    got="${COMPREPLY[*]}"
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$line] completes to [$got], not [$want]"
        failed=1
    fi
}
expect _merrow_ls "merrow-ls --val" "--values"
expect _merrow_ls "merrow-ls --root $root --sn" "--snapshot"
expect _merrow_attr "merrow-attr --root $root adx" "adxl345"
expect _merrow_attr "merrow-attr --root $root io-" "io-expander"
expect _merrow_attr "merrow-attr --root $root iio:device1" "device1"
expect _merrow_attr "merrow-attr --root=$root trigger" "trigger0"
expect _merrow_attr "merrow-attr --root $root io-expander in_temp8_r" "in_temp8_raw"
expect _merrow_attr "merrow-attr --root $root iio:device1 in_accel_x_" "in_accel_x_calibbias in_accel_x_raw"
expect _merrow_attr "merrow-attr --root $root no-such-device in_" ""
expect _merrow_attr "merrow-attr --r" "--root"
exit $failed
