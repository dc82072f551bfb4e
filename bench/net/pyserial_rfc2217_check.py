#!/usr/bin/python3
"""The connection check as a technician would script it with pySerial's RFC 2217 client.

Usage: pyserial_rfc2217_check.py URL
Opens rfc2217://HOST:PORT at 115200 baud, asks "?", "U?" and "V?", closes it; exit status 0
when the unit answered OK and NXR4, 1 otherwise. ign_set_control: ser2net never
acknowledges DTR and RTS on a device without modem lines, and pySerial would give up.
"""
import sys

import serial


def ask(line, command, length):
    line.reset_input_buffer()
    line.write(command.encode() + b"\r")
    reply = line.read(length + 1)
    return reply[:length] if len(reply) == length + 1 else None


def main():
    url = sys.argv[1] + "?ign_set_control"
    with serial.serial_for_url(url, 115200, timeout=0.1) as line:
        if ask(line, "?", 2) != b"OK" or ask(line, "U?", 4) != b"NXR4":
            sys.exit(1)
        detail = ask(line, "V?", 4)
        if detail is None:
            sys.exit(1)
    print("NXR4 unit confirmed:", detail.decode("ascii", "replace"))


if __name__ == "__main__":
    main()
