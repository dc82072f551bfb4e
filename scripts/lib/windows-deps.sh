#!/usr/bin/env bash
# Cross-builds the C libraries the Windows programs link that Debian ships for the host
# only: zlib and libharu (the certificate's PDF), OpenSSL and libpq (the central record),
# static, from Debian's own source packages, with the MinGW-w64 toolchain of the build. They go to DIR/deps/prefix; once
# there, a later run changes nothing and fetches nothing.
# Usage: windows-deps.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: windows-deps.sh BUILD_DIR}
mkdir -p "$build"
deps=$(cd "$build" && pwd)/deps
prefix=$deps/prefix
stamp=$prefix/.built

fail() {
  echo "windows-deps: $*" >&2
  exit 1
}

# The stamp names what was built: a changed list of packages builds again.
want="zlib libharu openssl libpq"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
  echo "$prefix"
  exit 0
fi

# apt-get source with apt's state of its own: the machine's own Debian sources, as deb-src,
# and lists, cache and status under deps/apt, so that the system's apt is not touched.
apt=$deps/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/status"
: >"$apt/sources.list"
if [[ -f /etc/apt/sources.list ]]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
fi
rm -f "$apt/sources.list.d/"*
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  [[ -f "$f" ]] || continue
  case $f in
    *.sources) sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")" ;;
    *.list) sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" \
      >"$apt/sources.list.d/$(basename "$f")" ;;
  esac
done
cat >"$apt/apt.conf" <<EOF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Debug::NoLocking "true";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG=$apt/apt.conf

src=$deps/src
mkdir -p "$src"
# Source package NAME unpacked once into src/NAME-*; prints its folder.
fetch() {
  local name=$1 dir
  dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
  if [[ -z "$dir" ]]; then
    if [[ ! -f "$apt/.updated" ]]; then
      apt-get update -qq >"$apt/update.log" 2>&1 ||
        fail "apt-get update for the Debian sources failed (see $apt/update.log)"
      touch "$apt/.updated"
    fi
    (cd "$src" && apt-get source -qq "$name" >"$apt/source-$name.log" 2>&1) ||
      fail "apt-get source $name failed (see $apt/source-$name.log)"
    dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
    [[ -n "$dir" ]] || fail "apt-get source $name left no folder in $src"
  fi
  echo "$dir"
}

jobs=$(nproc)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/x86_64-w64-mingw32" -DBUILD_SHARED_LIBS=OFF)

zlib=$(fetch zlib)
cmake -S "$zlib" -B "$deps/zlib-build" "${common[@]}" >"$deps/zlib-build.log" 2>&1 ||
  fail "zlib: configure failed (see $deps/zlib-build.log)"
cmake --build "$deps/zlib-build" --parallel "$jobs" --target zlibstatic >>"$deps/zlib-build.log" 2>&1 ||
  fail "zlib: build failed (see $deps/zlib-build.log)"
# zlib's own install puts the DLL's pieces in too; only the static library and its headers.
mkdir -p "$prefix/lib" "$prefix/include"
cp "$deps/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib/zlib.h" "$deps/zlib-build/zconf.h" "$prefix/include/"

haru=$(fetch libharu)
# Without PNG: the source's stale hpdf_config.h asks for png.h otherwise.
cmake -S "$haru" -B "$deps/libharu-build" "${common[@]}" \
  -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
  -DCMAKE_C_FLAGS="-DLIBHPDF_HAVE_NOPNGLIB -DHPDF_NOPNGLIB" \
  >"$deps/libharu-build.log" 2>&1 || fail "libharu: configure failed (see $deps/libharu-build.log)"
cmake --build "$deps/libharu-build" --parallel "$jobs" >>"$deps/libharu-build.log" 2>&1 ||
  fail "libharu: build failed (see $deps/libharu-build.log)"
cmake --install "$deps/libharu-build" >>"$deps/libharu-build.log" 2>&1 ||
  fail "libharu: install failed (see $deps/libharu-build.log)"
# OpenSSL 3.0 for libpq's TLS. The folders it would read its configuration, engines and
# providers from are compiled in; Configure would make them the build's own paths, which
# on a PC name folders on drive C: that any user may create. They are set to the one only
# administrators write, and without DSO nothing is ever loaded from a file anyway. Its own
# install would make those folders here: the libraries and headers are copied instead.
# Its entropy comes from CNG's BCryptGenRandom, as the record's ids do: OpenSSL takes that
# only when built by MSVC, and falls back to the legacy CryptoAPI provider otherwise.
ssl=$(fetch openssl)
sslb=$deps/openssl-build
ssldir="C:/Program Files/Common Files/SSL"
# From scratch: make would keep objects built with other options.
rm -rf "$sslb"
mkdir -p "$sslb"
(cd "$sslb" &&
  perl "$ssl/Configure" mingw64 no-shared no-tests no-dso -DUSE_BCRYPTGENRANDOM -lbcrypt \
    --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix --prefix="$prefix" --libdir=lib &&
  make -j"$jobs" build_libs OPENSSLDIR="$ssldir" ENGINESDIR="$ssldir/engines-3" \
    MODULESDIR="$ssldir/ossl-modules") >"$deps/openssl-build.log" 2>&1 ||
  fail "openssl: build failed (see $deps/openssl-build.log)"
mkdir -p "$prefix/lib" "$prefix/include/openssl"
cp "$sslb/libssl.a" "$sslb/libcrypto.a" "$prefix/lib/"
cp "$ssl"/include/openssl/*.h "$sslb"/include/openssl/*.h "$prefix/include/openssl/"

# libpq alone out of postgresql-15: configure once for the whole tree, then make its folder
# (which makes src/port and src/common first).
pg=$(fetch postgresql-15)
pqb=$deps/libpq-build
rm -rf "$pqb"
mkdir -p "$pqb"
(cd "$pqb" &&
  "$pg/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    --with-ssl=openssl --without-readline --without-zlib --without-icu \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" LIBS="-lbcrypt -lcrypt32 -lws2_32 -lgdi32" \
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" &&
  make -j"$jobs" -C src/interfaces/libpq) >"$deps/libpq-build.log" 2>&1 ||
  fail "libpq: build failed (see $deps/libpq-build.log)"
# On MinGW the folder's libpq.a is the DLL's import library: the static one is an archive of
# the objects, without the DLL's version resource. libpq's own small pthread stand-in
# (pthread-win32.o) has winpthreads' names, which the static link of the programs also
# pulls in; it is renamed in every object, so that libpq keeps calling its own.
objs=$deps/libpq-objs
rm -rf "$objs" && mkdir -p "$objs"
syms=$objs/pthread.syms
for f in pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init \
  pthread_mutex_lock pthread_mutex_unlock; do
  echo "$f libpq_$f"
done >"$syms"
for o in "$pqb"/src/interfaces/libpq/*.o; do
  [[ "$(basename "$o")" == win32ver.o ]] && continue
  x86_64-w64-mingw32-objcopy --redefine-syms="$syms" "$o" "$objs/$(basename "$o")"
done
rm -f "$prefix/lib/libpq.a"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libpq.a" "$objs"/*.o
cp "$pqb/src/common/libpgcommon_shlib.a" "$pqb/src/port/libpgport_shlib.a" "$prefix/lib/"
cp "$pg/src/interfaces/libpq/libpq-fe.h" "$pg/src/include/postgres_ext.h" \
  "$pqb/src/include/pg_config_ext.h" "$prefix/include/"
# The Windows libraries OpenSSL and libpq call, as delay-load import libraries: a program
# that links them loads each DLL at its first call, so that commands that never connect
# start without Winsock, CNG and the rest (bcrypt.dll brings GnuTLS along under Wine). The
# functions are those of MinGW-w64's own import library.
mkdir -p "$prefix/lib/delay"
# dlltool reserves each temporary name with an empty file it never removes: in a folder of
# the build's own, not in /tmp.
rm -rf "$deps/dlltool-tmp" && mkdir -p "$deps/dlltool-tmp"
for dll in ws2_32 bcrypt crypt32 secur32 shell32 user32 gdi32; do
  {
    echo "LIBRARY $dll.dll"
    echo "EXPORTS"
    x86_64-w64-mingw32-nm --defined-only "/usr/x86_64-w64-mingw32/lib/lib$dll.a" 2>/dev/null |
      awk '$2 == "I" && $3 ~ /^__imp_/ { print substr($3, 7) }' | sort -u
  } >"$deps/$dll.def"
  TMPDIR="$deps/dlltool-tmp" x86_64-w64-mingw32-dlltool --dllname "$dll.dll" \
    --def "$deps/$dll.def" --output-delaylib "$prefix/lib/delay/lib$dll.a" \
    >>"$deps/delay.log" 2>&1 || fail "$dll: no delay-load library (see $deps/delay.log)"
done
rm -rf "$deps/dlltool-tmp"
# MinGW's ws2_32 also holds code of its own (getaddrinfo's fallbacks, gai_strerror) that
# calls Winsock: that code alone, linked before the delay-load library, so that its calls
# are delay-loaded too.
rm -rf "$deps/ws2_32-code" && mkdir -p "$deps/ws2_32-code"
(cd "$deps/ws2_32-code" && x86_64-w64-mingw32-ar x /usr/x86_64-w64-mingw32/lib/libws2_32.a) ||
  fail "cannot unpack MinGW's libws2_32.a"
rm -f "$prefix/lib/delay/libws2_32code.a"
x86_64-w64-mingw32-ar rcs "$prefix/lib/delay/libws2_32code.a" "$deps/ws2_32-code"/lib64_libws2_32_a-*.o

# Their licences, which go with the programs that link them.
mkdir -p "$prefix/licenses"
cp "$ssl/LICENSE.txt" "$prefix/licenses/OpenSSL-LICENSE.txt"
cp "$pg/COPYRIGHT" "$prefix/licenses/libpq-COPYRIGHT.txt"
echo "$want" >"$stamp"
echo "$prefix"
