# SPDX-License-Identifier: MIT
"""The Python module against the real drivers: run in the guest by python.sh
with the interpreter's minimal library only (-S -I), so it uses nothing but
the module and a few standard modules."""
import errno
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.environ["MERROW_BUILD_DIR"], "python"))
import merrow  # noqa: E402

DEVICES = "/sys/bus/iio/devices"
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what)
    if not condition:
        failures.append(what)


def raised(call):
    try:
        call()
    except Exception as error:  # noqa: BLE001 - the check looks at what came
        return error
    return None


def by_name(name):
    return merrow.find_by_name(name)


# Discovery: the kernel's entries and their name files.
entries = sorted(e for e in os.listdir(DEVICES) if e.startswith("iio:device"))
names = {}
for entry in entries:
    with open(os.path.join(DEVICES, entry, "name")) as f:
        names[entry] = f.readline().rstrip("\n")
found = {f"iio:device{d.index}": d.name for d in merrow.devices()}
check(found == names, f"devices() gives the kernel's entries and names: {found}")

# A value the driver refuses: OSError with the kernel's errno and the file.
dac = by_name("ds4424")
out = dac.channel("current", merrow.Direction.OUT)
before = out.get_int(0, "raw")
error = raised(lambda: out.set(0, "raw", 200))
path = os.path.join(DEVICES, f"iio:device{dac.index}", "out_current0_raw")
check(type(error) is OSError and error.errno == errno.EINVAL and error.filename == path,
      f"refused write: {error!r}, filename {getattr(error, 'filename', None)}")
check(getattr(error, "__notes__", [""])[0] == f"Unable to write to: {path}: Invalid argument",
      "refused write keeps the library's message")
check(out.get_int(0, "raw") == before, "refused write left the value")

# No trigger support: FileNotFoundError naming the missing file.
error = raised(lambda: dac.current_trigger)
check(isinstance(error, FileNotFoundError) and
      error.filename == os.path.join(DEVICES, f"iio:device{dac.index}", "trigger", "current_trigger"),
      f"current trigger of ds4424: {error!r}")

# A name the kernel does not take.
ads = by_name("ads1015")
error = raised(lambda: ads.set("current_timestamp_clock", "sundial"))
check(type(error) is OSError and error.errno == errno.EINVAL, f"unknown clock refused: {error!r}")
check(ads.get_str("current_timestamp_clock") == "realtime", "clock left as it was")

# A kept reader sees each new register value (SMBus words go little-endian).
ina = by_name("ina226")
voltage = ina.channel("voltage", merrow.Direction.IN)
with voltage.info_reader(1, "raw") as reader:
    original = int(reader.read())
    values = []
    for word in (0x3412, 0x0A00):
        os.system(f"i2cset -f -y 0 0x41 0x02 0x{word:04x} w")
        values.append(reader.read())
    os.system(f"i2cset -f -y 0 0x41 0x02 0x{((original & 0xFF) << 8) | (original >> 8):04x} w")
    check(values == [4660.0, 10.0], f"reader follows the register: {values}")
    check(reader.read() == original, "register restored")

# Buffered capture from ina226: whole scans with increasing timestamps, and
# the buffer disabled again afterwards.
ina_dir = os.path.join(DEVICES, f"iio:device{ina.index}")
with open(os.path.join(ina_dir, "in_allow_async_readout"), "w") as f:
    f.write("1")
buffer = merrow.Buffer(ina_dir)
with merrow.Capture(buffer, ["voltage0", "current3", "timestamp"], length=16) as capture:
    layout = capture.layout
    data = b""
    while len(data) < 4 * layout.scan_size:
        data += capture.read(4, timeout_ms=5000)
check(len(data) % layout.scan_size == 0, f"capture gave {len(data)} bytes of whole scans")
stamp = layout.fields[layout.find_field("timestamp")].offset
stamps = [struct.unpack_from("<q", data, i + stamp)[0] for i in range(0, len(data), layout.scan_size)]
check(len(stamps) >= 4 and stamps == sorted(set(stamps)), f"timestamps increase: {stamps}")
check(not buffer.enabled, "buffer disabled after the capture")
with open(os.path.join(ina_dir, "in_allow_async_readout"), "w") as f:
    f.write("0")

# The monitor: ds4424 removed and bound again, as a hot-plugged part.
monitor = merrow.DeviceMonitor()
dac_entry = f"iio:device{dac.index}"
os.system("merrow-vm-device remove ds4424")
gone = monitor.wait(5)
os.system("merrow-vm-device add ds4424")
back = monitor.wait(5)
check(gone is not None and (gone.kind, gone.entry) == (merrow.DeviceEvent.Kind.REMOVED, dac_entry),
      f"departure seen: {gone!r}")
check(back is not None and back.kind == merrow.DeviceEvent.Kind.ADDED and merrow.Device(back.path).name == "ds4424",
      f"arrival seen: {back!r}")

sys.exit(1 if failures else 0)
