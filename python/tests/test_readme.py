# SPDX-License-Identifier: MIT
"""The Python examples of the README that use the sample tree run as
written, from the source tree; the others need hardware."""
import os
import re
import subprocess
import sys

import pytest

from conftest import SOURCE_DIR


def readme_blocks():
    text = (SOURCE_DIR / "README.md").read_text()
    blocks = re.findall(r"^```python\n(.*?)^```", text, flags=re.S | re.M)
    return [block for block in blocks if "examples/sysfs" in block]


@pytest.mark.parametrize("code", readme_blocks())
def test_readme_example_runs(code):
    result = subprocess.run([sys.executable, "-c", code], cwd=SOURCE_DIR, env=os.environ,
                            capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout


def test_readme_has_a_python_example():
    assert readme_blocks()
