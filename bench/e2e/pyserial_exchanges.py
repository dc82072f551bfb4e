#!/usr/bin/python3
"""The same exchanges as a technician would script them with pySerial.

Usage: pyserial_exchanges.py PORT ROUNDS
Prints one line per command: the command and the median exchange time in microseconds.
"""
import statistics
import sys
import time

import serial

COMMANDS = ["?", "U?", "V?", "DP?", "F?", "D?"]


def main():
    port, rounds = sys.argv[1], int(sys.argv[2])
    times = {command: [] for command in COMMANDS}
    with serial.Serial(port, 115200, timeout=0.1, exclusive=True) as line:
        for _ in range(rounds):
            for command in COMMANDS:
                start = time.perf_counter_ns()
                line.reset_input_buffer()
                line.write(command.encode() + b"\r")
                reply = line.read_until(b"\r")
                elapsed = time.perf_counter_ns() - start
                if not reply.endswith(b"\r"):
                    sys.exit(f"{command}: no reply ({reply!r})")
                times[command].append(elapsed / 1000)
    for command in COMMANDS:
        print(command, statistics.median(times[command]))


if __name__ == "__main__":
    main()
