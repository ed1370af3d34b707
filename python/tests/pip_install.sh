#!/usr/bin/env bash
# The pip commands of docs/python.md on a scratch copy of the sources: a
# venv that sees the interpreter's packages (NumPy, pybind11, setuptools,
# pytest), the package built and installed by pip offline, its compile lines
# checked for the exact-arithmetic flags and CMake's optimisation level, and
# the tests run against the installed package.
#   pip_install.sh PYTHON SOURCE_DIR WORK_DIR C_REFERENCE
set -euo pipefail
python=$1 source_dir=$2 work=$3 reference=$4
rm -rf "$work" && mkdir -p "$work/src"
cp "$source_dir/CMakeLists.txt" "$work/src/"
cp -r "$source_dir/sampling" "$source_dir/python" "$work/src/"
rm -rf "$work/src/python/build" "$work/src/python/"*.egg-info

"$python" -m venv --system-site-packages "$work/.venv"
NPY_NUM_BUILD_JOBS=4 "$work/.venv/bin/pip" install -v --no-build-isolation --no-index "$work/src/python" \
  > "$work/pip.log" 2>&1 || { tail -n 40 "$work/pip.log"; exit 1; }
compiles=$(grep -c -- '-std=c++20' "$work/pip.log" || true)
exact=$(grep -- '-std=c++20' "$work/pip.log" | grep -- '-ffp-contract=off' | grep -c -- '-O3' || true)
echo "pip compiled $compiles files, $exact of them with -ffp-contract=off and -O3"
if [ "$compiles" -eq 0 ] || [ "$compiles" != "$exact" ]; then
  echo "every file must be compiled with -std=c++20 -ffp-contract=off -O3, as CMake's Release build" >&2
  exit 1
fi
cd "$work"  # not the source tree: the installed package must be the one imported
"$work/.venv/bin/python" -c 'import sampling, sys; assert sampling.__file__.startswith(sys.prefix), sampling.__file__'
SAMPLING_C_REFERENCE=$reference PYTHONDONTWRITEBYTECODE=1 \
  "$work/.venv/bin/python" -m pytest -q -p no:cacheprovider "$work/src/python/tests"
