#!/usr/bin/python3
"""The connection check as a technician would script it with pySerial, as a whole process.

Usage: pyserial_check.py DEVICE
Opens the device at 115200 baud, asks "?", "U?" and "V?", closes it; exit status 0 when
the unit answered OK and NXR4, 1 otherwise.
"""
import sys

import serial


def ask(line, command, length):
    line.reset_input_buffer()
    line.write(command.encode() + b"\r")
    reply = line.read(length + 1)
    return reply[:length] if len(reply) == length + 1 else None


def main():
    with serial.Serial(sys.argv[1], 115200, timeout=0.1, exclusive=True) as line:
        if ask(line, "?", 2) != b"OK" or ask(line, "U?", 4) != b"NXR4":
            sys.exit(1)
        detail = ask(line, "V?", 4)
        if detail is None:
            sys.exit(1)
    print("NXR4 unit confirmed:", detail.decode("ascii", "replace"))


if __name__ == "__main__":
    main()
