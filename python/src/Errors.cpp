// SPDX-License-Identifier: MIT
#include "Bindings.hpp"
#include "Errors.hpp"

#include <iio/InfoIOException.hpp>

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace merrow_python {

namespace {

// The exception classes of the module. They live as long as the process: the
// module object holds a reference to each as well.
PyObject* streamError = nullptr;
PyObject* deviceNotFoundError = nullptr;
PyObject* channelNotFoundError = nullptr;

PyObject* newException(py::module_& m, const char* name, PyObject* base, const char* doc)
{
    const std::string qualified = std::string("merrow.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
    if (type == nullptr)
        throw py::error_already_set();
    m.add_object(name, py::handle(type));
    return type;
}

// Raises an instance of type (OSError picks the subclass for the errno value
// itself) with errno, strerror and filename set, and the library's message as
// its note. The library's message is a fixed text, the path and then ": " and
// the system's text; the fixed text ends at the first colon, after which a
// stream message has the path at once and every other message one space
// first.
void raiseOSError(PyObject* type, const std::system_error& error, bool streamMessage)
{
    const std::string what = error.what();
    const std::string strerror = error.code().message();
    std::string message = what;
    const std::string suffix = ": " + strerror;
    if (message.size() >= suffix.size() &&
        message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0)
        message.resize(message.size() - suffix.size());

    py::object filename = py::none();
    const std::size_t colon = message.find(':');
    if (colon != std::string::npos) {
        std::size_t start = colon + 1;
        if (!streamMessage && start < message.size() && message[start] == ' ')
            ++start;
        filename = fsString(message.substr(start));
    }

    const py::tuple args = py::make_tuple(error.code().value(), fsString(strerror), filename);
    PyObject* exception = PyObject_Call(type, args.ptr(), nullptr);
    if (exception == nullptr)
        return; // the call has set its own error
    const py::object owned = py::reinterpret_steal<py::object>(exception);
#if PY_VERSION_HEX >= 0x030B0000
    PyObject* noted = PyObject_CallMethod(exception, "add_note", "O", fsString(what).ptr());
    if (noted == nullptr)
        return;
    Py_DECREF(noted);
#endif
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception)), exception);
}

void translate(std::exception_ptr thrown)
{
    try {
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const DeviceNotFound& error) {
        PyErr_SetObject(deviceNotFoundError, fsString(error.what()).ptr());
    } catch (const ChannelNotFound& error) {
        PyErr_SetObject(channelNotFoundError, fsString(error.what()).ptr());
    } catch (const ClosedFile& error) {
        PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const iio::InfoIOException& error) {
        raiseOSError(streamError, error, true);
    } catch (const std::system_error& error) {
        if (error.code().category() == std::generic_category() ||
            error.code().category() == std::system_category())
            raiseOSError(PyExc_OSError, error, false);
        else
            PyErr_SetObject(PyExc_RuntimeError, fsString(error.what()).ptr());
    } catch (const std::invalid_argument& error) {
        PyErr_SetObject(PyExc_ValueError, fsString(error.what()).ptr());
    } catch (const std::out_of_range& error) {
        PyErr_SetObject(PyExc_ValueError, fsString(error.what()).ptr());
    }
}

} // namespace

void bindErrors(py::module_& m)
{
    streamError = newException(m, "StreamError", PyExc_OSError,
        "A read, write or seek of an InfoReader or InfoWriter failed.\n\n"
        "errno, strerror and filename are set; the library's message is the note.");
    deviceNotFoundError = newException(m, "DeviceNotFoundError", PyExc_LookupError,
        "No device or trigger has the name looked for.");
    channelNotFoundError = newException(m, "ChannelNotFoundError", PyExc_LookupError,
        "The device has no channel of the type looked for.");
    py::register_exception_translator(translate);
}

} // namespace merrow_python
