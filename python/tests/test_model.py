# SPDX-License-Identifier: MIT
"""A channel's own files and indices, lookup by direction, device attributes,
labels, the current trigger and converted values."""
import os

import pytest

import merrow
from conftest import devices_dir

IN, OUT = merrow.Direction.IN, merrow.Direction.OUT


@pytest.fixture
def root(make_tree):
    # Output channels listed before the inputs of the same type, a channel
    # with indices 1 and 3 only, labels and device attributes.
    return make_tree({
        "iio:device0": {
            "name": "mixed\n",
            "label": "board-a\n",
            "out_voltage1_raw": "10\n",
            "out_voltage_scale": "2\n",
            "in_voltage1_raw": "100\n",
            "in_voltage3_raw": "300\n",
            "in_voltage3_label": "vin3\n",
            "in_voltage_scale": "0.5\n",
            "in_voltage3_scale": "0.25\n",
            "in_voltage_offset": "-10\n",
            "in_temp0_input": "21500\n",
            "in_temp0_raw": "1\n",
            "in_accel_x_raw": "4\n",
            "in_accel_x_scale": "0.5\n",
            "in_accel_scale": "100\n",
            "sampling_frequency": "1000\n",
            "sampling_frequency_available": "500 1000 2000\n",
            "trigger": None,
        },
        "iio:device1": {"name": "mixed\n", "label": "board-b\n", "in_voltage0_raw": "1\n"},
        "trigger0": {"name": "trig0\n"},
    })


def device(root, index=0):
    return merrow.Device(os.path.join(devices_dir(root), f"iio:device{index}"))


def test_channel_name_indices_and_attributes(root):
    voltage = device(root).channel("voltage", IN)
    assert voltage.name == "in_voltage"
    assert voltage.indices() == [1, 3]
    attributes = sorted((a.file, a.index, a.words) for a in voltage.attributes())
    assert attributes == [
        ("in_voltage1_raw", 1, ["raw"]),
        ("in_voltage3_label", 3, ["label"]),
        ("in_voltage3_raw", 3, ["raw"]),
        ("in_voltage3_scale", 3, ["scale"]),
        ("in_voltage_offset", -1, ["offset"]),
        ("in_voltage_scale", -1, ["scale"]),
    ]
    assert voltage.get_str(3, "label") == "vin3"
    accel = device(root).channel("accel")
    assert [(a.index, a.words) for a in accel.attributes() if a.file == "in_accel_x_raw"] == [(-1, ["x", "raw"])]


@pytest.mark.parametrize("direction, name", [(IN, "in_voltage"), (OUT, "out_voltage")])
def test_lookup_by_direction(root, direction, name):
    adc = device(root)
    assert adc.channel("voltage", direction).name == name
    assert adc.has_channel("voltage", direction)


def test_lookup_by_direction_fails_with_the_library_message(root):
    adc = device(root)
    assert not adc.has_channel("temp", OUT)
    with pytest.raises(merrow.ChannelNotFoundError, match="^No channel named out_temp$"):
        adc.channel("temp", OUT)


def test_device_attributes(root):
    adc = device(root)
    assert sorted(adc.attributes()) == ["label", "name", "sampling_frequency", "sampling_frequency_available"]
    assert adc.has_attribute("sampling_frequency") and not adc.has_attribute("oversampling_ratio")
    assert (adc.get_int("sampling_frequency"), adc.get_float("sampling_frequency"),
            adc.get_str("sampling_frequency")) == (1000, 1000.0, "1000")
    assert adc.available_values("sampling_frequency").split() == ["500", "1000", "2000"]
    for value, text in [(2000, "2000"), (0.5, "0.500000"), ("500", "500")]:
        adc.set("sampling_frequency", value)
        assert adc.get_str("sampling_frequency") == text
    with pytest.raises(FileNotFoundError) as caught:
        adc.get_int("oversampling_ratio")
    assert caught.value.filename == os.path.join(devices_dir(root), "iio:device0", "oversampling_ratio")


def test_labels(root, make_tree):
    assert [device(root, i).label for i in (0, 1)] == ["board-a", "board-b"]
    assert merrow.find_by_label("board-b", root=root).index == 1
    assert merrow.triggers(root)[0].label == ""
    with pytest.raises(merrow.DeviceNotFoundError, match="^No such device: board-c$"):
        merrow.find_by_label("board-c", root=root)
    with pytest.raises(merrow.DeviceNotFoundError):
        merrow.find_by_label("board-a", type=merrow.TRIGGER, root=root)


def test_current_trigger(root):
    path = os.path.join(devices_dir(root), "iio:device0", "trigger", "current_trigger")
    with open(path, "w"):
        pass
    adc = device(root)
    assert adc.current_trigger == ""
    adc.current_trigger = "trig0"
    assert adc.current_trigger == "trig0"
    adc.current_trigger = ""
    assert adc.current_trigger == ""
    with pytest.raises(FileNotFoundError) as caught:
        device(root, 1).current_trigger
    assert caught.value.filename == os.path.join(devices_dir(root), "iio:device1", "trigger", "current_trigger")


@pytest.mark.parametrize("channel, call, expected", [
    ("temp", lambda c: c.get_converted(0), 21500.0),                # _input wins over _raw
    ("voltage", lambda c: c.get_converted(1), (100 - 10) * 0.5),    # shared offset and scale
    ("voltage", lambda c: c.get_converted(3), (300 - 10) * 0.25),   # the scale at the index first
    ("accel", lambda c: c.get_converted(-1, "x"), 4 * 0.5),         # the word's own scale
])
def test_converted_values(root, channel, call, expected):
    assert call(device(root).channel(channel, IN)) == pytest.approx(expected)


def test_converted_value_of_a_missing_index_names_the_raw_file(root):
    with pytest.raises(FileNotFoundError) as caught:
        device(root).channel("voltage", IN).get_converted(2)
    assert caught.value.filename == os.path.join(devices_dir(root), "iio:device0", "in_voltage2_raw")
