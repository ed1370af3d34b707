#!/usr/bin/env bash
# Installs the build to a scratch prefix and builds consumers against it: a
# CMake package user and a project that adds the source tree as a
# subdirectory, each once in C++ and once in C alone (linked by the C
# driver, so the targets must bring the C++ runtime), and a C program
# through pkg-config.  Each must print the state after one step from 1000.
set -euo pipefail
source_dir=$1 build_dir=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
expected="1082124401135 1"
rm -rf "$work" && mkdir -p "$work"

check() {  # name, program and its arguments
  local got name=$1
  shift
  got=$("$@")
  if [ "$got" != "$expected" ]; then
    echo "$name: printed '$got', expected '$expected'" >&2
    exit 1
  fi
  echo "$name: ok"
}

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

# The CMake consumers: how each finds the library, and its one language.
for consumer in "package CXX" "package C" "subdir CXX" "subdir C"; do
  read -r way language <<<"$consumer"
  dir="$work/$way.$language"
  case $way in
    package) where=-DCMAKE_PREFIX_PATH="$work/prefix" ;;
    subdir) where=-DSAMPLING_SOURCE="$source_dir" ;;
  esac
  cmake -S "$here/$way" -B "$dir" -DCONSUMER_LANGUAGE="$language" "$where" >/dev/null
  if ! cmake --build "$dir" >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    echo "$way ($language): the build failed" >&2
    exit 1
  fi
  check "$way ($language)" "$dir/consumer"
done

libdir=$(find "$work/prefix" -name sampling.pc -printf '%h\n' | head -n 1)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$here/c/consumer.c" -o "$work/c_consumer" \
  $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs sampling)
check "pkg-config (C)" "$work/c_consumer"

# The MPI component, when this build has it.
if [ -f "$build_dir/sampling/libsampling_mpi.a" ] || compgen -G "$build_dir/sampling/libsampling_mpi.so*" >/dev/null; then
  cmake -S "$here/mpi" -B "$work/mpi" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
  cmake --build "$work/mpi" >/dev/null
  # MPI refuses to start as root without these two; set for this run only.
  check "find_package(sampling COMPONENTS mpi)" \
    env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "$work/mpi/mpi_consumer"
fi
