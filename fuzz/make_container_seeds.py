#!/usr/bin/env python3
"""Seeds for the container fuzzers: small valid states of each container, written by Python's
zipfile, gzip and zlib (and the zstd command, by the tests' writers), and zips of entries sharing
one blob written by hand, without the magic bytes the fuzzers put before every input.

  make_container_seeds.py OUTDIR   writes OUTDIR/zip, OUTDIR/gzip, OUTDIR/retroarch and OUTDIR/codec
"""
import gzip
import io
import os
import struct
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "savestate", "fixtures"))
import make_state_kinds  # noqa: E402  (the tests' writers of the emulators' layouts)

M64P_SIZE = 16788288 + 1024 + 4 + 4096


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def m64p():
    state = bytearray(M64P_SIZE)
    state[0:8] = b"M64+SAVE"
    struct.pack_into(">I", state, 8, 0x00010900)
    state[12:44] = b"0123456789ABCDEF0123456789ABCDEF"
    for i in range(0, 0x400, 4):
        struct.pack_into("<I", state, 0x1BC + 0x500000 + i, i * 2654435761 & 0xFFFFFFFF)
    return bytes(state)


def rzip(content, chunk):
    out = bytearray(b"#RZIPv\x01#" + struct.pack("<IQ", chunk, len(content)))
    for at in range(0, len(content), chunk):
        piece = zlib.compress(content[at:at + chunk], 9)
        out += struct.pack("<I", len(piece)) + piece
    return bytes(out)


def shared_blob_zip(main, blob, entries, honest):
    """A zip written header by header: the state, then entries that all point at one stored
    blob, each claiming to hold nothing (honest=False) or the blob itself. No zip tool writes
    this; a reader that keeps each entry's data once per entry is made to hold the blob many
    times over."""
    def local(name, crc, csize, usize, data):
        return struct.pack("<IHHHIIIIHH", 0x04034B50, 20, 0, 0, 0, crc, csize, usize, len(name), 0) + name + data

    def central(name, crc, csize, usize, offset):
        return struct.pack("<IHHHHIIIIHHHHHII", 0x02014B50, 20, 20, 0, 0, 0, crc, csize, usize, len(name), 0, 0, 0, 0,
                           0, offset) + name

    crc = zlib.crc32(main)
    body = local(b"GAME.pj", crc, len(main), len(main), main)
    directory = central(b"GAME.pj", crc, len(main), len(main), 0)
    blob_crc, blob_size = (zlib.crc32(blob), len(blob)) if honest else (0, 0)
    at = len(body)
    body += local(b"blob0000", blob_crc, len(blob), blob_size, blob)
    for i in range(entries):
        directory += central(b"x%07d" % i, blob_crc, len(blob), blob_size, at)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, entries + 1, entries + 1, len(directory), len(body), 0)
    return body + directory + end


def main():
    out = sys.argv[1]
    for sub in ("zip", "gzip", "retroarch", "codec"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    # The start of a state: the zip reader does not look further, and the fuzzer's ceiling of
    # 1 MiB keeps whole states (4 MiB at least) to the tests.
    pj = struct.pack("<II", 0x23D8A6C8, 0x800000) + bytes(range(256)) * 8
    for name, method in (("deflated", zipfile.ZIP_DEFLATED), ("stored", zipfile.ZIP_STORED)):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w", method) as z:
            z.writestr("GAME.pj", pj)
            z.writestr("GAME.dat", struct.pack("<I", 0x750A6BEB) + bytes(88))
        write(os.path.join(out, "zip", name), data.getvalue()[4:])
    write(os.path.join(out, "zip", "shared-blob-lying"), shared_blob_zip(pj, bytes(range(64)), 40, False)[4:])
    write(os.path.join(out, "zip", "shared-blob-honest"), shared_blob_zip(pj, bytes(range(64)), 40, True)[4:])
    state = m64p()
    # Small states first: the fuzzers read with a ceiling of 1 MiB. One whole state each as well.
    head = state[:0x1BC + 0x800]
    write(os.path.join(out, "gzip", "head"), gzip.compress(head, 9, mtime=0)[2:])
    named = io.BytesIO()
    with gzip.GzipFile("GAME.st0", "wb", 9, named, mtime=1700000000) as g:
        g.write(head)
    write(os.path.join(out, "gzip", "named"), named.getvalue()[2:])
    write(os.path.join(out, "gzip", "state"), gzip.compress(state, 9, mtime=0)[2:])
    small = b"RASTATE\x01MEM " + struct.pack("<I", len(head)) + head + bytes(-len(head) % 8) + b"END " + bytes(4)
    write(os.path.join(out, "retroarch", "rzip-small"), b"\x00" + rzip(small, 512)[8:])
    rastate = b"RASTATE\x01MEM " + struct.pack("<I", len(state)) + state + bytes(-len(state) % 8) + b"END " + bytes(4)
    write(os.path.join(out, "retroarch", "rzip"), b"\x00" + rzip(rastate, 1 << 22)[8:])
    write(os.path.join(out, "retroarch", "rastate"), b"\x01" + rastate[8:4096] )
    write(os.path.join(out, "retroarch", "bare"), b"\x02" + state[8:4096])
    codec_seeds(os.path.join(out, "codec"))


def codec_seeds(out):
    """For fuzz/codec_kinds_fuzzer.cpp: byte 0 picks the codec. The 4 MiB image holds its size at
    0x318 and "FACE" at 0x1000, which the fuzzer takes for a recognised game."""
    image = bytearray(0x400000)
    struct.pack_into("<II", image, 0x318, 0x400000, 0)
    struct.pack_into("<I", image, 0x1000, 0x46414345)
    image = bytes(image)
    rmg = b"M64+SAVE" + struct.pack(">I", 0x00020000) + b"0123456789ABCDEF0123456789ABCDEF" + bytes(0x400)
    write(os.path.join(out, "rmg"), b"\x00" + gzip.compress(rmg, 9, mtime=0)[2:])
    write(os.path.join(out, "ares"), b"\x01" + make_state_kinds.ares_from(b"", before=bytes(64), after=bytes(64))[4:])
    path = os.path.join(out, "gopher64.zip")
    make_state_kinds.zstd_zip(path, make_state_kinds.gopher64_entries(make_state_kinds.gopher64_device(image)))
    with open(path, "rb") as f:
        zipped = f.read()
    os.remove(path)
    write(os.path.join(out, "gopher64"), b"\x02" + zipped[4:])
    frame = make_state_kinds.zstd(bytes(range(256)) * 64, "-19")
    write(os.path.join(out, "zstd"), b"\x03" + struct.pack("<H", 256) + frame)
    write(os.path.join(out, "rdram"), b"\x04" + image[:0x1004])


if __name__ == "__main__":
    main()
