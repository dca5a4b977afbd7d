# SPDX-License-Identifier: MIT
# The Python module against the real drivers (python_check.py), with the
# interpreter and the few standard modules that the build copied in.
if [ -z "${MERROW_PYTHON:-}" ]; then
  echo "skipped: the Python module is not built"
  exit 0
fi
exec "$MERROW_PYTHON" -S -I "$MERROW_SOURCE_DIR/tests/kernel/python_check.py"
