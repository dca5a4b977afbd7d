# SPDX-License-Identifier: MIT
# Type stubs of the extension module merrow._merrow, re-exported by merrow.
import os
from types import TracebackType
from typing import Any, ClassVar, overload

import numpy

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]

class StreamError(OSError):
    """A read, write or seek of an InfoReader or InfoWriter failed."""

class DeviceNotFoundError(LookupError):
    """No device or trigger has the name looked for."""

class ChannelNotFoundError(LookupError):
    """The device has no channel of the type looked for."""

def get_file_list(dir_path: _Path, pattern: _Path) -> list[str]:
    """The names of the entries of dir_path that match the fnmatch() pattern, in directory order."""

def parse_index(name: str) -> int:
    """The number that ends name (iio:device3 gives 3); ValueError when there is none."""

def split_string(text: str, delimiter: str) -> list[str]:
    """The non-empty pieces of text between the delimiter (one character)."""

class SysfsDir:
    """One sysfs directory: each call opens what it needs and closes it again."""
    def __init__(self, path: _Path) -> None: ...
    @property
    def path(self) -> str: ...
    def file_path(self, name: str) -> str:
        """The full path of name; FileNotFoundError when the entry does not exist."""
    def list_files(self, pattern: str) -> list[str]:
        """The names of the entries that match the fnmatch() pattern, in directory order."""
    def read_value(self, name: str) -> str:
        """The first line of the file name without its newline."""
    def write_value(self, name: str, value: str) -> None:
        """Replaces the content of the file name with value, without a newline."""

class InfoReader:
    """An attribute file held open for repeated reading; a context manager."""
    def __init__(self, path: _Path) -> None: ...
    def read(self) -> float:
        """The file's first line, read from its start, as a float."""
    def close(self) -> None: ...
    @property
    def closed(self) -> bool: ...
    def __enter__(self) -> InfoReader: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        tb: TracebackType | None,
    ) -> None: ...

class InfoWriter:
    """An attribute file held open for repeated writing; a context manager."""
    def __init__(self, path: _Path) -> None: ...
    def write(self, value: float) -> None:
        """Writes value at the start of the file in one write (at most six significant digits)."""
    def close(self) -> None: ...
    @property
    def closed(self) -> bool: ...
    def __enter__(self) -> InfoWriter: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        tb: TracebackType | None,
    ) -> None: ...

class Channel:
    """One channel of a device (in_voltage, out_voltage, in_accel); keeps its device alive."""
    class Attribute:
        """One attribute file of a channel: its file name, index and attribute words."""
        @property
        def file(self) -> str: ...
        @property
        def index(self) -> int: ...
        @property
        def words(self) -> list[str]: ...
    class Direction:
        """The direction of a channel, from the start of its name."""
        IN: ClassVar[Channel.Direction]
        OUT: ClassVar[Channel.Direction]
        def __init__(self, value: int) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
    @property
    def name(self) -> str:
        """The channel name (in_voltage)."""
    def attributes(self) -> list[Channel.Attribute]:
        """The channel's attribute files in directory order, listed afresh."""
    def indices(self) -> list[int]:
        """The indices that carry files of the channel, ascending, listed afresh."""
    @overload
    def get_converted(self, index: int) -> float:
        """The value at index in the unit of the channel type: _input, else (raw + offset) x scale."""
    @overload
    def get_converted(self, index: int, word: str) -> float: ...
    @property
    def direction(self) -> Channel.Direction: ...
    @property
    def type(self) -> str:
        """The name without its in_ or out_ prefix (voltage for in_voltage)."""
    @property
    def max_index(self) -> int:
        """The highest index among the channel's entries, -1 when none has one."""
    @overload
    def exists(self, index: int, attr: str) -> bool: ...
    @overload
    def exists(self, index: int, attr1: str, attr2: str) -> bool: ...
    @overload
    def get_int(self, index: int, attr: str) -> int: ...
    @overload
    def get_int(self, index: int, attr1: str, attr2: str) -> int: ...
    @overload
    def get_float(self, index: int, attr: str) -> float: ...
    @overload
    def get_float(self, index: int, attr1: str, attr2: str) -> float: ...
    @overload
    def get_str(self, index: int, attr: str) -> str: ...
    @overload
    def get_str(self, index: int, attr1: str, attr2: str) -> str: ...
    @overload
    def set(self, index: int, attr: str, value: int | float | str) -> None: ...
    @overload
    def set(self, index: int, attr1: str, attr2: str, value: int | float | str) -> None: ...
    @overload
    def available_values(self, index: int, attr: str) -> str: ...
    @overload
    def available_values(self, index: int, attr1: str, attr2: str) -> str: ...
    @overload
    def info_reader(self, index: int, attr: str) -> InfoReader: ...
    @overload
    def info_reader(self, index: int, attr1: str, attr2: str) -> InfoReader: ...
    @overload
    def info_writer(self, index: int, attr: str) -> InfoWriter: ...
    @overload
    def info_writer(self, index: int, attr1: str, attr2: str) -> InfoWriter: ...

Direction = Channel.Direction

class Device:
    """One entry of the IIO devices directory, a device or a trigger."""
    class DevType:
        """The kind of a devices-directory entry."""
        DEVICE: ClassVar[Device.DevType]
        TRIGGER: ClassVar[Device.DevType]
        def __init__(self, value: int) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
    def __init__(self, path: _Path, type: Device.DevType = ...) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def index(self) -> int: ...
    @property
    def type(self) -> Device.DevType: ...
    @property
    def channels(self) -> list[Channel]: ...
    @overload
    def channel(self, type: str) -> Channel:
        """The first channel of that type (and direction); ChannelNotFoundError when there is none."""
    @overload
    def channel(self, type: str, direction: Channel.Direction) -> Channel: ...
    @overload
    def has_channel(self, type: str) -> bool: ...
    @overload
    def has_channel(self, type: str, direction: Channel.Direction) -> bool: ...
    @property
    def label(self) -> str:
        """The line of the label file, empty when there is none; read at each access."""
    @property
    def current_trigger(self) -> str:
        """The attached trigger's name, empty when none; assign a name to attach, "" to detach."""
    @current_trigger.setter
    def current_trigger(self, name: str) -> None: ...
    def attributes(self) -> list[str]:
        """The device's regular files that belong to no channel, listed afresh."""
    def has_attribute(self, attr: str) -> bool: ...
    def get_int(self, attr: str) -> int: ...
    def get_float(self, attr: str) -> float: ...
    def get_str(self, attr: str) -> str: ...
    def set(self, attr: str, value: int | float | str) -> None: ...
    def available_values(self, attr: str) -> str: ...

DevType = Device.DevType
DEVICE: Device.DevType
TRIGGER: Device.DevType

def devices(root: _Path = "/sys") -> list[Device]:
    """Every iio:deviceN entry of root/bus/iio/devices, in directory order."""

def triggers(root: _Path = "/sys") -> list[Device]:
    """Every triggerN entry of root/bus/iio/devices, in directory order."""

def get_list(type: Device.DevType, root: _Path = "/sys") -> list[Device]:
    """The devices or triggers below root."""

def find_by_name(name: str, *, type: Device.DevType = ..., root: _Path = "/sys") -> Device:
    """The first device (or trigger) whose name is exactly name; DeviceNotFoundError when none."""

def find_by_label(label: str, *, type: Device.DevType = ..., root: _Path = "/sys") -> Device:
    """The first device (or trigger) whose label is exactly label; DeviceNotFoundError when none."""

_Bytes = bytes | bytearray | memoryview | numpy.ndarray[Any, Any]

class ScanType:
    """The storage of one scan element, as its _type file describes it (le:s12/16>>4)."""
    def __init__(self) -> None: ...
    @staticmethod
    def parse(text: str) -> ScanType:
        """Parses [le|be]:[s|u]REAL/STORAGE[XREPEAT]>>SHIFT; ValueError for another form."""
    big_endian: bool
    is_signed: bool
    real_bits: int
    storage_bits: int
    shift: int
    repeat: int
    def is_valid(self) -> bool: ...
    @property
    def word_bytes(self) -> int: ...
    @property
    def bytes(self) -> int: ...

class ScanElement:
    """One element that a device's buffer can carry in its scans."""
    @property
    def name(self) -> str: ...
    @property
    def file_stem(self) -> str: ...
    @property
    def index(self) -> int: ...
    @property
    def enabled(self) -> bool: ...
    @property
    def type(self) -> ScanType: ...
    @property
    def scale(self) -> float: ...
    @property
    def offset(self) -> float: ...

class ScanLayout:
    """The byte layout of the scans of a set of elements, and their demultiplexing."""
    class Field:
        """One element with its place in the scan."""
        @property
        def element(self) -> ScanElement: ...
        @property
        def offset(self) -> int: ...
        @property
        def column(self) -> int: ...
    def __init__(self, elements: list[ScanElement]) -> None: ...
    @property
    def scan_size(self) -> int: ...
    @property
    def fields(self) -> list[ScanLayout.Field]: ...
    @property
    def column_count(self) -> int: ...
    @property
    def column_names(self) -> list[str]: ...
    def find_field(self, name: str) -> int: ...
    def demultiplex(self, scans: _Bytes) -> numpy.ndarray[Any, numpy.dtype[numpy.int64]]:
        """The raw values of all columns, one row per scan."""
    def demultiplex_scaled(self, scans: _Bytes) -> numpy.ndarray[Any, numpy.dtype[numpy.float64]]:
        """(raw + offset) * scale of all columns, one row per scan."""
    def extract(self, field: int, scans: _Bytes) -> numpy.ndarray[Any, numpy.dtype[numpy.int64]]:
        """The raw values of one field, count * repeat values."""
    def extract_scaled(self, field: int, scans: _Bytes) -> numpy.ndarray[Any, numpy.dtype[numpy.float64]]: ...

class Buffer:
    """One buffer of a device, seen through its sysfs files."""
    def __init__(self, device_path: _Path, index: int = 0) -> None: ...
    @property
    def device_path(self) -> str: ...
    @property
    def index(self) -> int: ...
    @property
    def path(self) -> str: ...
    @property
    def elements_path(self) -> str: ...
    def elements(self) -> list[ScanElement]:
        """Every input scan element, sorted by index, read afresh."""
    def set_element_enabled(self, element: ScanElement, enabled: bool) -> None: ...
    enabled: bool
    length: int
    watermark: int
    @property
    def data_available(self) -> int: ...
    trigger: str
    def find_node(self) -> str:
        """The path of the device's character device (/dev/iio:deviceN)."""

class Capture:
    """A running capture from a device's buffer; a context manager that stops it."""
    def __init__(
        self,
        buffer: Buffer,
        elements: list[str],
        *,
        length: int = 0,
        watermark: int = 0,
        trigger: str = "",
        node: _Path = "",
    ) -> None: ...
    @staticmethod
    def replay(layout: ScanLayout, node: _Path) -> Capture:
        """Replays scans of layout from a file or FIFO."""
    @property
    def layout(self) -> ScanLayout: ...
    @property
    def scan_size(self) -> int: ...
    @property
    def node_path(self) -> str: ...
    @property
    def active(self) -> bool: ...
    def wait(self, timeout_ms: int = -1) -> bool: ...
    def read(self, max_scans: int, timeout_ms: int = -1) -> bytes:
        """Up to max_scans whole scans; TimeoutError when none came in time."""
    def read_into(self, target: _Bytes, timeout_ms: int = -1) -> int: ...
    def read_raw(self, max_scans: int, timeout_ms: int = -1) -> numpy.ndarray[Any, numpy.dtype[numpy.int64]]: ...
    def read_scaled(
        self, max_scans: int, timeout_ms: int = -1
    ) -> numpy.ndarray[Any, numpy.dtype[numpy.float64]]: ...
    def stop(self) -> None: ...
    def __enter__(self) -> Capture: ...
    def __exit__(
        self,
        exc_type: type[BaseException] | None,
        exc: BaseException | None,
        tb: TracebackType | None,
    ) -> None: ...

class DeviceEvent:
    """An arrival or departure of an IIO device or trigger."""
    class Kind:
        """What happened."""
        ADDED: ClassVar[DeviceEvent.Kind]
        REMOVED: ClassVar[DeviceEvent.Kind]
        LOST: ClassVar[DeviceEvent.Kind]
        def __init__(self, value: int) -> None: ...
        @property
        def name(self) -> str: ...
        @property
        def value(self) -> int: ...
        def __int__(self) -> int: ...
        def __index__(self) -> int: ...
    @property
    def kind(self) -> DeviceEvent.Kind: ...
    @property
    def entry(self) -> str: ...
    @property
    def type(self) -> Device.DevType: ...
    @property
    def index(self) -> int: ...
    @property
    def path(self) -> str: ...

class DeviceMonitor:
    """Arrivals and departures of IIO devices and triggers, from the kernel's uevents."""
    def __init__(self, root: _Path = "/sys", arrival_bound: float = 1.0) -> None: ...
    def fileno(self) -> int: ...
    @property
    def root(self) -> str: ...
    def receive(self) -> DeviceEvent | None:
        """The next IIO event among the waiting messages, without blocking; None when none."""
    def wait(self, timeout: float | None = None) -> DeviceEvent | None:
        """The next IIO event within timeout seconds (None: without limit); None when none came."""
