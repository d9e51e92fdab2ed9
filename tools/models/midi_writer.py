"""Minimal Standard MIDI File (format 0) writer for the DI generator."""
import struct


def _varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(out))


class MidiTrack:
    """Collects timed events (in seconds) and writes a single-track file.

    Tempo is fixed at 120 bpm with 480 ticks per beat, so one tick is
    1/960 s; event times are rounded to ticks.
    """

    TICKS_PER_BEAT = 480
    TICKS_PER_SECOND = 960.0

    def __init__(self):
        self.events = []  # (tick, order, bytes)
        self._order = 0

    def _add(self, seconds, data):
        tick = int(round(seconds * self.TICKS_PER_SECOND))
        self.events.append((tick, self._order, bytes(data)))
        self._order += 1

    def program(self, t, channel, program):
        self._add(t, [0xC0 | channel, program & 0x7F])

    def control(self, t, channel, controller, value):
        self._add(t, [0xB0 | channel, controller & 0x7F, value & 0x7F])

    def pitch_bend(self, t, channel, value):
        """value -8192..8191 (0: no bend)."""
        v = max(0, min(16383, int(value) + 8192))
        self._add(t, [0xE0 | channel, v & 0x7F, v >> 7])

    def note(self, t, duration, channel, key, velocity):
        self._add(t, [0x90 | channel, key & 0x7F, max(1, min(127, velocity))])
        self._add(t + duration, [0x80 | channel, key & 0x7F, 0])

    def write(self, path, end_seconds=None):
        events = sorted(self.events, key=lambda e: (e[0], e[1]))
        body = bytearray()
        # tempo meta event: 500000 us per quarter note
        body += _varlen(0) + bytes([0xFF, 0x51, 0x03]) + (500000).to_bytes(3, "big")
        last = 0
        for tick, _, data in events:
            body += _varlen(tick - last) + data
            last = tick
        end_tick = last
        if end_seconds is not None:
            end_tick = max(last, int(round(end_seconds * self.TICKS_PER_SECOND)))
        body += _varlen(end_tick - last) + bytes([0xFF, 0x2F, 0x00])
        header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, self.TICKS_PER_BEAT)
        with open(path, "wb") as f:
            f.write(header + b"MTrk" + struct.pack(">I", len(body)) + bytes(body))
