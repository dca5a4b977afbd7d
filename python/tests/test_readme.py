# SPDX-License-Identifier: MIT
"""The Python examples of the README run as written, from the source tree."""
import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def readme_blocks():
    text = (SOURCE_DIR / "README.md").read_text()
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.S | re.M)


@pytest.mark.parametrize("code", readme_blocks())
def test_readme_example_runs(code):
    result = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR, env=os.environ,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout


def test_readme_has_a_python_example():
    assert readme_blocks()
