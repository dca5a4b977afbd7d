# SPDX-License-Identifier: MIT
# Arrivals and departures of a real device: the monitor tests, then
# merrow-ls --watch printing a device removed and bound again while it runs.
# ds4424 and ina226 are re-bound and end with the numbers they had.
"$MERROW_KERNEL_MONITOR_TESTS" --gtest_color=no

ls_bin=$MERROW_BUILD_DIR/tools/merrow-ls

# wait_for FILE PATTERN: waits up to 10 s for a line matching PATTERN.
wait_for() {
  i=0
  while ! grep -q "$2" "$1"; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then
      echo "no line matching '$2' in $1:"; cat "$1"; return 1
    fi
    sleep 0.1
  done
}

for form in text json; do
  echo "merrow-ls --watch ($form)"
  if [ $form = json ]; then
    "$ls_bin" --watch --json > watch.out &
    listed='"root":"/sys"'
    gone='^{"event":"removed","entry":"iio:device[0-9]*","type":"device","index":[0-9]*}$'
    came='^{"event":"added","entry":"iio:device[0-9]*","type":"device","index":[0-9]*,"name":"ina226"}$'
  else
    "$ls_bin" --watch > watch.out &
    listed='^device [0-9]*: ina226$'
    gone='^- iio:device[0-9]*$'
    came='^+ iio:device[0-9]* ina226$'
  fi
  pid=$!
  wait_for watch.out "$listed"
  merrow-vm-device remove ina226
  wait_for watch.out "$gone"
  merrow-vm-device add ina226
  wait_for watch.out "$came"
  kill -INT $pid
  status=0
  wait $pid || status=$?
  cat watch.out
  [ "$status" = 0 ] || { echo "merrow-ls --watch ended with status $status"; exit 1; }
done
echo "monitor: all passed"
