#!/usr/bin/env bash
# The library as other programs use it: a fresh configure, build and
# `cmake --install` of the source tree into a prefix, then programs outside
# the tree built against that prefix, through find_package(Velmora) and
# through pkg-config, and the README's Python example over the installed
# libkestrine.so.
#   install_test.sh install|cmake|pkgconfig|python SOURCE WORK
set -euo pipefail

step=$1
source=$(cd "$2" && pwd)
work=$3
prefix=$work/prefix
fixtures=$source/tests/fixtures/files

fail() { echo "FAILED: $*"; exit 1; }

# A copy of a fixture to write into.
copy_fixture() {
  mkdir -p "$work/files"
  cp "$fixtures/$1" "$work/files/$2"
  chmod u+w "$work/files/$2"
  echo "$work/files/$2"
}

mutagen_title() {
  /usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; print(ID3(sys.argv[1])["TIT2"].text[0])' "$1"
}

case "$step" in
install)
  rm -rf "$work"
  mkdir -p "$work"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # No optimisation: this build is about what gets installed, not its speed.
  cmake -S "$source" -B "$work/build" -G Ninja -DVELMORA_TESTS=OFF -DVELMORA_APP=ON \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; fail "configure"; }
  cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "build"; }
  cmake --install "$work/build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
  for file in bin/velmora bin/corvane lib/libvelmora_tags.a lib/libkestrine.so lib/libkestrine.so.1 \
              include/velmora/kestrine.h include/velmora/tags/core/Tags.h include/velmora/tags/id3v2/ID3v2Tag.h \
              lib/cmake/Velmora/VelmoraConfig.cmake lib/cmake/Velmora/VelmoraConfigVersion.cmake \
              lib/pkgconfig/velmora.pc lib/pkgconfig/kestrine.pc \
              share/applications/corvane.desktop share/icons/hicolor/scalable/apps/corvane.svg; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
  done
  desktop-file-validate "$prefix/share/applications/corvane.desktop" || fail "corvane.desktop"
  "$prefix/bin/velmora" show "$fixtures/id3v23-id3lib.mp3" | grep -q "Id3lib Title" || fail "the installed velmora"
  echo "installed into $prefix"
  ;;
cmake)
  cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        >"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "find_package(Velmora)"; }
  cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "build"; }
  file=$(copy_fixture id3v23-mutagen.mp3 cmake-consumer.mp3)
  "$work/consumer/tag_with_velmora" "$file" "Built against the package" || fail "tag_with_velmora"
  [ "$(mutagen_title "$file")" = "Built against the package" ] || fail "mutagen reads another title"
  "$work/consumer/tag_with_kestrine" "$file" "C Artist" | grep -q "title: Built against the package" \
    || fail "tag_with_kestrine"
  echo "built and ran against find_package(Velmora)"
  ;;
pkgconfig)
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  out=$work/pkgconfig
  mkdir -p "$out"
  # shellcheck disable=SC2046
  c++ -std=c++20 "$source/tests/install/consumer/tag_with_velmora.cpp" -o "$out/tag_with_velmora" \
      $(pkg-config --cflags --libs velmora kestrine) -Wl,-rpath,"$prefix/lib" || fail "C++ through pkg-config"
  # shellcheck disable=SC2046
  cc -std=c11 -Wall -Wextra -Werror "$source/tests/install/consumer/tag_with_kestrine.c" -o "$out/tag_with_kestrine" \
      $(pkg-config --cflags --libs kestrine) -Wl,-rpath,"$prefix/lib" || fail "C through pkg-config"
  file=$(copy_fixture id3v24-eyed3.mp3 pkgconfig-consumer.mp3)
  "$out/tag_with_velmora" "$file" "Built with pkg-config" || fail "tag_with_velmora"
  "$out/tag_with_kestrine" "$file" "C Artist" | grep -q "title: Built with pkg-config" || fail "tag_with_kestrine"
  /usr/bin/python3 -c 'import sys; from mutagen.id3 import ID3; sys.exit(ID3(sys.argv[1])["TPE1"].text != ["C Artist"])' \
    "$file" || fail "mutagen reads another artist"
  echo "built and ran through pkg-config"
  ;;
python)
  # The example block of the README that follows its marker line.
  example=$work/kestrine_example.py
  awk '/<!-- kestrine-python-example/ {marked=1; next}
       marked && /^```python/ {inside=1; next}
       inside && /^```/ {exit}
       inside {print}' "$source/README.md" >"$example"
  [ -s "$example" ] || fail "no Python example in README.md"
  file=$(copy_fixture id3v24-mutagen.mp3 python-example.mp3)
  output=$(LD_LIBRARY_PATH=$prefix/lib /usr/bin/python3 "$example" "$file" "Set from Python ✓") || fail "the example"
  echo "$output"
  grep -q "TITLE: Títle v2.4" <<<"$output" || fail "the example reads the title"
  [ "$(mutagen_title "$file")" = "Set from Python ✓" ] || fail "mutagen reads another title"
  echo "the README's Python example ran"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
