#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of the tools, on the sample tree and a tree with scan
# elements: completion_test.sh COMPLETION_FILE SAMPLE_ROOT. Exits 1 when any
# completion is wrong, after trying them all.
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

# merrow-capture on a device with scan elements.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bus/iio/devices/iio:device0/scan_elements"
echo ina226 > "$scratch/bus/iio/devices/iio:device0/name"
for element in in_voltage0 in_current3 in_timestamp; do
    echo 0 > "$scratch/bus/iio/devices/iio:device0/scan_elements/${element}_en"
done
expect _merrow_capture "merrow-capture --sa" "--samples"
expect _merrow_capture "merrow-capture --root $scratch --device in" "ina226"
expect _merrow_capture "merrow-capture --root $scratch --device iio:dev" "device0"
expect _merrow_capture "merrow-capture --root $scratch --device ina226 --channels v" "voltage0"
expect _merrow_capture "merrow-capture --root $scratch --device ina226 --channels voltage0,c" "voltage0,current3"
expect _merrow_capture "merrow-capture --format j" "json"
exit $failed
