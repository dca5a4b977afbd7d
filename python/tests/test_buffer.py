# SPDX-License-Identifier: MIT
"""Buffered capture: scan elements and types, the scan layout, demultiplexing
into numpy arrays, and captures replayed from recordings."""
import errno
import os
import struct

import numpy
import pytest

import merrow
from conftest import devices_dir

ELEMENTS = [("voltage0", 0, "le:u16/16>>0"), ("voltage1", 1, "le:u16/16>>0"), ("power2", 2, "le:u16/16>>0"),
            ("current3", 3, "le:u16/16>>0"), ("timestamp", 4, "le:s64/64>>0")]
SCALES = {"voltage0": 0.0025, "voltage1": 1.25, "power2": 6.25, "current3": 0.25}


def ina_files(elements_dir, control_dir):
    """The buffer files of an ina226, written after what its driver shows."""
    files = {"name": "ina226\n", "dev": "246:3\n", "trigger": None, "trigger/current_trigger": ""}
    for directory in {elements_dir, control_dir}:
        files[directory] = None
    for name, index, type_ in ELEMENTS:
        files[f"{elements_dir}/in_{name}_index"] = f"{index}\n"
        files[f"{elements_dir}/in_{name}_type"] = f"{type_}\n"
        files[f"{elements_dir}/in_{name}_en"] = "0\n"
    for name, scale in SCALES.items():
        files[f"in_{name}_scale"] = f"{scale}\n"
    for name, value in [("enable", "0"), ("length", "128"), ("watermark", "1"), ("data_available", "0")]:
        files[f"{control_dir}/{name}"] = value + "\n"
    return files


@pytest.fixture(params=[("buffer0", "buffer0"), ("scan_elements", "buffer")], ids=["bufferN", "older"])
def ina(request, make_tree):
    elements_dir, control_dir = request.param
    root = make_tree({"iio:device3": ina_files(elements_dir, control_dir)})
    device = os.path.join(devices_dir(root), "iio:device3")
    return device, os.path.join(device, elements_dir), os.path.join(device, control_dir)


def scans(count):
    """count scans of voltage1, current3 and the timestamp: voltage1 0x1234,
    current3 100 + i, timestamp 1000 * (i + 1)."""
    return b"".join(struct.pack("<HHxxxxq", 0x1234, 100 + i, 1000 * (i + 1)) for i in range(count))


def read(path):
    with open(path) as f:
        return f.read()


def test_buffer_elements(ina):
    device, elements_dir, control_dir = ina
    buffer = merrow.Buffer(device)
    assert (buffer.path, buffer.elements_path, buffer.index) == (control_dir, elements_dir, 0)
    elements = buffer.elements()
    assert [(e.name, e.index, str(e.type), e.enabled) for e in elements] == [
        (name, index, type_, False) for name, index, type_ in ELEMENTS]
    assert [e.scale for e in elements] == [0.0025, 1.25, 6.25, 0.25, 1.0]
    assert (buffer.enabled, buffer.length, buffer.watermark, buffer.data_available) == (False, 128, 1, 0)
    buffer.length = 64
    assert read(os.path.join(control_dir, "length")) == "64"


def test_a_device_without_buffer(make_tree):
    root = make_tree({"iio:device0": {"name": "adc\n"}})
    device = os.path.join(devices_dir(root), "iio:device0")
    with pytest.raises(FileNotFoundError) as caught:
        merrow.Buffer(device)
    assert caught.value.filename == os.path.join(device, "buffer0")
    assert caught.value.__notes__[0].startswith("Device has no buffer: ")


@pytest.mark.parametrize("text, fields, size", [
    ("le:s12/16>>4", (False, True, 12, 16, 4, 1), 2),
    ("be:u24/32>>8", (True, False, 24, 32, 8, 1), 4),
    ("le:s16/16X3>>0", (False, True, 16, 16, 0, 3), 6),
    ("le:s64/64>>0", (False, True, 64, 64, 0, 1), 8),
])
def test_scan_types(text, fields, size):
    scan_type = merrow.ScanType.parse(text)
    assert (scan_type.big_endian, scan_type.is_signed, scan_type.real_bits, scan_type.storage_bits,
            scan_type.shift, scan_type.repeat) == fields
    assert (scan_type.bytes, str(scan_type), scan_type.is_valid()) == (size, text, True)
    assert scan_type == merrow.ScanType.parse(text) and scan_type != merrow.ScanType()


@pytest.mark.parametrize("text", ["le:s12/12>>0", "xx:s12/16>>0", "le:s17/16>>0", ""])
def test_scan_types_that_do_not_parse(text):
    with pytest.raises(ValueError, match="^Unable to parse scan type: "):
        merrow.ScanType.parse(text)


def chosen(ina, names):
    return [e for e in merrow.Buffer(ina[0]).elements() if e.name in names]


def test_layout_and_demultiplexing(ina):
    layout = merrow.ScanLayout(chosen(ina, {"voltage1", "current3", "timestamp"}))
    assert (layout.scan_size, layout.column_count) == (16, 3)
    assert [(f.element.name, f.offset, f.column) for f in layout.fields] == [
        ("voltage1", 0, 0), ("current3", 2, 1), ("timestamp", 8, 2)]
    assert layout.column_names == ["voltage1", "current3", "timestamp"]
    data = scans(4)
    for source in (data, bytearray(data), memoryview(data), numpy.frombuffer(data, dtype=numpy.uint8)):
        raw = layout.demultiplex(source)
        assert raw.dtype == numpy.int64 and raw.shape == (4, 3)
        assert raw.tolist() == [[0x1234, 100 + i, 1000 * (i + 1)] for i in range(4)]
    scaled = layout.demultiplex_scaled(data)
    assert scaled.dtype == numpy.float64
    numpy.testing.assert_allclose(scaled[:, 1], [(100 + i) * 0.25 for i in range(4)])
    current = layout.find_field("current3")
    assert layout.extract(current, data).tolist() == [100, 101, 102, 103]
    numpy.testing.assert_allclose(layout.extract_scaled(0, data), [0x1234 * 1.25] * 4)


def test_layout_refusals(ina):
    layout = merrow.ScanLayout(chosen(ina, {"voltage1", "current3", "timestamp"}))
    with pytest.raises(ValueError, match="^Not a whole number of scans$"):
        layout.demultiplex(scans(2)[:-1])
    with pytest.raises(IndexError, match="^No such scan field$"):
        layout.extract(3, scans(1))
    with pytest.raises(ValueError, match="^No scan element named voltage7$"):
        layout.find_field("voltage7")
    assert layout.demultiplex(b"").shape == (0, 3)


def test_capture_enables_reads_and_restores(ina, tmp_path):
    device, elements_dir, control_dir = ina
    recording = tmp_path / "scans.bin"
    recording.write_bytes(scans(5))
    enabled = {name: os.path.join(elements_dir, f"in_{name}_en") for name, _, _ in ELEMENTS}
    with merrow.Capture(merrow.Buffer(device), ["timestamp", "voltage1", "current3"], length=32,
                        node=recording) as capture:
        assert capture.active and capture.scan_size == 16 and capture.node_path == str(recording)
        assert {name: read(path) for name, path in enabled.items()} == {
            "voltage0": "0\n", "voltage1": "1", "power2": "0\n", "current3": "1", "timestamp": "1"}
        assert read(os.path.join(control_dir, "enable")) == "1"
        assert read(os.path.join(control_dir, "length")) == "32"
        first = capture.read_raw(2)
        rest = capture.read_scaled(10)
        assert capture.read(10) == b""
    assert first.tolist() == [[0x1234, 100, 1000], [0x1234, 101, 2000]]
    numpy.testing.assert_allclose(rest[:, 1], [102 * 0.25, 103 * 0.25, 104 * 0.25])
    assert not capture.active
    assert read(os.path.join(control_dir, "enable")) == "0"
    assert all(read(path) in ("0", "0\n") for path in enabled.values())
    with pytest.raises(RuntimeError, match="^Capture is stopped$"):
        capture.read(1)


def test_capture_of_an_unknown_element_changes_nothing(ina, tmp_path):
    device, elements_dir, control_dir = ina
    with pytest.raises(ValueError, match="^No scan element named voltage9$"):
        merrow.Capture(merrow.Buffer(device), ["voltage1", "voltage9"], node=tmp_path / "none.bin")
    assert read(os.path.join(elements_dir, "in_voltage1_en")) == "0\n"
    assert read(os.path.join(control_dir, "enable")) == "0\n"


def test_replay_into_a_numpy_array(ina, tmp_path):
    layout = merrow.ScanLayout(chosen(ina, {"voltage1", "current3", "timestamp"}))
    recording = tmp_path / "scans.bin"
    recording.write_bytes(scans(3))
    target = numpy.zeros((8, layout.scan_size), dtype=numpy.uint8)
    with merrow.Capture.replay(layout, str(recording)) as capture:
        count = capture.read_into(target)
    assert count == 3
    assert layout.demultiplex(target[:count])[:, 2].tolist() == [1000, 2000, 3000]


def test_replay_of_an_incomplete_scan(ina, tmp_path):
    layout = merrow.ScanLayout(chosen(ina, {"voltage1", "current3", "timestamp"}))
    recording = tmp_path / "scans.bin"
    recording.write_bytes(scans(2)[:-3])
    with merrow.Capture.replay(layout, recording) as capture:
        assert capture.read(1).hex() == scans(1).hex()
        with pytest.raises(RuntimeError, match="^Incomplete scan at the end of: "):
            capture.read(1)


def test_read_times_out_with_timeout_error(ina, tmp_path):
    layout = merrow.ScanLayout(chosen(ina, {"voltage1", "current3", "timestamp"}))
    fifo = str(tmp_path / "scans.fifo")
    os.mkfifo(fifo)
    writer = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)  # keeps the FIFO open, writes nothing
    try:
        with merrow.Capture.replay(layout, fifo) as capture:
            assert not capture.wait(10)
            with pytest.raises(TimeoutError) as caught:
                capture.read(4, timeout_ms=20)
            os.write(writer, scans(1))
            assert capture.read_raw(4, timeout_ms=1000).tolist() == [[0x1234, 100, 1000]]
    finally:
        os.close(writer)
    assert (caught.value.errno, caught.value.filename) == (errno.ETIMEDOUT, fifo)
    assert caught.value.__notes__[0].startswith("Timed out waiting for scans: " + fifo)
