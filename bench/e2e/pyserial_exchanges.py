#!/usr/bin/python3
"""The same exchanges as a technician would script them with pySerial.

Usage: pyserial_exchanges.py PORT ROUNDS
Prints one line per exchange: the command and its time in microseconds; then a line
"cpu" with the processor time this process spent per exchange, in microseconds.
"""
import sys
import time

import serial

COMMANDS = ["?", "U?", "V?", "DP?", "F?", "D?"]


def main():
    port, rounds = sys.argv[1], int(sys.argv[2])
    samples = []
    with serial.Serial(port, 38400, timeout=0.1, exclusive=True) as line:
        cpu_start = time.process_time_ns()
        for _ in range(rounds):
            for command in COMMANDS:
                start = time.perf_counter_ns()
                line.reset_input_buffer()
                line.write(command.encode() + b"\r")
                reply = line.read_until(b"\r")
                elapsed = time.perf_counter_ns() - start
                if not reply.endswith(b"\r"):
                    sys.exit(f"{command}: no reply ({reply!r})")
                samples.append((command, elapsed / 1000))
        cpu = time.process_time_ns() - cpu_start
    for command, microseconds in samples:
        print(command, microseconds)
    print("cpu", cpu / 1000 / len(samples))


if __name__ == "__main__":
    main()
