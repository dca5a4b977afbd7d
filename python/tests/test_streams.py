# SPDX-License-Identifier: MIT
"""InfoReader and InfoWriter: files held open, as context managers."""
import os
import threading

import pytest

import merrow
from conftest import devices_dir


def open_descriptors():
    return set(os.listdir("/proc/self/fd"))


@pytest.fixture
def voltage(adc):
    return merrow.find_by_name("test-adc", root=adc).channel("voltage")


@pytest.fixture
def raw_path(adc):
    return os.path.join(devices_dir(adc), "iio:device0", "in_voltage0_raw")


def test_reader_sees_each_new_value(voltage, raw_path):
    with voltage.info_reader(0, "raw") as reader:
        assert reader.read() == 100.0
        for text, value in [(b"101\n", 101.0), (b"-3.25\n", -3.25), (b"7", 7.0), (b"123456789\n", 123456789.0)]:
            with open(raw_path, "r+b") as f:  # in place, as sysfs changes a value
                f.truncate(0)
                f.write(text)
            assert reader.read() == value
            assert reader.read() == value


def test_reader_of_text_that_is_no_number_stays_usable(voltage, raw_path):
    with voltage.info_reader(0, "raw") as reader:
        with open(raw_path, "wb") as f:
            f.write(b"busy\n")
        with pytest.raises(ValueError, match="^stod$"):
            reader.read()
        with open(raw_path, "wb") as f:
            f.write(b"5\n")
        assert reader.read() == 5.0


@pytest.mark.parametrize("values, text", [
    ([2.0], b"2"),
    ([0.5], b"0.5"),
    ([123.4567], b"123.457"),
    ([1000000.0, 2.0], b"2"),
    ([2412345678.0], b"2412345678"),
])
def test_writer_leaves_exactly_the_last_value(voltage, raw_path, values, text):
    with voltage.info_writer(0, "raw") as writer:
        for value in values:
            writer.write(value)
        with open(raw_path, "rb") as f:
            assert f.read() == text


def test_context_managers_close_their_files_also_after_an_error(voltage):
    before = open_descriptors()
    for open_stream in (lambda: voltage.info_reader(0, "raw"), lambda: voltage.info_writer(0, "raw")):
        with pytest.raises(RuntimeError, match="inside"):
            with open_stream() as stream:
                assert not stream.closed and open_descriptors() != before
                raise RuntimeError("inside")
        assert stream.closed and open_descriptors() == before


@pytest.mark.parametrize("use", [
    lambda s: s.read() if isinstance(s, merrow.InfoReader) else s.write(1.0),
    lambda s: s.__enter__(),
])
def test_a_closed_stream_raises_value_error(voltage, use):
    for stream in (voltage.info_reader(0, "raw"), voltage.info_writer(0, "raw")):
        stream.close()
        stream.close()  # a second close does nothing
        with pytest.raises(ValueError, match="closed file"):
            use(stream)


def test_streams_outlive_channel_and_device(adc, raw_path):
    reader = merrow.find_by_name("test-adc", root=adc).channel("voltage").info_reader(0, "raw")
    writer = merrow.InfoWriter(raw_path)
    writer.write(9.0)
    assert reader.read() == 9.0
    assert merrow.InfoReader(raw_path).read() == 9.0


def test_blocking_reads_let_other_threads_run(make_tree):
    # The attribute is a FIFO: the read waits until this thread writes, which
    # it can do only while the reading thread has let go of the interpreter.
    root = make_tree({"iio:device0": {"name": "adc\n", "in_voltage0_raw": "0\n"}})
    path = os.path.join(devices_dir(root), "iio:device0", "in_voltage1_raw")
    os.mkfifo(path)
    channel = merrow.devices(root)[0].channel("voltage")
    result = []
    thread = threading.Thread(target=lambda: result.append(channel.get_int(1, "raw")))
    thread.start()
    with open(path, "wb") as fifo:
        fifo.write(b"42\n")
    thread.join(10)
    assert result == [42]


def test_one_reader_shared_by_threads(voltage):
    # Reads run outside the interpreter lock; the reader still takes them one
    # at a time, so that every thread sees whole values and close() waits.
    with voltage.info_reader(0, "raw") as reader:
        results = []

        def poll():
            results.append({reader.read() for _ in range(2000)})

        threads = [threading.Thread(target=poll) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert results == [{100.0}] * 4
