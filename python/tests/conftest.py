# SPDX-License-Identifier: MIT
"""Fixtures of the merrow tests: the sample tree and generated trees."""
import os
import pathlib
import shutil
import tempfile

import pytest

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def sample_root():
    """The sample tree that ships in examples/sysfs."""
    return str(SOURCE_DIR / "examples" / "sysfs")


def build_tree(base, entries):
    """Builds a sysfs root in the directory base from {entry: {file: content}}
    and returns it as a str. A content of None makes a directory, bytes are
    written as they are, str gets no newline added."""
    devices = base / "bus" / "iio" / "devices"
    devices.mkdir(parents=True, exist_ok=True)
    for entry, files in entries.items():
        directory = devices / entry
        directory.mkdir(exist_ok=True)
        for name, content in files.items():
            path = directory / os.fsdecode(name)
            if content is None:
                path.mkdir()
            elif isinstance(content, bytes):
                path.write_bytes(content)
            else:
                path.write_text(content)
    return str(base)


@pytest.fixture
def make_tree(tmp_path):
    """build_tree() below tmp_path."""
    return lambda entries: build_tree(tmp_path, entries)


@pytest.fixture
def public_tree():
    """build_tree() in a directory that every user may search (tmp_path is
    private to its owner), for the tests that drop privileges."""
    base = pathlib.Path(tempfile.mkdtemp(prefix="merrow-"))
    base.chmod(0o755)
    yield lambda entries: build_tree(base, entries)
    shutil.rmtree(base)


@pytest.fixture
def adc(make_tree):
    """A device iio:device0 named test-adc with an indexed input channel, an
    unindexed one with x and y words, and an output channel."""
    root = make_tree({
        "iio:device0": {
            "name": "test-adc\n",
            "in_voltage0_raw": "100\n",
            "in_voltage1_raw": "-7\n",
            "in_voltage_scale": "0.5\n",
            "in_voltage_scale_available": "0.5 0.25 0.125\n",
            "in_accel_x_raw": "12\n",
            "in_accel_y_raw": "13\n",
            "in_accel_x_calibbias_available": "-8 0 8\n",
            "out_voltage0_raw": "0\n",
            "out_voltage0_powerdown_mode": "three_state\n",
        },
        "trigger0": {"name": "test-trigger\n"},
    })
    return root


def devices_dir(root):
    return os.path.join(root, "bus", "iio", "devices")
