# SPDX-License-Identifier: MIT
# merrow-capture on ina226: CSV, scaled and raw output of the stub's register
# values, and the buffer disabled afterwards. Registers and
# in_allow_async_readout end as they were found.
capture=$MERROW_BUILD_DIR/tools/merrow-capture

dev=
for entry in /sys/bus/iio/devices/iio:device*; do
  [ "$(cat "$entry/name")" = ina226 ] && dev=$entry
done
[ -n "$dev" ] || { echo "no ina226"; exit 1; }

async=$(cat "$dev/in_allow_async_readout")
v1=$(i2cget -f -y 0 0x41 0x02 w)
c3=$(i2cget -f -y 0 0x41 0x04 w)
restore() {
  i2cset -f -y 0 0x41 0x02 "$v1" w
  i2cset -f -y 0 0x41 0x04 "$c3" w
  echo "$async" > "$dev/in_allow_async_readout"
}
trap restore EXIT
echo 1 > "$dev/in_allow_async_readout"
i2cset -f -y 0 0x41 0x02 0x3412 w   # voltage1 raw 4660
i2cset -f -y 0 0x41 0x04 0xe803 w   # current3 raw 1000

"$capture" --device ina226 --channels voltage1,current3,timestamp --samples 10 --buffer-length 32 > out.csv
echo "merrow-capture csv:"; cat out.csv
[ "$(head -n 1 out.csv)" = voltage1,current3,timestamp ]
[ "$(wc -l < out.csv)" -eq 11 ]
previous=0
tail -n +2 out.csv | while IFS=, read -r voltage current timestamp; do
  [ "$voltage" = 4660 ] && [ "$current" = 1000 ] && [ "$timestamp" -gt "$previous" ] ||
    { echo "bad row: $voltage,$current,$timestamp (previous timestamp $previous)"; exit 1; }
  previous=$timestamp
done

"$capture" --device ina226 --channels voltage1,current3 --samples 3 --scaled > scaled.csv
echo "merrow-capture --scaled:"; cat scaled.csv
[ "$(tail -n +2 scaled.csv | sort -u)" = 5825,250 ]

"$capture" --device "$(basename "$dev")" --channels all --samples 5 --format raw > scans.bin
[ "$(wc -c < scans.bin)" -eq 80 ]   # four u16, the timestamp at 8: 16 bytes each

# A recording replays through --dev as the device would give it.
"$capture" --device ina226 --channels all --samples 5 --dev scans.bin > replay.csv
[ "$(wc -l < replay.csv)" -eq 6 ]

[ "$(cat "$dev/buffer0/enable")" = 0 ]
for en in "$dev"/buffer0/*_en; do
  [ "$(cat "$en")" = 0 ] || { echo "$en left enabled"; exit 1; }
done
echo "capture: ok"
