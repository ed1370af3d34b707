"""Builds the package sampling with its extension sampling._sampling: the
extension's sources (extension_sources.txt, the list CMake reads too) and the
library's own (../sampling/sources.txt, the list of sampling/CMakeLists.txt,
with the flags a file alone needs), compiled as the library's Release build
is: C++20, -O3, -ffp-contract=off, never fast-math.

    python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation ./python
"""
import os
import re
import sysconfig
from pathlib import Path

import platform

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
root = here.parent

# Fast-math changes the bits of every draw; the library's build refuses it too.
FORBIDDEN = ("-ffast-math", "-Ofast", "-funsafe-math-optimizations", "-fassociative-math", "-freciprocal-math")
flags = " ".join([os.environ.get("CFLAGS", ""), os.environ.get("CXXFLAGS", ""), sysconfig.get_config_var("CFLAGS") or ""])
for flag in FORBIDDEN:
    if flag in flags.split():
        raise SystemExit("setup.py: %s is in the compiler flags: it changes the bits of the samplers; remove it." % flag)


def relative(path):
    return os.path.relpath(path, here)


def listed(path):
    """The lines of a source list, without its comments and blank lines."""
    return [line.split() for line in path.read_text().splitlines() if line.strip() and not line.startswith("#")]


extension_sources = [words[0] for words in listed(here / "extension_sources.txt")]
# The library's sources, and the x86-64 flags that some of them alone need.
library = [(relative(root / "sampling" / words[0]), words[1:]) for words in listed(root / "sampling" / "sources.txt")]
library_sources = [source for source, _ in library]
FILE_FLAGS = {source: flags for source, flags in library if flags}
version = re.search(r"project\(sampling VERSION ([0-9.]+)", (root / "CMakeLists.txt").read_text()).group(1)

# Compiles the files on several processes (NPY_NUM_BUILD_JOBS, default every CPU).
ParallelCompile("NPY_NUM_BUILD_JOBS").install()

# The wider lane paths are compiled each alone with the flags sources.txt
# gives them, as sampling/CMakeLists.txt does; the library takes one only on
# a CPU that has it.  Elsewhere (another CPU family, another compiler) they
# build without them and the base lanes serve.
class lanes_build_ext(build_ext):
    def build_extension(self, ext):
        if platform.machine().lower() in ("x86_64", "amd64") and self.compiler.compiler_type == "unix":
            os.makedirs(self.build_temp, exist_ok=True)
            for source in [s for s in ext.sources if s in FILE_FLAGS]:
                objects = self.compiler.compile([source], output_dir=self.build_temp, include_dirs=ext.include_dirs,
                                                extra_postargs=ext.extra_compile_args + FILE_FLAGS[source])
                ext.extra_objects = list(ext.extra_objects or []) + objects
                ext.sources.remove(source)
        super().build_extension(ext)


setup(
    name="sampling",
    version=version,
    description="Reproducible, bit-exact random samplers: the C library's bits from NumPy, on every core",
    packages=["sampling"],
    python_requires=">=3.9",
    install_requires=["numpy"],
    ext_modules=[
        Pybind11Extension(
            "sampling._sampling",
            extension_sources + library_sources,
            include_dirs=[relative(root)],
            cxx_std=20,
            # CMake's Release level: Python's own flags carry -O2, and the
            # last -O on the line is the one that counts.
            extra_compile_args=["-O3", "-ffp-contract=off"],
        )
    ],
    cmdclass={"build_ext": lanes_build_ext},
    zip_safe=False,
)
