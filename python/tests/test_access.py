# SPDX-License-Identifier: MIT
"""Typed reads and writes of channel attributes, and the available values."""
import os

import pytest

import merrow
from conftest import devices_dir


@pytest.fixture
def device(adc):
    return merrow.find_by_name("test-adc", root=adc)


def read_file(root, name):
    with open(os.path.join(devices_dir(root), "iio:device0", name), "rb") as f:
        return f.read()


@pytest.mark.parametrize("channel, call, expected", [
    ("voltage", lambda c: c.get_int(0, "raw"), 100),
    ("voltage", lambda c: c.get_int(1, "raw"), -7),
    ("voltage", lambda c: c.get_float(-1, "scale"), 0.5),
    ("voltage", lambda c: c.get_str(-1, "scale"), "0.5"),
    ("voltage", lambda c: c.get_float(1, "raw"), -7.0),
    ("accel", lambda c: c.get_int(-1, "x", "raw"), 12),
    ("accel", lambda c: c.get_float(-1, "y", "raw"), 13.0),
    ("accel", lambda c: c.get_str(-1, "y", "raw"), "13"),
    ("voltage", lambda c: c.available_values(-1, "scale"), "0.5 0.25 0.125"),
    ("accel", lambda c: c.available_values(-1, "x", "calibbias"), "-8 0 8"),
    ("voltage", lambda c: c.exists(0, "raw"), True),
    ("voltage", lambda c: c.exists(2, "raw"), False),
    ("accel", lambda c: c.exists(-1, "x", "raw"), True),
    ("accel", lambda c: c.exists(-1, "z", "raw"), False),
])
def test_typed_reads(device, channel, call, expected):
    value = call(device.channel(channel))
    assert value == expected and type(value) is type(expected)


def test_typed_reads_on_the_sample_tree(sample_root):
    voltage = merrow.find_by_name("ad7124-4", root=sample_root).channel("voltage")
    assert (voltage.get_int(2, "raw") + voltage.get_int(-1, "offset")) * voltage.get_float(-1, "scale") == \
        pytest.approx(312.5, abs=0.01)
    assert voltage.available_values(-1, "scale").split()[-1] == "0.000002328"
    dac = merrow.find_by_name("ad5686", root=sample_root).channel("voltage")
    assert dac.get_str(0, "powerdown", "mode") == "1kohm_to_gnd"


@pytest.mark.parametrize("value, text", [
    (42, b"42"),
    (-2147483648, b"-2147483648"),
    (1.5, b"1.500000"),
    (0.1234567, b"0.123457"),
    ("1kohm_to_gnd", b"1kohm_to_gnd"),
    ("", b""),
])
def test_set_writes_each_type_as_the_library_does(adc, device, value, text):
    device.channel("voltage").set(0, "raw", value)
    assert read_file(adc, "in_voltage0_raw") == text


def test_set_with_two_words(adc, device):
    dac = [c for c in device.channels if c.direction == merrow.Direction.OUT][0]
    dac.set(0, "powerdown", "mode", "1kohm_to_gnd")
    assert read_file(adc, "out_voltage0_powerdown_mode") == b"1kohm_to_gnd"
    assert dac.get_str(0, "powerdown", "mode") == "1kohm_to_gnd"


@pytest.mark.parametrize("value, error", [
    (True, TypeError),
    (None, TypeError),
    ([1], TypeError),
    (2**31, OverflowError),
    (-2**31 - 1, OverflowError),
])
def test_set_refuses_values_that_have_no_library_form(adc, device, value, error):
    with pytest.raises(error):
        device.channel("voltage").set(0, "raw", value)
    assert read_file(adc, "in_voltage0_raw") == b"100\n"


@pytest.mark.parametrize("content, call, message", [
    (b"abc\n", lambda c: c.get_int(0, "raw"), "^stoi$"),
    (b"abc\n", lambda c: c.get_float(0, "raw"), "^stod$"),
    (b"99999999999\n", lambda c: c.get_int(0, "raw"), "^stoi$"),
    (b"1e999\n", lambda c: c.get_float(0, "raw"), "^stod$"),
])
def test_text_that_is_not_a_number_is_a_value_error(make_tree, content, call, message):
    root = make_tree({"iio:device0": {"name": "adc\n", "in_voltage0_raw": content}})
    with pytest.raises(ValueError, match=message):
        call(merrow.devices(root)[0].channel("voltage"))


def test_values_keep_their_bytes(make_tree):
    root = make_tree({"iio:device0": {"name": "adc\n", "in_voltage0_label": b"\xffport\r\n"}})
    channel = merrow.devices(root)[0].channel("voltage")
    assert os.fsencode(channel.get_str(0, "label")) == b"\xffport\r"
    channel.set(0, "label", os.fsdecode(b"\xfe"))
    assert os.fsencode(channel.get_str(0, "label")) == b"\xfe"


def test_sysfs_dir(adc):
    directory = merrow.SysfsDir(os.path.join(devices_dir(adc), "iio:device0"))
    assert directory.read_value("name") == "test-adc"
    assert sorted(directory.list_files("in_voltage?_raw")) == ["in_voltage0_raw", "in_voltage1_raw"]
    assert directory.file_path("name") == os.path.join(directory.path, "name")
    directory.write_value("in_voltage0_raw", "55")
    assert directory.read_value("in_voltage0_raw") == "55"
    assert sorted(merrow.get_file_list(directory.path, "in_accel_*")) == ["in_accel_x_calibbias_available",
                                                                          "in_accel_x_raw", "in_accel_y_raw"]


@pytest.mark.parametrize("text, delimiter, pieces", [
    ("0.5 0.25  0.125 ", " ", ["0.5", "0.25", "0.125"]),
    ("in_voltage0_raw", "_", ["in", "voltage0", "raw"]),
    ("", " ", []),
])
def test_split_string(text, delimiter, pieces):
    assert merrow.split_string(text, delimiter) == pieces


@pytest.mark.parametrize("name, index", [("iio:device3", 3), ("trigger12", 12), ("voltage0", 0)])
def test_parse_index(name, index):
    assert merrow.parse_index(name) == index


@pytest.mark.parametrize("name, message", [("", "^Argument does not contain an index$"),
                                           ("123", "^Argument does not contain an index$"),
                                           ("device99999999999", "^stoi$")])
def test_parse_index_failures_are_value_errors(name, message):
    with pytest.raises(ValueError, match=message):
        merrow.parse_index(name)


def test_a_nul_byte_in_a_name_is_refused_by_the_library(adc, device):
    voltage = device.channel("voltage")
    with pytest.raises(ValueError, match="NUL byte in the name"):
        voltage.set(0, "raw\0zz", 9)
    assert read_file(adc, "in_voltage0_raw") == b"100\n"
    assert not voltage.exists(0, "raw\0x")
    with pytest.raises(ValueError, match="NUL byte in the name"):
        merrow.devices(adc + "\0")
