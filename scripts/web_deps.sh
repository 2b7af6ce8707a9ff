#!/usr/bin/env bash
# The web page's toolchain and libraries: Debian's emscripten, and zlib, minizip, libspng,
# libimagequant and libzstd compiled for WebAssembly from Debian's own source packages into
# static libraries under build-web/deps (headers, libraries and pkg-config files).
# The sources come through a private apt configuration under build-web/apt, so that the system's
# own package sources and lists are left as they are. Run as root on Debian 12 for the packages;
# once they are installed, the rest runs as any user.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build-web
deps=$root/deps
export NODE_PATH=/usr/share/nodejs  # emscripten's optimizer finds Debian's acorn only here

# emscripten runs its optimizer with node and Debian's acorn; dpkg-dev unpacks the sources;
# chromium is the browser the page's tests drive.
packages=(emscripten node-acorn nodejs dpkg-dev chromium python3)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# nodejs may come from another repository under the same name; any node on the PATH will do.
if ((${#missing[@]} > 0)) && ! { [[ ${missing[*]} == nodejs ]] && command -v node >/dev/null; }; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "web_deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

stamp=$deps/.built
if [[ -f $stamp && $stamp -nt $0 ]]; then exit 0; fi

# The Debian mirror the system installs from: the first URI that serves the release's main suite,
# from a deb822 .sources file or a one-line sources.list entry.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(
  {
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$codename" '
      /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; ++i) if ($i == suite && uri != "") { print uri; exit } }
      /^$/ { uri = "" }' || true
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v suite="$codename" '$1 == "deb" { for (i = 2; i < NF; ++i) if ($i ~ /^[a-z]+:\/\// && $(i + 1) == suite) print $i }' || true
  } | head -n 1
)
if [[ -z $mirror ]]; then
  echo "web_deps: no Debian mirror for $codename found in /etc/apt/sources.list(.d)." >&2
  exit 1
fi

apt=$root/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
echo "deb-src [signed-by=$keyring] $mirror $codename main
deb-src [signed-by=$keyring] $mirror $codename-updates main" >"$apt/sources.list"
apt_private=(
  -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
  -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1"
)
apt-get "${apt_private[@]}" -q update >/dev/null

src=$root/src
rm -rf "$src"
mkdir -p "$src"
(cd "$src" && apt-get "${apt_private[@]}" -q source zlib minizip libspng libimagequant libzstd >/dev/null 2>"$src/apt-source.log") ||
  { cat "$src/apt-source.log" >&2; exit 1; }
folder() { find "$src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }

rm -rf "$deps"
mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/obj"
# Every library the same way: its C files compiled with emcc -O2, archived as lib<name>.a, and a
# pkg-config file so that the core's own CMake finds it as it finds the system's.
library() {
  local name=$1 version=$2 flags=$3
  shift 3
  local objects=() file
  mkdir -p "$deps/obj/$name"
  for file in "$@"; do
    objects+=("$deps/obj/$name/$(basename "${file%.c}").o")
    # shellcheck disable=SC2086
    emcc -O2 -w $flags -c "$file" -o "${objects[-1]}"
  done
  emar rcs "$deps/lib/lib$name.a" "${objects[@]}"
  printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: %s\nDescription: %s for WebAssembly\nVersion: %s\nLibs: -L${libdir} -l%s\nCflags: -I${includedir}\n' \
    "$deps" "$name" "$name" "$version" "$name" >"$deps/lib/pkgconfig/$name.pc"
}

zlib=$(folder zlib)
# What zlib's configure does on a system with unistd.h, as emscripten's is.
sed -i '/^#ifdef HAVE_UNISTD_H.* may be/s/def HAVE_UNISTD_H\(.*\) may be/ 1\1 may be/' "$zlib/zconf.h"
cp "$zlib"/zlib.h "$zlib"/zconf.h "$deps/include/"
library z "$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$zlib/zlib.h")" "" "$zlib"/*.c
mv "$deps/lib/pkgconfig/z.pc" "$deps/lib/pkgconfig/zlib.pc"

# Debian's own minizip package, the library the desktop programs link.
minizip=$(folder minizip)
cp "$minizip"/ioapi.h "$minizip"/unzip.h "$minizip"/zip.h "$minizip"/crypt.h "$minizip"/mztools.h "$deps/include/"
library minizip "$(dpkg-parsechangelog -l "$minizip/debian/changelog" -S Version)" "-I$deps/include" \
  "$minizip"/ioapi.c "$minizip"/unzip.c "$minizip"/zip.c "$minizip"/mztools.c

spng=$(folder libspng)
cp "$spng"/spng/spng.h "$deps/include/"
library spng "$(dpkg-parsechangelog -l "$spng/debian/changelog" -S Version)" "-I$deps/include" "$spng"/spng/spng.c

# As Debian's amd64 build sets it up (its configure's flags), but without OpenMP, as WebAssembly
# here has one thread. Its SSE colour distance sums in another order than the plain C one, so the
# same picture would quantize differently: emscripten maps the SSE calls onto WebAssembly SIMD,
# and the check for SSE, which asks the processor, is told that it is there.
imagequant=$(folder libimagequant)
sed -i 's/^#if (defined(__x86_64__) || defined(__amd64) || defined(_WIN64))$/& || defined(__wasm_simd128__)/' \
  "$imagequant/libimagequant.c"
grep -q '__wasm_simd128__' "$imagequant/libimagequant.c" || { echo "web_deps: libimagequant's SSE check not found" >&2; exit 1; }
iq_sources=()
for file in "$imagequant"/*.c; do [[ $(basename "$file") == example.c ]] || iq_sources+=("$file"); done
cp "$imagequant"/libimagequant.h "$deps/include/"
library imagequant "$(dpkg-parsechangelog -l "$imagequant/debian/changelog" -S Version)" \
  "-std=c99 -O3 -DNDEBUG -fno-math-errno -DUSE_SSE=1 -msimd128 -msse" "${iq_sources[@]}"

zstd=$(folder libzstd)
cp "$zstd"/lib/zstd.h "$zstd"/lib/zstd_errors.h "$deps/include/"
library zstd "$(dpkg-parsechangelog -l "$zstd/debian/changelog" -S Version)" "-DZSTD_DISABLE_ASM -DZSTD_MULTITHREAD=0" \
  "$zstd"/lib/common/*.c "$zstd"/lib/compress/*.c "$zstd"/lib/decompress/*.c
mv "$deps/lib/pkgconfig/zstd.pc" "$deps/lib/pkgconfig/libzstd.pc"

rm -rf "$deps/obj"
touch "$stamp"
echo "web_deps: libraries for WebAssembly in $deps"
