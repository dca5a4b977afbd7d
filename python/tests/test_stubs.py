# SPDX-License-Identifier: MIT
"""The type stubs describe the module as it is: the same names, classes,
members and parameters."""
import ast
import inspect
import pathlib
import re

import pytest

import merrow
from merrow import _merrow

STUB = pathlib.Path(_merrow.__file__).with_name("_merrow.pyi")


def stub_tree():
    return ast.parse(STUB.read_text())


def public(names):
    return {n for n in names if not n.startswith("_")}


def stub_classes(body):
    return {node.name: node for node in body if isinstance(node, ast.ClassDef)}


def stub_names(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.Assign):
            names.update(t.id for t in node.targets if isinstance(t, ast.Name))
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return public(names)


def runtime_members(cls):
    return public(name for name in vars(cls) if not name.startswith("_"))


def test_module_names_match():
    assert stub_names(stub_tree().body) == public(dir(_merrow))
    assert public(dir(merrow)) >= public(dir(_merrow))


def classes():
    """The module's classes and the classes nested in them, as paths of names,
    but not the exceptions (their members are OSError's and LookupError's)."""
    paths = []

    def visit(owner, path):
        for name, value in vars(owner).items():
            if inspect.isclass(value) and not name.startswith("_") and not issubclass(value, BaseException) \
                    and value.__qualname__ == ".".join(path + (name,)):
                paths.append(path + (name,))
                visit(value, path + (name,))

    visit(_merrow, ())
    return sorted(paths)


def runtime_class(path):
    owner = _merrow
    for name in path:
        owner = getattr(owner, name)
    return owner


def stub_class(path):
    node = None
    body = stub_tree().body
    for name in path:
        node = stub_classes(body)[name]
        body = node.body
    return node


@pytest.mark.parametrize("path", classes(), ids=".".join)
def test_class_members_match(path):
    cls = runtime_class(path)
    expected = runtime_members(cls)
    if hasattr(cls, "__members__"):  # an enum: its values and the enum machinery
        expected = set(cls.__members__) | {"name", "value"}
    assert stub_names(stub_class(path).body) == expected


def runtime_signatures(function):
    """The parameter names of each overload, from pybind11's docstring lines
    such as '1. get_int(self: merrow._merrow.Channel, index: int, attr: str) -> int'."""
    signatures = set()
    head = re.compile(r"^(?:\d+\.\s+)?" + re.escape(function.__name__) + r"\((.*)\)")
    for line in (function.__doc__ or "").splitlines():
        match = head.match(line.strip())
        if match:
            names = re.findall(r"(?:^|,\s*)\**(\w+)(?=:|=|,|$)", match.group(1))
            signatures.add(tuple(n for n in names if n != "self"))
    if len(signatures) > 1:
        signatures.discard(("args", "kwargs"))  # the head line of overloaded functions
    return signatures


def stub_signatures(nodes):
    result = set()
    for node in nodes:
        args = node.args
        names = [a.arg for a in args.posonlyargs + args.args + args.kwonlyargs]
        result.add(tuple(n for n in names if n != "self"))
    return result


def functions():
    cases = [((), name) for name in public(dir(_merrow)) if inspect.isbuiltin(getattr(_merrow, name))]
    for path in classes():
        cls = runtime_class(path)
        if hasattr(cls, "__members__"):
            continue
        for name in runtime_members(cls):
            member = getattr(cls, name)
            if callable(member) and not inspect.isclass(member):
                cases.append((path, name))
    return sorted(cases)


def callable_of(path, name):
    return getattr(runtime_class(path) if path else _merrow, name)


@pytest.mark.parametrize("path, name", functions(), ids=lambda v: ".".join(v) if isinstance(v, tuple) else v)
def test_parameter_names_match(path, name):
    body = stub_class(path).body if path else stub_tree().body
    nodes = [n for n in body if isinstance(n, ast.FunctionDef) and n.name == name]
    assert stub_signatures(nodes) == runtime_signatures(callable_of(path, name))


def test_every_public_callable_has_a_docstring():
    missing = [f"{'.'.join(path)}.{name}" for path, name in functions()
               if "\n\n" not in (callable_of(path, name).__doc__ or "")]
    assert missing == []
