#!/bin/sh
# Runs fit_scipy.py with the first Python that has SciPy and NumPy (Debian's
# python3-scipy installs them for /usr/bin/python3, which another python3 on
# the PATH may lack).  Exits 77, which CTest counts as skipped, when none has.
here=$(dirname "$0")
for python in /usr/bin/python3 python3; do
  if "$python" -c 'import numpy, scipy' 2>/dev/null; then
    exec "$python" "$here/fit_scipy.py" "$@"
  fi
done
echo "fit_scipy: no Python with scipy and numpy (Debian: python3-scipy); skipped"
exit 77
