# SPDX-License-Identifier: MIT
"""The library's failures as Python's own exceptions: the class chosen by
errno, with errno, strerror and filename set and the library's message kept."""
import errno
import os

import pytest

import merrow
from conftest import devices_dir


@pytest.fixture
def tree(make_tree):
    root = make_tree({
        "iio:device0": {
            "name": "adc\n",
            "in_voltage0_raw": "1\n",
            "in_voltage_dir": None,       # a directory where a file is expected
            "in_voltage_empty": "",
        },
    })
    return root


def path_in(root, name):
    return os.path.join(devices_dir(root), "iio:device0", name)


def voltage(root):
    return merrow.devices(root)[0].channel("voltage")


CASES = [
    # (call, class, errno, file the library names, message text before it)
    (lambda r: voltage(r).get_int(7, "raw"), FileNotFoundError, errno.ENOENT, "in_voltage7_raw",
     "Unable to open file: "),
    (lambda r: voltage(r).get_str(-1, "dir"), IsADirectoryError, errno.EISDIR, "in_voltage_dir",
     "Unable to read from: "),
    (lambda r: voltage(r).set(-1, "dir", 1), IsADirectoryError, errno.EISDIR, "in_voltage_dir",
     "Unable to open file: "),
    (lambda r: voltage(r).info_reader(3, "raw"), FileNotFoundError, errno.ENOENT, "in_voltage3_raw",
     "File does not exist: "),
    (lambda r: voltage(r).info_writer(3, "raw"), FileNotFoundError, errno.ENOENT, "in_voltage3_raw",
     "File does not exist: "),
    (lambda r: merrow.SysfsDir(path_in(r, "name")).list_files("*"), NotADirectoryError, errno.ENOTDIR,
     "name", "Unable to parse directory: "),
    (lambda r: merrow.InfoWriter(path_in(r, "no/such/dir")), FileNotFoundError, errno.ENOENT, "no/such/dir",
     "Unable to open file: "),
    (lambda r: merrow.InfoReader(path_in(r, "in_voltage_dir")).read(), merrow.StreamError, errno.EISDIR,
     "in_voltage_dir", "Failed to read:"),
]


@pytest.mark.parametrize("call, cls, code, name, text", CASES)
def test_system_errors(tree, call, cls, code, name, text):
    path = path_in(tree, name)
    with pytest.raises(OSError) as caught:
        call(tree)
    error = caught.value
    assert type(error) is cls
    assert (error.errno, error.strerror, error.filename) == (code, os.strerror(code), path)
    assert error.__notes__ == [f"{text}{path}: {os.strerror(code)}"]


def test_stream_error_of_a_refused_write():
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full")
    with merrow.InfoWriter("/dev/full") as writer:
        with pytest.raises(merrow.StreamError) as caught:
            writer.write(1.0)
    error = caught.value
    assert isinstance(error, OSError)
    assert (error.errno, error.filename) == (errno.ENOSPC, "/dev/full")
    assert error.__notes__ == [f"Failed to write:/dev/full: {os.strerror(errno.ENOSPC)}"]


def test_an_empty_file_is_an_os_error_naming_it(tree):
    with pytest.raises(OSError) as caught:
        voltage(tree).get_str(-1, "empty")
    path = path_in(tree, "in_voltage_empty")
    assert caught.value.filename == path
    assert caught.value.__notes__[0].startswith(f"Unable to read from: {path}: ")


def run_unprivileged(check):
    """Runs check() in a forked child that has dropped root rights and returns
    what it returned (a str), or the exception it raised, as text."""
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        report = ""
        try:
            os.close(read_end)
            if os.geteuid() == 0:
                os.setgroups([])
                os.setgid(65534)
                os.setuid(65534)
            report = check()
        except BaseException as error:  # noqa: B902 - everything goes to the parent
            report = f"unexpected {type(error).__name__}: {error}"
        finally:
            os.write(write_end, report.encode())
            os._exit(0)
    os.close(write_end)
    chunks = []
    while chunk := os.read(read_end, 4096):
        chunks.append(chunk)
    os.close(read_end)
    os.waitpid(pid, 0)
    return b"".join(chunks).decode()


def test_permission_error(public_tree):
    tree = public_tree({"iio:device0": {"name": "adc\n", "in_voltage0_raw": "1\n"}})
    path = path_in(tree, "in_voltage0_raw")
    # No rights at all: the file is unreadable to its owner too, for a suite
    # run by a user other than root, whose child keeps its ids.
    os.chmod(path, 0o000)

    def check():
        with pytest.raises(PermissionError) as caught:
            voltage(tree).get_int(0, "raw")
        error = caught.value
        if (error.errno, error.filename) != (errno.EACCES, path):
            return f"errno {error.errno}, filename {error.filename!r}"
        with pytest.raises(PermissionError):
            voltage(tree).set(0, "raw", 5)
        with pytest.raises(PermissionError):
            merrow.InfoReader(path)
        return ""

    assert run_unprivileged(check) == ""


@pytest.mark.parametrize("cls, base", [
    (merrow.StreamError, OSError),
    (merrow.DeviceNotFoundError, LookupError),
    (merrow.ChannelNotFoundError, LookupError),
])
def test_error_classes(cls, base):
    assert issubclass(cls, base)
    assert cls.__module__ == "merrow"
