// SPDX-License-Identifier: MIT
#pragma once

/// @file
/// The whole public API of libmerrow.

#include <iio/Buffer.hpp>
#include <iio/Capture.hpp>
#include <iio/Channel.hpp>
#include <iio/Device.hpp>
#include <iio/DeviceEvent.hpp>
#include <iio/DeviceMonitor.hpp>
#include <iio/DeviceSet.hpp>
#include <iio/Discovery.hpp>
#include <iio/InfoIOException.hpp>
#include <iio/InfoReader.hpp>
#include <iio/InfoWriter.hpp>
#include <iio/ScanElement.hpp>
#include <iio/ScanLayout.hpp>
#include <iio/ScanType.hpp>
#include <iio/SysfsDir.hpp>
#include <iio/Utils.hpp>
