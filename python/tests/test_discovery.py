# SPDX-License-Identifier: MIT
"""Devices, triggers and channels found below a sysfs root."""
import gc
import os
import pathlib

import pytest

import merrow
from conftest import devices_dir

SAMPLE_CHANNELS = {
    # device: [(type, direction, max_index)] in the sample tree
    "ad7124-4": {("voltage", merrow.Direction.IN, 3), ("voltage0-voltage", merrow.Direction.IN, 1)},
    "adxl345": {("accel", merrow.Direction.IN, -1)},
    "ad5686": {("voltage", merrow.Direction.OUT, 3)},
    "ads1015": {
        ("voltage", merrow.Direction.IN, 3),
        ("voltage0-voltage", merrow.Direction.IN, 3),
        ("voltage1-voltage", merrow.Direction.IN, 3),
        ("voltage2-voltage", merrow.Direction.IN, 3),
    },
    "ad5592r": {
        ("temp", merrow.Direction.IN, 8),
        ("voltage", merrow.Direction.IN, 3),
        ("voltage", merrow.Direction.OUT, 2),
    },
}


def test_sample_tree_devices_and_triggers(sample_root):
    devices = merrow.devices(root=sample_root)
    assert sorted((d.index, d.name) for d in devices) == [
        (0, "ad7124-4"),
        (1, "adxl345"),
        (2, "ad5686"),
        (3, "ads1015"),
        (4, "ad5592r"),
    ]
    assert all(d.type == merrow.DEVICE for d in devices)
    triggers = merrow.triggers(sample_root)
    assert [(t.index, t.name, t.type, t.channels) for t in triggers] == [(0, "sysfstrig0", merrow.TRIGGER, [])]
    assert [d.name for d in merrow.get_list(merrow.DevType.DEVICE, sample_root)] == [d.name for d in devices]


@pytest.mark.parametrize("name", sorted(SAMPLE_CHANNELS))
def test_sample_tree_channels(sample_root, name):
    device = merrow.find_by_name(name, root=sample_root)
    assert {(c.type, c.direction, c.max_index) for c in device.channels} == SAMPLE_CHANNELS[name]


@pytest.mark.parametrize("root_type", [str, bytes, pathlib.Path])
def test_root_may_be_str_bytes_or_path(sample_root, root_type):
    root = os.fsencode(sample_root) if root_type is bytes else root_type(sample_root)
    assert sorted(d.name for d in merrow.devices(root)) == ["ad5592r", "ad5686", "ad7124-4", "ads1015", "adxl345"]


def test_find_by_name_takes_the_type_and_fails_with_the_library_message(sample_root):
    assert merrow.find_by_name("sysfstrig0", type=merrow.TRIGGER, root=sample_root).index == 0
    with pytest.raises(merrow.DeviceNotFoundError, match=r"^No such device: sysfstrig0$"):
        merrow.find_by_name("sysfstrig0", root=sample_root)
    with pytest.raises(LookupError):
        merrow.find_by_name("ad7124", root=sample_root)  # exact names only


def test_channel_lookup_by_type(sample_root):
    device = merrow.find_by_name("ad7124-4", root=sample_root)
    assert device.has_channel("voltage") and not device.has_channel("temp")
    assert device.channel("voltage").max_index == 3
    with pytest.raises(merrow.ChannelNotFoundError, match=r"^No channel named temp$") as caught:
        device.channel("temp")
    assert isinstance(caught.value, LookupError)


def test_device_from_its_directory(sample_root):
    device = merrow.Device(os.path.join(devices_dir(sample_root), "iio:device1"))
    assert (device.index, device.name, [c.type for c in device.channels]) == (1, "adxl345", ["accel"])
    trigger = merrow.Device(pathlib.Path(devices_dir(sample_root)) / "trigger0", merrow.TRIGGER)
    assert (trigger.index, trigger.name, trigger.channels) == (0, "sysfstrig0", [])
    with pytest.raises(ValueError, match="^Argument does not contain an index$"):
        merrow.Device(sample_root)


def test_channels_keep_their_device_alive(adc):
    channel = merrow.devices(adc)[0].channel("voltage")
    channels = merrow.find_by_name("test-adc", root=adc).channels
    gc.collect()
    assert channel.get_int(0, "raw") == 100
    assert {c.type for c in channels} == {"voltage", "accel"}
    assert [c.get_int(0, "raw") for c in channels if c.direction == merrow.Direction.OUT] == [0]


def test_names_that_are_not_utf8_survive_as_surrogate_escapes(make_tree):
    root = make_tree({"iio:device0": {"name": b"adc-\xff\n", b"in_temp\xfe0_raw": b"5\n"}})
    device = merrow.devices(root)[0]
    assert device.name == os.fsdecode(b"adc-\xff")
    channel = device.channel(os.fsdecode(b"temp\xfe"))
    assert channel.get_int(0, "raw") == 5


def test_a_root_without_devices_directory_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError) as caught:
        merrow.devices(root=str(tmp_path))
    assert caught.value.filename == os.path.join(str(tmp_path), "bus", "iio", "devices", "")
