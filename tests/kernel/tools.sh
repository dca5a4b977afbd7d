# SPDX-License-Identifier: MIT
# The tools against the real drivers: merrow-attr reads and writes what the
# kernel takes and reports what it refuses; merrow-ls --snapshot copies /sys
# so that the copy lists as /sys does for every readable file.
tools=$MERROW_BUILD_DIR/tools
fail() { echo "FAIL: $*"; exit 1; }

# merrow-attr: a value ds4424 takes is printed back as the file then holds it.
before=$("$tools/merrow-attr" ds4424 out_current0 raw)
[ "$("$tools/merrow-attr" ds4424 out_current0 raw -5)" = -5 ] || fail "write of -5"
[ "$("$tools/merrow-attr" ds4424 current0 raw)" = -5 ] || fail "read back of -5"
[ "$(cat /sys/bus/iio/devices/iio:device3/out_current0_raw)" = -5 ] || fail "-5 not in the file"

# A value it refuses: status 1 and one line naming the file, with EINVAL.
status=0
err=$("$tools/merrow-attr" ds4424 out_current0 raw 200 2>&1) || status=$?
[ "$status" = 1 ] || fail "refused write exited with $status: $err"
case "$err" in
  "merrow-attr: Unable to write to: /sys/bus/iio/devices/iio:device"*"/out_current0_raw: Invalid argument") ;;
  *) fail "refused write reported: $err" ;;
esac
"$tools/merrow-attr" ds4424 out_current0 raw "$before" >/dev/null

# A read the driver fails (tmp006 never finishes a conversion), by entry.
status=0
err=$("$tools/merrow-attr" iio:device1 temp raw 2>&1) || status=$?
[ "$status" = 1 ] || fail "failed read exited with $status: $err"
case "$err" in
  *"/iio:device1/in_temp_raw: Input/output error") ;;
  *) fail "failed read reported: $err" ;;
esac

# merrow-ls --snapshot: the unreadable files in the manifest, the rest
# listed from the copy as from /sys (failed reads and the highest indices
# that only an unreadable file could carry left aside).
"$tools/merrow-ls" --values > sys.txt || true
"$tools/merrow-ls" --snapshot copy > summary.txt || fail "snapshot: $(cat summary.txt)"
cat summary.txt
"$tools/merrow-ls" --root copy --values > copy.txt || true
grep -q '^bus/iio/devices/iio:device1/in_temp_raw: .*Input/output error$' copy/snapshot-manifest.txt ||
  fail "manifest: $(cat copy/snapshot-manifest.txt)"
grep -q '^bus/iio/devices/iio:device2/in_illuminance_input: .*Connection timed out$' copy/snapshot-manifest.txt ||
  fail "manifest: $(cat copy/snapshot-manifest.txt)"
grep -v ': error: ' sys.txt | grep -v 'max index' > sys-readable.txt
grep -v 'max index' copy.txt > copy-readable.txt
diff sys-readable.txt copy-readable.txt || fail "the copy lists otherwise than /sys"
[ "$(grep -c '^device ' copy.txt)" = 7 ] || fail "devices in the copy: $(grep '^device ' copy.txt)"
echo "tools: ok"
