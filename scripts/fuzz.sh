#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time.
# Fails when a fuzzer finds a crash, a sanitizer report or a leak. FUZZ_SECONDS sets the time
# per target (30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-fuzz
seconds=${FUZZ_SECONDS:-30}
testdata=tests/data

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISOGRAFT_BUILD_FUZZ=ON -DVISOGRAFT_BUILD_GUI=OFF -DVISOGRAFT_BUILD_TESTS=OFF -DVISOGRAFT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target bitmap_import_fuzzer png_reader_fuzzer save_state_fuzzer zip_state_fuzzer \
  gzip_state_fuzzer retroarch_state_fuzzer settings_file_fuzzer texture_bitmap_fuzzer dib_loader_fuzzer \
  write_path_fuzzer console_fuzzer codec_kinds_fuzzer retroarch_reply_fuzzer rsp_packet_fuzzer

# Appends the byte that makes a seed's checksum (each byte added to 31 times the sum before, in
# 32 bits) a multiple of 64: the save-state and write-path fuzzers write whole states only then.
make_writing() {
  python3 -c 'import sys
data = open(sys.argv[1], "rb").read()
checksum = 0
for byte in data: checksum = (checksum * 31 + byte) & 0xFFFFFFFF
open(sys.argv[1], "ab").write(bytes([-checksum * 31 % 64]))' "$1"
}

# Seeds. New inputs found during the run go to corpus/, which is kept between runs.
seeds="$build/fuzz-seeds"
mkdir -p "$seeds/bitmap" "$seeds/png" "$seeds/save-state" "$build/corpus/bitmap" "$build/corpus/png" \
  "$build/corpus/save-state" "$build/artifacts"
for folder in g q b; do
  [[ -d "$testdata/bmpsuite/$folder" ]] && cp "$testdata/bmpsuite/$folder"/*.bmp "$seeds/bitmap/" 2>/dev/null || true
done
cp tests/replace/fixtures/*.bmp "$seeds/bitmap/"
cp tests/pictures/fixtures/*.png "$seeds/png/"
# Save-state recipes (see fuzz/save_state_fuzzer.cpp): each game as sampled, with another
# extension and builds, cut short, and with the first game's table bounds pointing elsewhere.
printf '\x00' >"$seeds/save-state/first"
printf '\x01' >"$seeds/save-state/second"
printf '\x0C' >"$seeds/save-state/first-PJ-build-P"
printf '\x05' >"$seeds/save-state/second-PJ"
printf '\x02\x00\x10\x00' >"$seeds/save-state/first-cut"
printf '\x03\x00\x30\x00' >"$seeds/save-state/second-cut"
printf '\x00\x80\xCE\x08\x04\x80\x3F\xFF\xF0' >"$seeds/save-state/first-bounds"
printf '\x20' >"$seeds/save-state/first-written" && make_writing "$seeds/save-state/first-written"
printf '\x21' >"$seeds/save-state/second-written" && make_writing "$seeds/save-state/second-written"

# The settings file as created and as users edit it; a texture of each depth for the bitmap
# writer (see fuzz/texture_bitmap_fuzzer.cpp); the BMP corpus for the thumbnail loader; the
# replace fixtures offered for a face of either game, written over the source and to a new file
# (see fuzz/write_path_fuzzer.cpp).
mkdir -p "$seeds/settings" "$seeds/texture" "$seeds/dib" "$seeds/write"
printf '[COMMS]\nSleep=0' >"$seeds/settings/created"
printf '[COMMS]\r\nSleep=0x20\r\n' >"$seeds/settings/edited"
printf '\x1F\x1F\x09' >"$seeds/texture/8-bit"
printf '\x1F\x1F\xC8' >"$seeds/texture/4-bit"
cp "$seeds/bitmap"/*.bmp "$seeds/dib/"
for fixture in tests/replace/fixtures/*.bmp; do
  name=$(basename "$fixture")
  { printf '\x18'; cat "$fixture"; } >"$seeds/write/first-$name"
  { printf '\x1E'; cat "$fixture"; } >"$seeds/write/first-new-$name" && make_writing "$seeds/write/first-new-$name"
  { printf '\x1F'; cat "$fixture"; } >"$seeds/write/second-new-$name" && make_writing "$seeds/write/second-new-$name"
done

# Console recipes (see fuzz/console_fuzzer.cpp): a working console that is read, written and
# read back, then each misbehaviour, and a link text.
mkdir -p "$seeds/console" "$build/corpus/console"
commands='\x00\x10\x00\x10\x01\x20\x00\x04\x01\x02\x03\x04\x00\x20\x00\x04\x02'
printf "\x60\x00\x00\x00\x00\x00$commands" >"$seeds/console/working"
printf "\x08\x00\xC8\x00\x00\x00$commands" >"$seeds/console/stop-after"
printf "\x10\x00\x00\x00\x32\x00$commands" >"$seeds/console/ack-delay"
printf "\x04\x00\x00\x00\x00\x00$commands" >"$seeds/console/no-t"
printf "\x02\x02\x00\x00\x00\x00$commands" >"$seeds/console/byte-probe-only"
printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x04\x03\x00\x00\x00\x04' >"$seeds/console/never-answer"
printf '\x00\x00\x00\x00\x00\x21sim,stop-after=5,ack-delay=3:x.pj\x05\x04\x47\x02' >"$seeds/console/link-text"

# Running emulators' answers: RetroArch's to a read, and the words that name a source (see
# fuzz/retroarch_reply_fuzzer.cpp); a GDB server's stream, fed in pieces of the first byte's size
# (see fuzz/rsp_packet_fuzzer.cpp).
mkdir -p "$seeds/retroarch-reply" "$seeds/rsp" "$build/corpus/retroarch-reply" "$build/corpus/rsp"
printf 'READ_CORE_RAM 318 00 00 80 00\n' >"$seeds/retroarch-reply/read"
printf 'READ_CORE_RAM 318 -1\n' >"$seeds/retroarch-reply/no-memory"
printf 'retroarch:[::1]:55355' >"$seeds/retroarch-reply/word"
printf '\x03+$PacketSize=4096;fork-events-;swbreak+;hwbreak-#80' >"$seeds/rsp/supported"
printf '\x05+$0*"1020304#d6+$OK#9a-$E01#a6' >"$seeds/rsp/answers"

# Container seeds (see fuzz/state_container_fuzzer.cpp), written by Python's own modules.
python3 fuzz/make_container_seeds.py "$seeds"
mkdir -p "$build/corpus/zip" "$build/corpus/gzip" "$build/corpus/retroarch" "$build/corpus/codec" "$build/corpus/settings" \
  "$build/corpus/texture" "$build/corpus/dib" "$build/corpus/write"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() {
  local fuzzer=$1 corpus=$2
  shift 2
  echo "fuzz: $fuzzer for ${seconds}s"
  "$build/fuzz/$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
    -artifact_prefix="$build/artifacts/$fuzzer-" -print_final_stats=1 "$@" "$build/corpus/$corpus" "$seeds/$corpus" \
    2>"$build/$fuzzer.log" || { tail -n 60 "$build/$fuzzer.log" >&2; echo "fuzz: $fuzzer failed" >&2; return 1; }
  grep -E "stat::number_of_executed_units|stat::average_exec_per_sec" "$build/$fuzzer.log"
  grep -E "cov: " "$build/$fuzzer.log" | tail -n 1 || true
}
run bitmap_import_fuzzer bitmap -max_len=70000
run png_reader_fuzzer png -max_len=70000
run save_state_fuzzer save-state -max_len=4096
run write_path_fuzzer write -max_len=70000
# The container readers, the console stack and the small targets each get half the time of one.
seconds=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
run zip_state_fuzzer zip -max_len=8192
run gzip_state_fuzzer gzip -max_len=32768
run retroarch_state_fuzzer retroarch -max_len=32768
run codec_kinds_fuzzer codec -max_len=32768
run settings_file_fuzzer settings -max_len=256
run texture_bitmap_fuzzer texture -max_len=4700
run dib_loader_fuzzer dib -max_len=70000
run console_fuzzer console -max_len=512
run retroarch_reply_fuzzer retroarch-reply -max_len=4096
run rsp_packet_fuzzer rsp -max_len=4096
echo "fuzz: no crashes"
