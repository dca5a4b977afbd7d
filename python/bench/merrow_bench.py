#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Python module against plain Python doing the same file work, as one
table: operation, baseline, the median CPU time per call of each, their ratio
and the target.

    python/bench/merrow_bench.py [--build-dir DIR] [--repetitions N] [--calls N]

Run it with the interpreter the module was built for (/usr/bin/python3 on
Debian). The module is taken from DIR/python (default build/python) unless it
is importable already. The attribute files are those of a generated tree on
/dev/shm where it exists (MERROW_BENCH_TMPDIR chooses another place), and, for
the [sysfs] rows, /sys/class/net/lo/mtu where the machine has it.
"""

import argparse
import os
import pathlib
import shutil
import statistics
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[2]
TARGET = 1.2
SYSFS_FILE = "/sys/class/net/lo/mtu"


def import_merrow(build_dir):
    try:
        import merrow  # noqa: F401  - an installed module or PYTHONPATH
    except ImportError:
        sys.path.insert(0, str(pathlib.Path(build_dir) / "python"))
    import merrow
    return merrow


def per_call_ns(function, calls, repetitions):
    """The median CPU time of one call, over repetitions samples of calls calls."""
    samples = []
    for _ in range(repetitions):
        start = time.process_time_ns()
        for _ in range(calls):
            function()
        samples.append((time.process_time_ns() - start) / calls)
    return statistics.median(samples)


def make_tree(base):
    device = base / "bus" / "iio" / "devices" / "iio:device0"
    device.mkdir(parents=True)
    (device / "name").write_text("bench-adc\n")
    (device / "in_voltage0_raw").write_text("8388608\n")
    (device / "in_voltage_scale").write_text("0.000298023\n")
    return device


def rows(merrow, base):
    device_dir = make_tree(base)
    raw = str(device_dir / "in_voltage0_raw")
    channel = merrow.devices(str(base))[0].channel("voltage")

    def plain_read():
        with open(raw) as f:
            return float(f.readline())

    yield ('channel.get_float(0, "raw")', lambda: channel.get_float(0, "raw"),
           "open(...).readline() + float", plain_read, TARGET)

    reader = channel.info_reader(0, "raw")
    fd = os.open(raw, os.O_RDONLY)
    yield ("InfoReader.read()", reader.read, "os.pread(fd) + float", lambda: float(os.pread(fd, 4096, 0)), TARGET)

    if os.path.exists(SYSFS_FILE):
        sysfs_reader = merrow.InfoReader(SYSFS_FILE)
        sysfs_fd = os.open(SYSFS_FILE, os.O_RDONLY)
        yield ("InfoReader.read() [sysfs]", sysfs_reader.read, "os.pread(fd) + float [sysfs]",
               lambda: float(os.pread(sysfs_fd, 4096, 0)), TARGET)
        directory = merrow.SysfsDir(os.path.dirname(SYSFS_FILE))
        name = os.path.basename(SYSFS_FILE)

        def plain_sysfs_read():
            with open(SYSFS_FILE) as f:
                return float(f.readline())

        yield ("float(SysfsDir.read_value()) [sysfs]", lambda: float(directory.read_value(name)),
               "open(...).readline() + float [sysfs]", plain_sysfs_read, TARGET)

    def plain_write():
        with open(raw, "w") as f:
            f.write("1234")

    yield ('channel.set(0, "raw", 1234)', lambda: channel.set(0, "raw", 1234),
           'open(..., "w").write("1234")', plain_write, None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build-dir", default=str(SOURCE / "build"))
    parser.add_argument("--repetitions", type=int, default=31)
    parser.add_argument("--calls", type=int, default=2000)
    args = parser.parse_args()

    merrow = import_merrow(args.build_dir)
    tmp_root = os.environ.get("MERROW_BENCH_TMPDIR") or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
    base = pathlib.Path(tempfile.mkdtemp(prefix="merrow-py-bench-", dir=tmp_root))
    print(f"merrow from {os.path.dirname(merrow.__file__)}, Python {sys.version.split()[0]}, "
          f"median CPU time per call of {args.repetitions} x {args.calls} calls")
    header = ("operation", "baseline", "merrow ns", "baseline ns", "ratio", "target")
    table = []
    try:
        for name, function, baseline_name, baseline, target in rows(merrow, base):
            function()
            baseline()
            ours = per_call_ns(function, args.calls, args.repetitions)
            theirs = per_call_ns(baseline, args.calls, args.repetitions)
            ratio = ours / theirs
            verdict = "-" if target is None else f"<= {target}" + ("" if ratio <= target else " MISSED")
            table.append((name, baseline_name, f"{ours:.0f}", f"{theirs:.0f}", f"{ratio:.2f}", verdict))
    finally:
        shutil.rmtree(base)
    widths = [max(len(row[i]) for row in [header] + table) for i in range(len(header))]
    for row in [header, tuple("-" * w for w in widths)] + table:
        print("| " + " | ".join(cell.ljust(width) for cell, width in zip(row, widths)) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
