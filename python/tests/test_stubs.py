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
    return sorted(name for name, value in vars(_merrow).items() if inspect.isclass(value) and
                  not name.startswith("_") and not issubclass(value, BaseException) and
                  value.__qualname__ == name)


@pytest.mark.parametrize("name", classes())
def test_class_members_match(name):
    node = stub_classes(stub_tree().body)[name]
    cls = getattr(_merrow, name)
    expected = runtime_members(cls)
    if hasattr(cls, "__members__"):  # an enum: its values and the enum machinery
        expected = set(cls.__members__) | {"name", "value"}
    assert stub_names(node.body) == expected


def nested_enums():
    return [(outer, inner) for outer in classes() for inner, value in vars(getattr(_merrow, outer)).items()
            if inspect.isclass(value) and hasattr(value, "__members__")]


@pytest.mark.parametrize("outer, inner", nested_enums())
def test_nested_enums_match(outer, inner):
    node = stub_classes(stub_classes(stub_tree().body)[outer].body)[inner]
    values = {n.target.id for n in node.body if isinstance(n, ast.AnnAssign)}
    assert values == set(getattr(getattr(_merrow, outer), inner).__members__)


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
    cases = [(None, name) for name in public(dir(_merrow)) if inspect.isbuiltin(getattr(_merrow, name))]
    for cls in classes():
        for name in runtime_members(getattr(_merrow, cls)):
            if callable(getattr(getattr(_merrow, cls), name)) and not inspect.isclass(
                    getattr(getattr(_merrow, cls), name)):
                cases.append((cls, name))
    return sorted(cases, key=str)


@pytest.mark.parametrize("cls, name", functions())
def test_parameter_names_match(cls, name):
    body = stub_tree().body if cls is None else stub_classes(stub_tree().body)[cls].body
    nodes = [n for n in body if isinstance(n, ast.FunctionDef) and n.name == name]
    owner = _merrow if cls is None else getattr(_merrow, cls)
    assert stub_signatures(nodes) == runtime_signatures(getattr(owner, name))


def test_every_public_callable_has_a_docstring():
    missing = [name for cls, name in functions()
               if "\n\n" not in ((getattr(_merrow, name) if cls is None else
                                  getattr(getattr(_merrow, cls), name)).__doc__ or "")]
    assert missing == []
