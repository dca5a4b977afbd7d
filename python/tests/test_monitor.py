# SPDX-License-Identifier: MIT
"""The device monitor outside the kernel's test bed: its socket, and waits
that end without an event. Arrivals and departures are the kernel's: the
kernel suite (tests/kernel/python_check.py) makes them."""
import select
import selectors
import signal
import threading
import time

import pytest

import merrow


@pytest.fixture
def monitor(tmp_path):
    try:
        return merrow.DeviceMonitor(tmp_path)
    except OSError as error:  # a container without netlink
        pytest.skip(f"no uevent socket here: {error}")


def test_monitor_socket_joins_an_event_loop(monitor, tmp_path):
    assert monitor.root == str(tmp_path)
    assert monitor.fileno() >= 0
    assert select.select([monitor], [], [], 0) == ([], [], [])
    with selectors.DefaultSelector() as selector:
        selector.register(monitor, selectors.EVENT_READ)
        assert selector.select(0) == []
    assert monitor.receive() is None


def test_wait_ends_at_its_timeout(monitor):
    start = time.monotonic()
    assert monitor.wait(0.05) is None
    assert time.monotonic() - start >= 0.04


def test_a_signal_ends_a_wait_with_its_exception(monitor):
    # The wait runs without the interpreter lock; the signal cuts it short
    # and its handler's exception comes out of wait().
    class Interrupted(Exception):
        pass

    def handler(signum, frame):
        raise Interrupted()

    previous = signal.signal(signal.SIGUSR1, handler)
    timer = threading.Timer(0.1, signal.pthread_kill, (threading.main_thread().ident, signal.SIGUSR1))
    try:
        timer.start()
        with pytest.raises(Interrupted):
            monitor.wait(10)
    finally:
        timer.cancel()
        signal.signal(signal.SIGUSR1, previous)


def test_a_root_with_a_nul_byte_is_refused():
    with pytest.raises(ValueError, match="NUL byte"):
        merrow.DeviceMonitor("/sys\0x")
