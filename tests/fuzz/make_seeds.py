#!/usr/bin/env python3
"""Writes hand-made starting inputs for the exchange fuzzer into a folder.

Input layout: operation byte (0 check, 1 settings read, 2 settings write, 3 zero
calibration, 4 load calibration), start tick (4 bytes, little-endian), wake byte (128 and
up: waits end after at most byte - 127 ms), hang-up byte (224 and up: the line goes away,
a pause byte follows), flags byte, the operation's own bytes, then one block per command
line the unit gets: head byte (reply pieces in bits 0-2, bit 3 a send stall byte follows,
bits 4-5 most bytes per write, bit 6 the stall is a full output queue, bit 7 a hold byte
follows: the first piece is queued but cannot be taken for that long), then per piece a
pause byte (below 200: ms; above: values around the limits) and a length byte followed
by the bytes.
"""
import os
import struct
import sys

EDGE = {99: 200, 100: 201, 101: 202, 102: 203, 500: 205, 501: 206, 502: 207, 150: 216, 250: 217,
        2000: 209, 2001: 210, 2002: 211, 6000: 213, 6001: 214, 6002: 215, 3000: 219, 7000: 220}
ALPHABET = "0123456789+-0123456789 A.$05"


def pause(ms):
    return ms if ms < 200 else EDGE[ms]


def text(s):
    return bytes([len(s)] + [ALPHABET.index(c) for c in s])


def exchange(*pieces, stall=None, piece=0, full_queue=False, hold=None):
    head = len(pieces) | (8 if stall is not None else 0) | (piece << 4)
    head |= (0x40 if full_queue else 0) | (0x80 if hold is not None else 0)
    out = bytes([head])
    if stall is not None:
        out += bytes([pause(stall)])
    if hold is not None:
        out += bytes([pause(hold)])
    for ms, data in pieces:
        out += bytes([pause(ms), len(data)]) + data
    return out


def seed(op, flags, own=b"", *exchanges, tick=0, wake=0, hang_up=None):
    head = bytes([op]) + struct.pack("<I", tick) + bytes([wake + 127 if wake else 0])
    # hang_up: (block of 200 ms, pause) -> 1 + 200 * block + pause ms after the start
    head += bytes([224 + hang_up[0], pause(hang_up[1])]) if hang_up else b"\x00"
    return head + bytes([flags]) + own + b"".join(exchanges)


OK = exchange((1, b"OK\r"))
SEEDS = {
    "check_ok": seed(0, 0, b"\x02", OK, exchange((1, b"NXR4\r")), exchange((1, b"V1.0\r"))),
    "check_38400_split": seed(0, 1 << 2, b"\x00", exchange((0, b"O"), (100, b"K\r")),
                              exchange((1, b"NX"), (101, b"R4\r")), exchange((2, b"\x00\\ab\r"))),
    "check_wrong_id": seed(0, 2 << 2, b"\x05", OK, exchange((1, b"NXR5\r"))),
    "check_silent": seed(0, 0x10, b"\x01"),
    "check_open_refused": seed(0, 1, b"\x03"),
    "check_settings_refused": seed(0, 2, b"\x03"),
    "read_ok": seed(1, 1, b"", exchange((1, b"03\r")), exchange((1, b"0A\r")),
                    exchange((1, b"050000\r"))),
    "read_late": seed(1, 1, b"", exchange((102, b"03\r")), exchange((1, b"0:\r"))),
    "read_wakes": seed(1, 1, b"", exchange((101, b"05\r")), exchange((102, b"0A\r")), wake=7),
    "read_no_port": seed(1, 0, b""),
    "zero_port_closed": seed(3, 8, b""),
    "write_ok": seed(2, 1, bytes([11, 3]) + text("050000"), OK,
                     exchange((2000, b"OK\r"), stall=501, piece=1), tick=0xFFFFFF00),
    "write_stall": seed(2, 1, bytes([5, 2]) + text("5000"), exchange((1, b"OK\r"), stall=502)),
    "write_full_queue": seed(2, 1, bytes([10, 6]) + text("500000"),
                             exchange((1, b"OK\r"), stall=501, full_queue=True),
                             exchange((1, b"OK\r"), stall=502, full_queue=True)),
    "write_hang_up_in_stall": seed(2, 1, bytes([2, 1]) + text("+12345"), OK,
                                   exchange((1, b"OK\r"), stall=250), hang_up=(0, 150)),
    "write_not_number": seed(2, 1, bytes([1, 1]) + text("05A000")),
    "write_bounds": seed(2, 1, bytes([0, 7]) + text("500001")),
    "zero_ok": seed(3, 1, b"", OK, exchange((6000, b"OK\r")), tick=0xFFFFFFF0),
    "zero_ng": seed(3, 1, b"", OK, exchange((10, b"NG\r"))),
    "zero_no_terminator": seed(3, 1, b"", OK, exchange((10, b"OK"))),
    "zero_wakes": seed(3, 1, b"", exchange((101, b"OK\r")), exchange((6001, b"OK\r")), wake=1),
    "zero_held_reply": seed(3, 1, b"", exchange((1, b"OK\r"), hold=100),
                            exchange((5, b"OK\r"), hold=6000)),
    "zero_hang_up": seed(3, 1, b"", OK, exchange((3000, b"OK\r")), hang_up=(10, 0)),
    "zero_late_answer": seed(3, 1, b"", exchange((1, b"OK\r"), (99, b"OK\r")),
                             exchange((6002, b"OK\r"))),
    "load_ok": seed(4, 1, text("+050000"), exchange((1, b"050000\r")), OK,
                    exchange((6001, b"OK\r"))),
    "load_eighth": seed(4, 1, text("-006250"), exchange((1, b"050007\r")), OK,
                        exchange((5, b"O"), (6000, b"X\r"))),
    "load_bad_reply": seed(4, 1, text("+050000"), exchange((1, b"05X0X0\r"))),
    "load_length": seed(4, 9, text("+05000")),
}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {folder}")
