// SPDX-License-Identifier: MIT
#include "Bindings.hpp"

#include <iio/Buffer.hpp>
#include <iio/Capture.hpp>
#include <iio/ScanElement.hpp>
#include <iio/ScanLayout.hpp>
#include <iio/ScanType.hpp>

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace merrow_python {

namespace {

// merrow.Capture: the library's capture, taken in turns by the threads that
// share it (its reads run without the interpreter lock).
struct CaptureFace {
    // Takes the capture by value and moves it in. The mutex beside it can be neither copied nor
    // moved, which makes the whole struct immovable, so both factories in bindBuffer() build it on
    // the heap with make_unique and hand that pointer to pybind11.
    explicit CaptureFace(iio::Capture started) : capture(std::move(started)) {}
    iio::Capture capture;
    // Lock order matters here. A method that takes the turn first gives up the interpreter lock
    // and only then locks this mutex, and its locals unwind in reverse, so the mutex is free again
    // before the interpreter lock is awaited. Locking it with the interpreter lock still held
    // could deadlock: this thread would wait for the turn while its holder waits for the
    // interpreter.
    std::mutex turn;
};

// The bytes of a buffer-protocol object (bytes, bytearray, memoryview, a numpy
// array) that hold whole scans of layout, checked as the library's vector
// forms check them.
struct Scans {
    // Must run with the interpreter lock held, because requesting the buffer and raising errors
    // both touch Python objects. After construction, info.ptr and count can be handed to the
    // pointer forms of ScanLayout, which do no size checks of their own.
    Scans(const py::buffer& source, const iio::ScanLayout& layout)
        : info(source.request())
    {
        if (info.ndim != 1 && !PyBuffer_IsContiguous(info.view(), 'C')) {
            PyErr_SetString(PyExc_ValueError, "scans must be contiguous bytes");
            throw py::error_already_set();
        }
        // The item type is ignored and only the byte total counts. A numpy int16 array of shape
        // (4, 8) has size 32 and itemsize 2, so 64 bytes, which for a 16-byte scan makes a count
        // of 4.
        bytes = static_cast<std::size_t>(info.size * info.itemsize);
        // The test for zero comes first because the remainder by a zero scan size is undefined. It
        // also means that a layout without elements refuses even an empty buffer, while an empty
        // buffer passes for any other layout and gives a count of 0. pybind11 turns
        // std::invalid_argument into ValueError.
        if (layout.getScanSize() == 0 || bytes % layout.getScanSize() != 0)
            throw std::invalid_argument("Not a whole number of scans");
        count = bytes / layout.getScanSize();
    }
    // Holds the Python buffer view for as long as the Scans object lives, which keeps the memory
    // behind info.ptr valid while the decoding runs without the interpreter lock; a bytearray, for
    // instance, refuses to be resized meanwhile. Its destructor releases the view and so needs the
    // interpreter lock again.
    py::buffer_info info;
    std::size_t bytes = 0;
    std::size_t count = 0;
};

// Guards the pointer forms of extract() and extractScaled(), which require a field below
// getFields().size() and cannot report a bad one because they are noexcept. It also protects the
// direct indexing of getFields() in extracted().
void checkField(const iio::ScanLayout& layout, std::size_t field)
{
    if (field >= layout.getFields().size()) {
        // Sets the Python error first and then throws error_already_set, which picks up the
        // pending error and carries it through the C++ frames. The exception must not be built
        // without an error set.
        PyErr_SetString(PyExc_IndexError, "No such scan field");
        throw py::error_already_set();
    }
}

// Shared by the layout methods and by readValues(). The caller vouches that data holds count whole
// scans and stays alive during the call; the callback runs without the interpreter lock and so
// must not touch a Python object.
template <typename T, typename Demultiplex>
py::array_t<T> demultiplexed(const iio::ScanLayout& layout, const void* data, std::size_t count,
                             Demultiplex demultiplex)
{
    // The array is row-major by default, the order in which demultiplex() writes: 5 scans of 3
    // columns give shape (5, 3), and column 1 of scan 2 lands at position 2 * 3 + 1 = 7. Its
    // memory starts uninitialised, so the callback has to fill all count * columns values.
    py::array_t<T> values({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(layout.getColumnCount())});
    T* out = values.mutable_data();
    {
        // Released only inside this block, so that other Python threads run during the decoding.
        // The array is created before it and returned after it, since both steps need the
        // interpreter lock; no other thread can see the array yet.
        py::gil_scoped_release release;
        demultiplex(data, count, out);
    }
    return values;
}

// Decodes one field into a flat array. The scans object is a local of the outer scope, so its
// buffer view outlives the decoding and is released only after the interpreter lock has been taken
// back.
template <typename T, typename Extract>
py::array_t<T> extracted(const iio::ScanLayout& layout, std::size_t field, const py::buffer& source, Extract extract)
{
    // Comes before the buffer is looked at, so a call with both a bad field and a bad buffer
    // raises IndexError rather than ValueError.
    checkField(layout, field);
    const Scans scans(source, layout);
    const std::size_t repeat = layout.getFields()[field].element.type.repeat;
    // An element with a repeat contributes all its words for each scan, so 10 scans of a field
    // with repeat 3 give 30 values, and word j of scan i is at i * 3 + j. The result stays
    // one-dimensional for repeats too.
    py::array_t<T> values(static_cast<py::ssize_t>(scans.count * repeat));
    T* out = values.mutable_data();
    {
        py::gil_scoped_release release;
        extract(field, scans.info.ptr, scans.count, out);
    }
    return values;
}

// Reads up to maxScans scans into a new bytes object of exactly the scans read.
py::bytes readScans(CaptureFace& self, std::size_t maxScans, int timeoutMs)
{
    // The size is needed before the read to allocate its target. It is fetched in a turn of its
    // own, so the turn is free during the allocation and another thread may read scans in between;
    // this call then gets the scans that follow.
    std::size_t scanSize = 0;
    {
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(self.turn);
        scanSize = self.capture.getScanSize();
    }
    std::string data(maxScans * scanSize, '\0');
    std::size_t count = 0;
    {
        // The read may wait for data, so other Python threads must be able to run. It writes to a
        // local string that no other thread can reach. The timeout starts counting only once the
        // turn is held; time spent waiting for another thread's read comes on top.
        py::gil_scoped_release release;
        const std::lock_guard<std::mutex> lock(self.turn);
        count = self.capture.read(data.data(), maxScans, timeoutMs);
    }
    // Cuts off the part that the read left unfilled. With 16-byte scans, a request for 1000
    // allocates 16000 bytes; if 250 arrive, 4000 remain and are copied into the bytes object.
    // Without this, the caller would take the zero filling for scans.
    data.resize(count * scanSize);
    return py::bytes(data);
}

// Reads first and decodes afterwards. The turn is given back when readScans() returns, so another
// thread can fetch the next scans while this one is still decoding.
template <typename T, typename Demultiplex>
py::array_t<T> readValues(CaptureFace& self, std::size_t maxScans, int timeoutMs, Demultiplex demultiplex)
{
    const py::bytes scans = readScans(self, maxScans, timeoutMs);
    // A view into the bytes object, not a copy, so scans has to stay alive until the decoding is
    // done. Bytes objects are immutable, which lets the decoding read them without the interpreter
    // lock.
    const std::string_view data = scans;
    const iio::ScanLayout& layout = self.capture.getLayout();
    // The guard avoids a division by zero. Otherwise the division leaves no remainder, because
    // readScans() returns exactly count * scanSize bytes; no scans read gives an array of 0 rows
    // that still has its columns.
    const std::size_t count = layout.getScanSize() == 0 ? 0 : data.size() / layout.getScanSize();
    return demultiplexed<T>(layout, data.data(), count,
                            [&](const void* in, std::size_t n, T* out) { demultiplex(layout, in, n, out); });
}

} // namespace

// Each class is registered before the functions that take or return it, so that pybind11 can write
// the Python class names into their signatures: ScanType, then ScanElement, ScanLayout with its
// Field, Buffer and Capture. Keep this order when adding members.
void bindBuffer(py::module_& m)
{
    // The fields are writable one by one without a check, so a type may be invalid while it is
    // being filled in; is_valid() tells, and the ScanLayout constructor refuses such a type. Since
    // equality goes by these changeable fields, __hash__ is None: a type used as a dictionary key
    // could otherwise change under it.
    py::class_<iio::ScanType>(m, "ScanType",
        "The storage of one scan element, as its _type file describes it: le:s12/16>>4 is a\n"
        "little-endian 16-bit word whose bits 4 to 15 hold a signed 12-bit value.")
        .def(py::init<>(), "An empty (invalid) type; ScanType.parse() reads one.")
        .def_static("parse", &iio::ScanType::parse, py::arg("text"),
                    "Parses the text of a _type file: [le|be]:[s|u]REAL/STORAGE[XREPEAT]>>SHIFT.\n\n"
                    "Raises ValueError when the text has another form or describes no valid type.")
        .def_readwrite("big_endian", &iio::ScanType::bigEndian, "be (True) or le (False).")
        .def_readwrite("is_signed", &iio::ScanType::isSigned, "s (True) or u (False).")
        .def_readwrite("real_bits", &iio::ScanType::realBits, "The bits that carry the value, 1 to 64.")
        .def_readwrite("storage_bits", &iio::ScanType::storageBits, "The word size: 8, 16, 32 or 64.")
        .def_readwrite("shift", &iio::ScanType::shift, "Right shift before masking.")
        .def_readwrite("repeat", &iio::ScanType::repeat, "Words in a row (the X count), at least 1.")
        .def("is_valid", &iio::ScanType::isValid,
             "Returns whether the fields describe a storable element.\n\n"
             "Storage 8, 16, 32 or 64 bits, real bits from 1 to storage, shift below storage, repeat >= 1.")
        .def_property_readonly("word_bytes", &iio::ScanType::getWordBytes, "The bytes of one word.")
        .def_property_readonly("bytes", &iio::ScanType::getBytes, "The bytes of the element in a scan.")
        .def("__str__", &iio::ScanType::toString)
        .def("__repr__", [](const iio::ScanType& self) {
            // The !r adds the quotes, giving for example merrow.ScanType.parse('le:s12/16>>4'), an
            // expression that evaluates to an equal type. For a type that is not valid the text
            // looks alike, but parse() refuses it.
            return py::str("merrow.ScanType.parse({!r})").format(self.toString());
        })
        .def("__eq__", [](const iio::ScanType& self, const iio::ScanType& other) { return self == other; })
        .def("__ne__", [](const iio::ScanType& self, const iio::ScanType& other) { return self != other; })
        .attr("__hash__") = py::none();

    // Has no constructor for Python; elements come from Buffer.elements() or from the fields of a
    // layout. The two names pass through fsString(), so bytes that are not valid UTF-8 do not make
    // reading the property fail.
    py::class_<iio::ScanElement>(m, "ScanElement",
        "One element that a device's buffer can carry in its scans, with the scale and offset of\n"
        "its channel.")
        .def_property_readonly("name", [](const iio::ScanElement& self) { return fsString(self.name); },
                               "The element's name: voltage0, accel_x, timestamp.")
        .def_property_readonly("file_stem", [](const iio::ScanElement& self) { return fsString(self.fileStem); },
                               "Its files' common beginning: in_voltage0.")
        .def_readonly("index", &iio::ScanElement::index, "Its place in a scan (_index).")
        .def_readonly("enabled", &iio::ScanElement::enabled, "Whether _en read 1.")
        .def_readonly("type", &iio::ScanElement::type, "The parsed _type.")
        .def_readonly("scale", &iio::ScanElement::scale, "The channel's scale, 1 when it has none.")
        .def_readonly("offset", &iio::ScanElement::offset, "The channel's offset, 0 when it has none.")
        .def("__repr__", [](const iio::ScanElement& self) {
            // The space belongs to the conditional text, so a disabled element leaves no gap
            // before the closing bracket.
            return py::str("<merrow.ScanElement {} index {} {}{}>")
                .format(fsString(self.name), self.index, self.type.toString(), self.enabled ? " enabled" : "");
        });

    // Kept in a variable because Field is registered inside its scope, which needs the class
    // object first, while the methods that return fields are added after Field.
    py::class_<iio::ScanLayout> layout(m, "ScanLayout",
        "The byte layout of the scans of a set of elements, in increasing index order, and the\n"
        "demultiplexing of blocks of scans into numpy arrays.");
    py::class_<iio::ScanLayout::Field>(layout, "Field", "One element with its place in the scan.")
        .def_readonly("element", &iio::ScanLayout::Field::element, "The element, as given.")
        .def_readonly("offset", &iio::ScanLayout::Field::offset, "Its first byte in the scan.")
        .def_readonly("column", &iio::ScanLayout::Field::column, "Its first column in a demultiplexed row.");
    // The Python sequence is converted into a new vector, so later changes to the caller's list do
    // not reach the layout.
    layout
        .def(py::init<std::vector<iio::ScanElement>>(), py::arg("elements"),
             "Lays out the elements (their enabled flags are not looked at) by increasing index.\n\n"
             "Raises ValueError for two elements with one index or a type that is not valid.")
        .def_property_readonly("scan_size", &iio::ScanLayout::getScanSize, "The bytes of one scan.")
        .def_property_readonly("fields", &iio::ScanLayout::getFields, "The fields in scan order.")
        .def_property_readonly("column_count", &iio::ScanLayout::getColumnCount,
                               "The values in one scan: the sum of the repeats.")
        .def_property_readonly("column_names", &iio::ScanLayout::getColumnNames,
                               "One name per column; an element with a repeat gives name[0], name[1], ...")
        .def("find_field", &iio::ScanLayout::findField, py::arg("name"),
             "Returns the position in fields of the element named name.\n\n"
             "Raises ValueError when there is none.")
        .def("demultiplex", [](const iio::ScanLayout& self, const py::buffer& source) {
                // Checks the buffer before any result is allocated, and keeps its view until the
                // lambda returns.
                const Scans scans(source, self);
                return demultiplexed<std::int64_t>(self, scans.info.ptr, scans.count,
                    [&](const void* in, std::size_t n, std::int64_t* out) { self.demultiplex(in, n, out); });
            }, py::arg("scans"),
            "Returns the raw values of all columns of the whole scans in scans (bytes, bytearray,\n"
            "memoryview or a numpy array), as a numpy int64 array of one row per scan.\n\n"
            "Raises ValueError when scans is not a whole number of scans.")
        .def("demultiplex_scaled", [](const iio::ScanLayout& self, const py::buffer& source) {
                const Scans scans(source, self);
                // Each value is scaled by its own element: a raw 100 with offset -20 and scale 0.5
                // comes out as (100 - 20) * 0.5 = 40.
                return demultiplexed<double>(self, scans.info.ptr, scans.count,
                    [&](const void* in, std::size_t n, double* out) { self.demultiplexScaled(in, n, out); });
            }, py::arg("scans"),
            "As demultiplex(), with (raw + offset) * scale as a numpy float64 array.\n\n"
            "Raises ValueError when scans is not a whole number of scans.")
        .def("extract", [](const iio::ScanLayout& self, std::size_t field, const py::buffer& source) {
                // The four arguments select the pointer overload of extract(), which checks
                // nothing; extracted() has made sure of the field and the size before this runs.
                return extracted<std::int64_t>(self, field, source,
                    [&](std::size_t f, const void* in, std::size_t n, std::int64_t* out) { self.extract(f, in, n, out); });
            }, py::arg("field"), py::arg("scans"),
            "Returns the raw values of field (a position in fields) of the whole scans in scans, as a\n"
            "numpy int64 array of count * repeat values, scan after scan.\n\n"
            "Raises ValueError when scans is not a whole number of scans, IndexError for a field\n"
            "out of range.")
        .def("extract_scaled", [](const iio::ScanLayout& self, std::size_t field, const py::buffer& source) {
                return extracted<double>(self, field, source,
                    [&](std::size_t f, const void* in, std::size_t n, double* out) { self.extractScaled(f, in, n, out); });
            }, py::arg("field"), py::arg("scans"),
            "As extract(), with the scaled values as a numpy float64 array.\n\n"
            "Raises the same errors.");

    py::class_<iio::Buffer>(m, "Buffer",
        "One buffer of a device, seen through its sysfs files (bufferN/, or buffer/ and\n"
        "scan_elements/ on older kernels). Every member reads or writes its files when used.")
        .def(py::init([](const FsPath& devicePath, unsigned int index) {
                // The path is already a C++ string here, so no Python object is touched while the
                // files are looked up. The same pattern holds for the members below: arguments are
                // converted before the lambda, results after it, both under the interpreter lock.
                py::gil_scoped_release release;
                return iio::Buffer(devicePath.value, index);
            }), py::arg("device_path"), py::arg("index") = 0,
            "Finds buffer index of the device directory device_path.\n\n"
            "Raises FileNotFoundError (\"Device has no buffer: \") when neither layout is there.")
        .def_property_readonly("device_path", [](const iio::Buffer& self) { return fsString(self.getDevicePath()); },
                               "The device directory as given.")
        .def_property_readonly("index", &iio::Buffer::getIndex, "The buffer's index.")
        .def_property_readonly("path", [](const iio::Buffer& self) { return fsString(self.getPath()); },
                               "The directory of the control files.")
        .def_property_readonly("elements_path", [](const iio::Buffer& self) { return fsString(self.getElementsPath()); },
                               "The directory of the scan elements.")
        .def("elements", [](const iio::Buffer& self) {
                // The vector becomes a Python list only after the lambda has returned and the
                // interpreter lock is back. Each call reads the files again and gives new
                // elements.
                py::gil_scoped_release release;
                return self.getElements();
            },
            "Reads every input scan element (name, index, enabled state, type, scale, offset),\n"
            "sorted by index.\n\n"
            "Raises OSError naming the file, ValueError for a type or number that cannot be parsed.")
        .def("set_element_enabled", [](const iio::Buffer& self, const iio::ScanElement& element, bool enabled) {
                // The element is taken as const and keeps its own enabled value; call elements()
                // again to see the new state.
                py::gil_scoped_release release;
                self.setElementEnabled(element, enabled);
            }, py::arg("element"), py::arg("enabled"),
            "Writes 1 or 0 to the element's _en file.\n\n"
            "Raises OSError naming the file (EBUSY while the buffer is enabled).")
        .def_property("enabled",
            [](const iio::Buffer& self) {
                py::gil_scoped_release release;
                return self.isEnabled();
            },
            [](const iio::Buffer& self, bool enabled) {
                py::gil_scoped_release release;
                self.setEnabled(enabled);
            },
            "Whether the enable file reads 1; assigning writes 1 or 0 (OSError with EINVAL when\n"
            "the driver needs a trigger, EBUSY while another user holds the buffer).")
        .def_property("length",
            [](const iio::Buffer& self) {
                py::gil_scoped_release release;
                return self.getLength();
            },
            [](const iio::Buffer& self, unsigned long scans) {
                // A negative number does not convert to unsigned long, so pybind11 raises
                // TypeError before the file is touched. The watermark setter behaves alike.
                py::gil_scoped_release release;
                self.setLength(scans);
            },
            "The scans the kernel keeps (the length file).")
        .def_property("watermark",
            [](const iio::Buffer& self) {
                py::gil_scoped_release release;
                return self.getWatermark();
            },
            [](const iio::Buffer& self, unsigned long scans) {
                py::gil_scoped_release release;
                self.setWatermark(scans);
            },
            "The scans that make poll(2) report data (the watermark file).")
        .def_property_readonly("data_available", [](const iio::Buffer& self) {
                py::gil_scoped_release release;
                return self.getDataAvailable();
            }, "The scans waiting to be read (the data_available file).")
        .def_property("trigger",
            [](const iio::Buffer& self) {
                // Unlike the getters above, this one builds a Python string itself, and fsString()
                // needs the interpreter lock. The inner block therefore ends the release before
                // the conversion; releasing for the whole lambda would create a Python object
                // without the lock.
                std::string name;
                {
                    py::gil_scoped_release release;
                    name = self.getTrigger();
                }
                return fsString(name);
            },
            [](const iio::Buffer& self, const FsName& name) {
                // FsName encodes the way fsString() decodes, so a name obtained from the getter
                // can be assigned back unchanged, even with bytes that are not UTF-8.
                py::gil_scoped_release release;
                self.setTrigger(name.value);
            },
            "The trigger in the device's trigger/current_trigger, empty when none; assigning\n"
            "attaches one (\"\" detaches) and reads it back.")
        .def("find_node", [](const iio::Buffer& self) { return fsString(self.findNode()); },
             "Returns the path of the device's character device (/dev/iio:deviceN).\n\n"
             "Raises ValueError when the device path does not end in an index.");

    py::class_<CaptureFace>(m, "Capture",
        "Captures scans from a device's buffer while it runs: the buffer's character device is\n"
        "claimed, exactly the chosen elements are enabled, the buffer is enabled; stop() (or the\n"
        "end of a with block) disables it and restores the elements it changed. Reads return whole\n"
        "scans only.")
        .def(py::init([](const iio::Buffer& buffer, const std::vector<std::string>& elements, unsigned long length,
                         unsigned long watermark, const std::string& trigger, const FsPath& node) {
                 iio::Capture::Options options;
                 options.length = length;
                 options.watermark = watermark;
                 options.trigger = trigger;
                 options.node = node.value;
                 py::gil_scoped_release release;
                 // The buffer, the list of names and the options are plain C++ values, so starting
                 // needs no interpreter lock. If the Capture constructor throws, unwinding takes
                 // the lock back before pybind11 turns the exception into a Python one.
                 return std::make_unique<CaptureFace>(iio::Capture(buffer, elements, options));
             }),
             py::arg("buffer"), py::arg("elements"), py::kw_only(), py::arg("length") = 0, py::arg("watermark") = 0,
             py::arg("trigger") = "", py::arg("node") = "",
             "Starts capturing the elements named elements (any order) from buffer. length and\n"
             "watermark (scans, 0 leaves them) and trigger (\"\" leaves it) are set first; node is the\n"
             "file to read instead of the device's character device (a recording).\n\n"
             "Raises ValueError for an unknown element or none, OSError naming the file (EBUSY when\n"
             "another user holds the buffer); what was changed is restored first.")
        .def_static("replay", [](iio::ScanLayout layout, const FsPath& node) {
                // The layout parameter is a copy of the caller's object, so moving from it leaves
                // the Python layout usable.
                py::gil_scoped_release release;
                return std::make_unique<CaptureFace>(iio::Capture(std::move(layout), node.value));
            }, py::arg("layout"), py::arg("node"),
            "Replays scans of layout from the file or FIFO node, touching no sysfs file.\n\n"
            "Raises ValueError for a layout without elements, OSError when node cannot be opened.")
        .def_property_readonly("layout", [](CaptureFace& self) { return self.capture.getLayout(); },
                               "The layout of the scans read (a copy).")
        .def_property_readonly("scan_size", [](CaptureFace& self) { return self.capture.getScanSize(); },
                               "The bytes of one scan.")
        .def_property_readonly("node_path", [](CaptureFace& self) { return fsString(self.capture.getNodePath()); },
                               "The path of the node read.")
        .def_property_readonly("active", [](CaptureFace& self) {
                // Takes the turn like a read, so while another thread is inside read() or wait()
                // the answer comes only when that call returns.
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                return self.capture.isActive();
            }, "Whether the capture runs (not stopped).")
        .def("wait", [](CaptureFace& self, int timeoutMs) {
                // Keeps the turn for the whole wait, so a read() from another thread queues behind
                // it. By the time this thread reads after a True, another one may have taken the
                // scans.
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                return self.capture.wait(timeoutMs);
            }, py::arg("timeout_ms") = -1,
            "Waits up to timeout_ms milliseconds (-1: without limit) until read() would not block.\n\n"
            "Returns False when the time ran out or a signal came; raises RuntimeError when stopped.")
        .def("read", &readScans, py::arg("max_scans"), py::arg("timeout_ms") = -1,
             "Reads up to max_scans whole scans and returns their bytes; waits up to timeout_ms\n"
             "milliseconds (-1: without limit) for the first. Empty only at the end of a recording.\n\n"
             "Raises TimeoutError (\"Timed out waiting for scans: \"), OSError naming the node,\n"
             "RuntimeError when a recording ends within a scan or the capture is stopped.")
        .def("read_into", [](CaptureFace& self, const py::buffer& target, int timeoutMs) {
                // Asks for a writable view, so a bytes object is refused with BufferError. The
                // view is declared before the release below and is therefore destroyed after it,
                // when the interpreter lock is held again.
                py::buffer_info info = target.request(true);
                // The read fills one unbroken run of memory from info.ptr. For a stepped view such
                // as a[::2] it would write into the items between, which do not belong to the
                // target.
                if (!PyBuffer_IsContiguous(info.view(), 'C')) {
                    PyErr_SetString(PyExc_ValueError, "the target must be contiguous");
                    throw py::error_already_set();
                }
                const auto bytes = static_cast<std::size_t>(info.size * info.itemsize);
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                const std::size_t scanSize = self.capture.getScanSize();
                // The division rounds down: a target of 100 bytes with 16-byte scans asks for 6
                // scans, and the last 4 bytes are left out. A target shorter than one scan asks
                // for 0.
                return self.capture.read(info.ptr, scanSize == 0 ? 0 : bytes / scanSize, timeoutMs);
            }, py::arg("target"), py::arg("timeout_ms") = -1,
            "Reads as many whole scans as fit into the writable buffer target (a bytearray, a numpy\n"
            "array) from its start and returns how many.\n\n"
            "Raises the errors of read().")
        .def("read_raw", [](CaptureFace& self, std::size_t maxScans, int timeoutMs) {
                return readValues<std::int64_t>(self, maxScans, timeoutMs,
                    [](const iio::ScanLayout& l, const void* in, std::size_t n, std::int64_t* out) { l.demultiplex(in, n, out); });
            }, py::arg("max_scans"), py::arg("timeout_ms") = -1,
            "read() and layout.demultiplex(): a numpy int64 array of one row per scan read and one\n"
            "column per layout column.\n\n"
            "Raises the errors of read().")
        .def("read_scaled", [](CaptureFace& self, std::size_t maxScans, int timeoutMs) {
                return readValues<double>(self, maxScans, timeoutMs,
                    [](const iio::ScanLayout& l, const void* in, std::size_t n, double* out) { l.demultiplexScaled(in, n, out); });
            }, py::arg("max_scans"), py::arg("timeout_ms") = -1,
            "read() and layout.demultiplex_scaled(): (raw + offset) * scale as a numpy float64 array.\n\n"
            "Raises the errors of read().")
        .def("stop", [](CaptureFace& self) {
                py::gil_scoped_release release;
                // Waits for a read() or wait() running in another thread to return, so stop() does
                // not interrupt them; a call without a time limit holds it up until data or a
                // signal ends that call.
                const std::lock_guard<std::mutex> lock(self.turn);
                self.capture.stop();
            },
            "Disables the buffer, restores the elements' enabled states it changed and closes the\n"
            "node; does nothing when already stopped.\n\n"
            "Raises OSError naming the file of the first step that failed (every step is tried).")
        .def("__enter__", [](CaptureFace& self) -> CaptureFace& { return self; },
             py::return_value_policy::reference_internal)
        .def("__exit__", [](CaptureFace& self, const py::args&) {
                // The three exception arguments of the with statement are absorbed by py::args and
                // ignored. The lambda returns nothing, hence None, so an exception from the block
                // goes on to the caller. An earlier explicit stop() does no harm, since a second
                // one does nothing.
                py::gil_scoped_release release;
                const std::lock_guard<std::mutex> lock(self.turn);
                self.capture.stop();
            }, "Stops the capture at the end of a with block.");
}

} // namespace merrow_python
