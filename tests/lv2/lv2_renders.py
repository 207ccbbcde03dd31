#!/usr/bin/env python3
"""Renders through the LV2 plug-in against renders through the VST build (nevikhost).

  lv2_renders.py lv2apply --bundle-parent DIR --host NEVIKHOST --vst NevikVerb.so --work DIR
      lv2apply (Debian's lilv-utils) renders the input through the plug-in with every port at its
      default, which is the program of a new instance; nevikhost renders the same input through
      the VST build's new instance. The two agree within 1e-6.
  lv2_renders.py presets --bundle-parent DIR --host NEVIKHOST --vst NevikVerb.so --lilv-host LILV_HOST
                 --programs DIR... --work DIR
      our lilv host (lilv_host presets) loads every preset as hosts do and renders the input; each
      render is finite, within the output clamp, and within 1e-6 of nevikhost's render of the
      factory program file the preset was made from.

The input (48 kHz, stereo, 32-bit float): an impulse on each side, a burst of noise, then silence
for the tail. Both hosts run blocks of 512 frames.
"""
import argparse, math, os, random, subprocess, sys, urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support', 'hosts'))
import float_wav  # noqa: E402

PLUGIN = 'urn:nevikcode:nevikverb'
PRESET_PREFIX = PLUGIN + ':preset:'
TOLERANCE = 1e-6
OUTPUT_CLAMP = 4.0  # the engine holds its outputs to +-4 (engine/sample_loop.h)
RATE = 48000

# The nine characters program files write as references (library/file_name_encoding.h).
FILE_NAME_REFERENCES = {'&#34;': '"', '&#42;': '*', '&#47;': '/', '&#58;': ':', '&lt;': '<', '&gt;': '>',
                        '&#63;': '?', '&#92;': '\\', '&#124;': '|'}


def read_wav(path):
    """The samples of a 32-bit float WAV as one interleaved list."""
    try:
        return float_wav.read(path)[2]
    except ValueError as error:
        sys.exit(str(error))


def make_input(path, seconds=2.5):
    frames = int(RATE * seconds)
    left, right = [0.0] * frames, [0.0] * frames
    left[0], right[int(0.01 * RATE)] = 1.0, 0.7
    noise = random.Random(20261214)
    for i in range(int(0.3 * RATE), int(0.55 * RATE)):
        left[i], right[i] = noise.uniform(-0.25, 0.25), noise.uniform(-0.25, 0.25)
    float_wav.write(path, RATE, [left, right])


def run(command, env=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, errors='replace')
    if result.returncode != 0:
        sys.exit(f'{" ".join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}')
    return result.stdout


def vst_render(args, input_path, output_path, program=None):
    command = [args.host, '--block', '512', 'render', '--tail', '0']
    if program:
        command += ['--program', program]
    run(command + [args.vst, input_path, output_path])


def difference(a, b):
    if len(a) != len(b):
        return math.inf
    return max((abs(x - y) for x, y in zip(a, b)), default=0.0)


def check_lv2apply(args, env):
    source = os.path.join(args.work, 'input.wav')
    make_input(source)
    vst = os.path.join(args.work, 'vst.wav')
    lv2 = os.path.join(args.work, 'lv2apply.wav')
    vst_render(args, source, vst)
    run(['lv2apply', '-i', source, '-o', lv2, PLUGIN], env)
    a, b, dry = read_wav(vst), read_wav(lv2), read_wav(source)
    worst = difference(a, b)
    if worst > TOLERANCE:
        print(f'FAILED: lv2apply and nevikhost differ by {worst} ({len(a)} and {len(b)} samples)')
        return 1
    if difference(b, dry) < 1e-3:
        print('FAILED: the render is the input: the plug-in did nothing')
        return 1
    print(f'lv2apply agrees with nevikhost within {worst:.3g} over {len(a) // 2} frames')
    return 0


def preset_uri(category, file_name):
    def decode(text):
        for reference, character in FILE_NAME_REFERENCES.items():
            text = text.replace(reference, character)
        return text
    name = decode(os.path.splitext(file_name)[0])
    quote = lambda text: urllib.parse.quote(decode(text), safe='-._~()')
    return PRESET_PREFIX + quote(category) + '/' + quote(name)


def check_presets(args, env):
    source = os.path.join(args.work, 'input.wav')
    make_input(source, seconds=1.5)
    folder = os.path.join(args.work, 'lv2')
    os.makedirs(folder, exist_ok=True)
    print(run([args.lilv_host, 'presets', source, folder], env).strip())
    rendered = {}
    for line in open(os.path.join(folder, 'presets.txt')):
        wav, uri = line.rstrip('\n').split('\t')
        rendered[uri] = os.path.join(folder, wav)

    programs = []
    for top in args.programs:
        for directory, _, files in os.walk(top):
            category = 'Factory' if os.path.samefile(directory, top) else os.path.basename(directory)
            programs += [(preset_uri(category, f), os.path.join(directory, f)) for f in files if f.endswith('.fxp')]
    failures = []
    if sorted(uri for uri, _ in programs) != sorted(rendered):
        failures.append(f'presets {sorted(set(rendered) ^ set(u for u, _ in programs))} do not match the program files')
    worst = 0.0
    for uri, program in sorted(programs):
        if uri not in rendered:
            continue
        samples = read_wav(rendered[uri])
        if not all(math.isfinite(x) and abs(x) <= OUTPUT_CLAMP for x in samples):
            failures.append(f'{uri}: samples not finite or beyond +-{OUTPUT_CLAMP}')
        vst = os.path.join(args.work, 'vst.wav')
        vst_render(args, source, vst, program)
        difference_to_vst = difference(samples, read_wav(vst))
        worst = max(worst, difference_to_vst)
        if difference_to_vst > TOLERANCE:
            failures.append(f'{uri}: differs from the VST render of {program} by {difference_to_vst}')
    for failure in failures:
        print('FAILED:', failure)
    if failures:
        return 1
    print(f'{len(programs)} presets: finite, bounded, within {worst:.3g} of the VST renders')
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('mode', choices=['lv2apply', 'presets'])
    parser.add_argument('--bundle-parent', required=True)
    parser.add_argument('--host', required=True)
    parser.add_argument('--vst', required=True)
    parser.add_argument('--lilv-host')
    parser.add_argument('--programs', nargs='*', default=[])
    parser.add_argument('--work', required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ, LV2_PATH=os.path.abspath(args.bundle_parent))
    return check_lv2apply(args, env) if args.mode == 'lv2apply' else check_presets(args, env)


if __name__ == '__main__':
    sys.exit(main())
