# SPDX-License-Identifier: MIT
"""The IIO devices and triggers of a sysfs tree, their channels and attributes.

    import merrow
    adc = merrow.find_by_name("ad7124-4", root="/sys")
    voltage = adc.channel("voltage")
    print(voltage.get_int(0, "raw") * voltage.get_float(-1, "scale"), "mV")

Errors are Python's own: OSError subclasses chosen by errno (FileNotFoundError,
PermissionError, ...) with errno, strerror and filename set and the library's
message as their note, merrow.StreamError (an OSError) from InfoReader and
InfoWriter, DeviceNotFoundError and ChannelNotFoundError (LookupError) from the
lookups, ValueError for text that is not a number.
"""
from ._merrow import *  # noqa: F401,F403
