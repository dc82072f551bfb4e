#!/usr/bin/env python3
"""Writes the hand-made starting inputs of the since, url, netrx, netport and backup
targets into corpus/NAME/ beside this script (or into the folder given), one file per input.

netport layout: a flags byte (bit 0 rfc2217, bit 1 line settings sent, bits 2-3 read size
1/7/64/4096, bit 4 modem lines asked, bit 5 a purge, whose round follows as a byte), then
pieces: a length byte and that many bytes, as successive receives return them.

netrx layout: a flags byte (bit 0 rfc2217, bit 1 a purge's acknowledgement ends the
discarding), then operations: feed (0, a repeat count in the high 5 bits; a length byte and
the bytes), read (3, a count byte, times 64 with bit 3), purge the held bytes (4),
discarding on (5) or off (6), the held text (7, a length byte).
"""
import json
import os
import sys

IAC, SB, SE, WILL, WONT, DO, DONT, NOP = 255, 250, 240, 251, 252, 253, 254, 241
COMPORT = 44

SINCE = {
    "date": "2025-05-01",
    "minutes": "2025-05-01T09:30",
    "seconds_space": "2025-05-01 09:30:15",
    "fraction": "2025-05-01T09:30:15.250",
    "fraction_comma_rounds": "2025-05-01T09:30:15,9996",
    "hour": "2025-05-01T09",
    "end_of_day": "2025-05-01T24:00",
    "utc": "2025-05-01T09:30:00Z",
    "utc_lower": "2025-05-01t09:30z",
    "offset": "2025-05-01T09:30:00+02:00",
    "offset_compact": "2025-05-01T09:30:00-0530",
    "offset_hours": "2025-05-01T09:30+09",
    "leap_day": "2024-02-29",
    "not_leap_day": "2025-02-29",
    "spring_gap": "2025-03-09T02:30",
    "autumn_fold": "2025-11-02T01:30",
    "fold_earlier_utc": "2025-11-02T05:30:00.000Z",
    "fold_later_utc": "2025-11-02T06:30:00Z",
    "year_start": "0001-01-01T00:00Z",
    "year_end": "9999-12-31T23:59:59.999+14:00",
    "month_13": "2025-13-01",
    "minute_60": "2025-05-01T09:60",
    "second_60": "2025-05-01T09:30:60",
    "hour_24_01": "2025-05-01T24:01",
    "offset_25": "2025-05-01T09:30:00+25:00",
    "empty_fraction": "2025-05-01T09:30:15.",
    "trailing_t": "2025-05-01T",
    "compact": "20250501",
}

URL = {
    "rfc2217": "rfc2217://192.0.2.10:4001",
    "tcp": "tcp://192.0.2.10:4001",
    "name": "rfc2217://moxa-line3.plant.example:950",
    "slash": "tcp://localhost:2217/",
    "ipv6": "rfc2217://[2001:db8::10]:4001",
    "ipv6_zone": "tcp://[fe80::1%eth0]:23",
    "ipv6_unbracketed": "tcp://2001:db8::10:4001",
    "bracketed_name": "tcp://[localhost]:23",
    "port_0": "tcp://host:0",
    "port_65535": "tcp://host:65535",
    "port_65536": "tcp://host:65536",
    "port_zeros": "tcp://host:00023",
    "no_port": "tcp://host",
    "empty_host": "rfc2217://:4001",
    "user": "tcp://user@host:23",
    "path": "tcp://host:23/x",
    "other_scheme": "telnet://host:23",
    "unclosed": "tcp://[::1:23",
    "host_nul": "tcp://127.0.0.1\0.example:23",
}


def piece(data):
    return bytes([len(data)]) + bytes(data)


def sub(*payload):
    out = [IAC, SB, COMPORT]
    for b in payload:
        out += [b, b] if b == IAC else [b]
    return out + [IAC, SE]


ACCEPT = [IAC, DO, COMPORT, IAC, WILL, 0, IAC, WILL, 3]
NETPORT = {
    "raw_reply": bytes([0]) + piece(b"OK\r") + piece(b"NXR4\r"),
    "raw_ff": bytes([0x0c]) + piece([255] * 200) + piece([0]) ,
    "raw_empty_receive": bytes([0x04]) + piece([]) + piece(b"OK\r"),
    "raw_nothing": bytes([0]),
    "rfc2217_reply": bytes([1]) + piece(ACCEPT) + piece(b"OK\r"),
    "rfc2217_escaped_ff": bytes([1]) + piece(ACCEPT) + piece([0x41, IAC, IAC, 0x42]),
    "rfc2217_split_iac": bytes([0x05]) + piece(ACCEPT + [0x41, IAC]) + piece([IAC, 0x42, IAC])
    + piece([NOP, 0x43]),
    "rfc2217_refused": bytes([1]) + piece([IAC, DONT, COMPORT]) + piece(b"x"),
    "rfc2217_echo": bytes([1]) + piece([IAC, WILL, 1, IAC, DO, 24] + ACCEPT) + piece(b"OK\r"),
    "rfc2217_asks_twice": bytes([1]) + piece(ACCEPT + [IAC, DO, COMPORT, IAC, DO, 5, IAC, DO, 5])
    + piece(b"OK\r"),
    "rfc2217_in_use": bytes([1]) + piece(b"Port is in use\r\n"),
    "rfc2217_acks": bytes([0x03]) + piece(ACCEPT) + piece(sub(101, 0, 0, 0x25, 0x80) + sub(102, 8)
    + sub(103, 1) + sub(104, 1) + sub(105, 1) + sub(105, 8) + sub(105, 11)) + piece(b"OK\r"),
    "rfc2217_speed_differs": bytes([0x03]) + piece(ACCEPT) + piece(sub(101, 0, 0, 0x4b, 0x00)),
    "rfc2217_modem": bytes([0x11]) + piece(ACCEPT) + piece(sub(107, 0xb0) + [0x31])
    + piece(sub(107, 0x00) + sub(106, 0x60)),
    "rfc2217_sub_split": bytes([0x11]) + piece(ACCEPT + [IAC, SB]) + piece([COMPORT, 107])
    + piece([IAC, IAC, IAC]) + piece([SE, 0x44]),
    "rfc2217_sub_broken": bytes([1]) + piece(ACCEPT + [IAC, SB, COMPORT, 107, 1, IAC, NOP, 0x45]),
    "rfc2217_sub_endless": bytes([1]) + piece(ACCEPT + [IAC, SB, COMPORT]) + piece([0x55] * 250)
    + piece([0x55] * 250),
    "rfc2217_purge": bytes([0x21, 1]) + piece(ACCEPT) + piece(b"stale") + piece(b"late")
    + piece(sub(112, 1) + list(b"OK\r")),
    "rfc2217_purge_unacked": bytes([0x21, 1]) + piece(ACCEPT) + piece(b"stale") + piece(b"OK\r"),
    "rfc2217_sub_too_long": bytes([1]) + piece(ACCEPT + [0x41]) + piece([IAC, SB, COMPORT] + [7] * 200)
    + piece([7] * 100 + [IAC, SE]) + piece(b"after"),
    "rfc2217_negotiation_storm": bytes([1]) + piece(ACCEPT) + b"".join(
        piece([IAC, WONT, 9] * 85) for _ in range(7)) + piece(b"after"),
}


def feed(data, times=1):
    return bytes([(times - 1) << 3, len(data)]) + bytes(data)


def read(n):
    return bytes([3 | 8, n // 64]) if n >= 256 else bytes([3, n])


NETRX = {
    "raw_reply": bytes([0]) + feed(b"OK\r") + read(3),
    "raw_overrun": bytes([0]) + feed([0x55] * 255, 32) + feed([0x66] * 255, 2) + read(16320)
    + feed(b"OK\r") + read(3),
    "raw_ff_flood": bytes([0]) + feed([255] * 255, 32) + bytes([7, 80]) + read(100),
    "rfc2217_reply": bytes([1]) + feed(ACCEPT) + feed(b"OK\r") + read(3),
    "rfc2217_split": bytes([1]) + feed(ACCEPT + [0x41, IAC]) + feed([IAC, 0x42, IAC])
    + feed([SB]) + feed([COMPORT, 107, 0x30, IAC]) + feed([SE, 0x43]) + read(10),
    "rfc2217_ff_flood": bytes([1]) + feed(ACCEPT) + feed([255] * 254, 32) + read(9000),
    "rfc2217_overrun_then_read": bytes([1]) + feed(ACCEPT) + feed([0x31] * 255, 32) + feed([0x32] * 255) + read(8192)
    + feed(b"OK\r") + read(3),
    "rfc2217_sub_at_limit": bytes([1]) + feed([IAC, SB, COMPORT] + [7] * 200) + feed([IAC, IAC] * 56 + [IAC, SE])
    + feed(b"x") + read(1),
    "rfc2217_sub_endless": bytes([1]) + feed(ACCEPT + [IAC, SB, COMPORT]) + feed([0x55] * 255, 4),
    "rfc2217_negotiation_run": bytes([1]) + feed([IAC, DO, 24] * 85, 6) + feed([IAC, DO, 24, IAC, WILL, 24, 0x41]) + read(1),
    "rfc2217_purge_ack": bytes([3]) + feed(ACCEPT) + bytes([5, 0]) + feed(b"stale" + bytes(sub(112, 1)) + b"OK\r")
    + read(3),
    "rfc2217_discard_purge": bytes([1]) + feed(ACCEPT) + feed(b"abc") + bytes([4, 0, 5, 0]) + feed(b"def")
    + bytes([6, 0]) + feed(b"OK\r") + read(10),
    "rfc2217_refused_text": bytes([1]) + feed([IAC, DONT, COMPORT] + list(b"busy\r\n\x1b[2J")) + bytes([7, 60]),
}


def backup(**values):
    doc = {
        "decimal_point": 2,
        "rate_hz": "960",
        "full_scale": "050000",
        "identifier": "NXR4",
        "detail": "S100",
        "time": "2025-05-01T09:30:00Z",
        "port": "/dev/ttyUSB0",
        "device": "/dev/ttyUSB0",
        "program": "nxr4ctl 0.4.0",
    }
    doc.update(values)
    doc = {k: v for k, v in doc.items() if v is not None}
    return json.dumps(doc, indent=4, sort_keys=True, ensure_ascii=False) + "\n"


BACKUP = {
    "written": backup(),
    "rate_4_7": backup(rate_hz="4.7", decimal_point=0, full_scale="500000"),
    "rate_hz_suffix": backup(rate_hz="960Hz"),
    "full_scale_number": backup(full_scale=5000),
    "full_scale_float": backup(full_scale=5000.0),
    "full_scale_fraction": backup(full_scale=5000.5),
    "full_scale_small": backup(full_scale="004999"),
    "full_scale_large": backup(full_scale="500001"),
    "full_scale_sign": backup(full_scale="+50000"),
    "full_scale_escaped": backup(full_scale="05\\x00X0"),
    "decimal_point_6": backup(decimal_point=6),
    "decimal_point_text": backup(decimal_point="2"),
    "decimal_point_huge": backup(decimal_point=1e300),
    "rate_missing": backup(rate_hz=None),
    "rate_number": backup(rate_hz=960),
    "unicode_detail": backup(detail="校正 S100"),
    "minimal": '{"decimal_point":1,"rate_hz":"60","full_scale":"010000"}',
    "duplicate_key": '{"decimal_point":1,"decimal_point":2,"rate_hz":"60","full_scale":"010000"}',
    "trailing_text": backup() + "x",
    "trailing_nul": backup() + "\0{}",
    "array": "[1, 2]",
    "empty": "",
    "cut_short": backup()[:40],
    "number_overflow": backup(decimal_point=None)[:-3] + ',\n    "decimal_point": 1e+900\n}\n',
}


def write(folder, items):
    os.makedirs(folder, exist_ok=True)
    for name, data in items.items():
        if isinstance(data, str):
            data = data.encode("utf-8")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    base = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    write(os.path.join(base, "since"), SINCE)
    write(os.path.join(base, "url"), URL)
    write(os.path.join(base, "netport"), NETPORT)
    write(os.path.join(base, "netrx"), NETRX)
    write(os.path.join(base, "backup"), BACKUP)


if __name__ == "__main__":
    main()
