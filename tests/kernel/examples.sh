# SPDX-License-Identifier: MIT
# The examples on the real drivers (runs in the merrow-vm guest).
ex=$MERROW_BUILD_DIR/examples
ina226=/sys/bus/iio/devices/iio:device6

# read-attribute prints what the kernel hands out.
out=$("$ex/read-attribute" /sys ina226 voltage 1 scale)
echo "read-attribute ina226 voltage 1 scale: $out"
[ "$out" = "$(cat $ina226/in_voltage1_scale)" ]

# poll-channel follows the chip's register: ad7291 reads the word 0x1234
# (0x3412 little-endian on the wire), keeps its 12 bits, 0x234 = 564, and
# scales it by the shared in_voltage_scale.
i2cset -f -y 0 0x2f 0x01 0x3412 w
out=$("$ex/poll-channel" /sys ad7291 voltage 0 2 0)
echo "$out"
[ "$out" = "ad7291 voltage0: raw 564 -> 344.238
ad7291 voltage0: raw 564 -> 344.238" ]
i2cset -f -y 0 0x2f 0x01 0x0000 w

# A driver's read error reaches the user with the file and the reason.
status=0
err=$("$ex/read-attribute" /sys opt3001 illuminance -1 input 2>&1) || status=$?
echo "$err"
[ "$status" = 1 ]
[ "$err" = "read-attribute: Unable to read from: /sys/bus/iio/devices/iio:device2/in_illuminance_input: Connection timed out" ]
echo "examples: ok"
