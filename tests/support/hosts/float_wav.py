"""float_wav.py: 32-bit float WAV files, for the test scripts that hand audio to hosts and read back
what they rendered (tests/hosts, tests/lv2).

    write(path, rate, channels)   channels: one list of samples per channel, all of one length
    read(path) -> (rate, channel count, interleaved samples)

read takes WAVE_FORMAT_IEEE_FLOAT and WAVE_FORMAT_EXTENSIBLE files of 32-bit samples and raises
ValueError for anything else.
"""
import struct


def write(path, rate, channels):
    count = len(channels)
    frames = zip(*channels)
    data = b''.join(struct.pack(f'<{count}f', *frame) for frame in frames)
    fmt = struct.pack('<HHIIHH', 3, count, rate, rate * 4 * count, 4 * count, 32)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)
        f.write(b'data' + struct.pack('<I', len(data)) + data)


def read(path):
    with open(path, 'rb') as f:
        raw = f.read()
    if raw[:4] != b'RIFF' or raw[8:12] != b'WAVE':
        raise ValueError(f'{path}: not a WAV file')
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        tag, size = raw[pos:pos + 4], struct.unpack('<I', raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if tag == b'fmt ':
            fmt = struct.unpack('<HHIIHH', body[:16])
        elif tag == b'data':
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError(f'{path}: no fmt or data chunk')
    tag, channels, rate, _, _, bits = fmt
    if tag not in (3, 0xFFFE) or bits != 32:
        raise ValueError(f'{path}: format tag {tag}, {bits} bits; expected 32-bit float')
    return rate, channels, list(struct.unpack(f'<{len(data) // 4}f', data[:len(data) // 4 * 4]))
