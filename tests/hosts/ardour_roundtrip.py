#!/usr/bin/env python3
"""ardour_roundtrip.py: the Linux plug-in in Ardour 7 (Debian), headless, saved and reloaded.

    ardour_roundtrip.py --plugin NevikVerb.so --work DIR [--timeout SECONDS]

Everything runs in DIR (emptied first): HOME is DIR/home, so Ardour's configuration and plug-in
cache stay there, and Ardour finds the plug-in through LXVST_PATH, a folder holding only a copy
of it. Ardour runs with its "None (Dummy)" audio backend and no display; the session steps are
ardour_session.lua run by ardour7-lua, each in a process of its own.

1. Scan: Ardour's VST 2 scanner (ardour-vst-scanner) writes its cache file for the plug-in;
   the cache must name it (NevikVerb ...) with two inputs and two outputs.
2. Session: a new session with one stereo track; its playlist gets one region of a known input
   (a 0.25 s stereo noise burst, then silence), written here as two mono float WAVs in the
   session's audio folder and entered in the session file as Ardour enters a recorded take
   (ardour7-lua has no file import without the editor).
3. First: the plug-in inserted with its default program, freeze switched on and wet set through
   Ardour, the session saved, every parameter printed, the track rendered through the plug-in.
4. Reload: the saved session loaded in a new process, every parameter printed, rendered again.
5. Checks: every parameter equal before and after; the two renders equal sample for sample;
   each differs from the input by more than -20 dB of the input's level (the effect is on, not
   bypassed) and is not silent.
A step that does not finish within --timeout (Ardour hangs now and then by itself) is killed and
run once more from the session as it was before the step; the output says so.
Prints "SKIPPED: ..." and exits 0 when Ardour is not installed (tools/setup-debian.sh installs it).
Exit code 0 when every check holds; the failures are printed.
"""

import argparse
import math
import os
import random
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support', 'hosts'))
import float_wav  # noqa: E402

ARDOUR_LUA = 'ardour7-lua'
SCANNER = '/usr/lib/ardour7/ardour-vst-scanner'
ARDOUR_LIBS = '/usr/lib/ardour7'
HERE = os.path.dirname(os.path.abspath(__file__))

RATE = 48000
INPUT_FRAMES = RATE            # 1 s of input: the burst, then silence
BURST_FRAMES = RATE // 4
RENDER_FRAMES = RATE * 3 // 2  # the input and half a second of tail
SESSION = 'roundtrip'
TRACK = 'NevikVerb track'
# Set through Ardour before saving, as parameter index=value: freeze (a switch) on, wet to 0.6.
# Freeze rather than bypass: with bypass on the render would be the input, and the check that the
# effect is on would tell nothing.
SET_PARAMETERS = '4=1,1=0.6'
# Ardour 7 keeps audio times in superclock ticks, 282240000 a second: 5880 a sample at 48 kHz.
SUPERCLOCK_PER_SAMPLE = 282240000 // RATE


class Failed(Exception):
    pass


class Hung(Failed):
    """A step of Ardour's that did not finish in its time (the process group is killed)."""


# [SECTION] WAV files (32-bit float, mono: Ardour's takes are one file a side)
def write_float_wav(path, samples):
    float_wav.write(path, RATE, [samples])


def read_float_wav(path):
    """The samples of a mono 32-bit float WAV (WAVE_FORMAT_IEEE_FLOAT or EXTENSIBLE)."""
    try:
        rate, channels, samples = float_wav.read(path)
    except ValueError as error:
        raise Failed(str(error))
    if channels != 1 or rate != RATE:
        raise Failed(f'{path}: {channels} channels at {rate} Hz; expected mono at {RATE} Hz')
    return samples


def make_input():
    """The known input: a noise burst, different on each side, then silence."""
    noise = random.Random(20261214)
    channels = []
    for gain in (0.5, 0.4):
        burst = [gain * (2 * noise.random() - 1) for _ in range(BURST_FRAMES)]
        channels.append(burst + [0.0] * (INPUT_FRAMES - BURST_FRAMES))
    return channels


# [SECTION] Steps
def run_step(env, work, args, timeout, log_name):
    """ardour7-lua ardour_session.lua ARGS; returns its 'key: value' lines. Raises Hung after
    killing the whole process group when it does not finish within `timeout` seconds."""
    command = [ARDOUR_LUA, os.path.join(HERE, 'ardour_session.lua')] + args
    with open(os.path.join(work, log_name), 'w') as log:
        process = subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.PIPE, stderr=log,
                                   text=True, start_new_session=True)
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise Hung(f'{args[0]} step: Ardour did not finish within {timeout} s')
    lines = {}
    for line in out.splitlines():
        key, sep, value = line.partition(': ')
        if sep:
            lines[key] = value
    if process.returncode != 0 or out.count('\n') == 0:
        with open(os.path.join(work, log_name)) as log:
            raise Failed(f'{args[0]} step: exit code {process.returncode}\n{out}{log.read()[-3000:]}')
    return lines


def run_step_with_retry(env, work, session_dir, args, timeout, name):
    """A step that renders: killed after `timeout` and run once more from the session as it was."""
    backup = session_dir + '.before-' + name
    shutil.copytree(session_dir, backup)
    for attempt in (1, 2):
        try:
            return run_step(env, work, args, timeout, f'{name}-{attempt}.log')
        except Hung:
            if attempt == 2:
                raise Failed(f'{name} step: Ardour did not finish within {timeout} s, twice')
            print(f'NOTE: {name} step: Ardour did not finish within {timeout} s (it hangs now and '
                  f'then by itself); killed, trying once more from the session as it was')
            shutil.rmtree(session_dir)
            shutil.copytree(backup, session_dir)


def scan(env, lxvst, work):
    """Ardour's scanner on the plug-in; returns the name its cache file gives."""
    plugin = os.path.join(lxvst, 'NevikVerb.so')
    try:
        result = subprocess.run([SCANNER, '--force', plugin], env=env, cwd=work, capture_output=True,
                                text=True, timeout=60)
    except subprocess.TimeoutExpired:
        raise Failed('ardour-vst-scanner did not finish within 60 s')
    print(result.stdout.strip())
    if result.returncode != 0:
        raise Failed(f'ardour-vst-scanner: exit code {result.returncode}\n{result.stderr}')
    cache_dir = os.path.join(env['HOME'], '.cache', 'ardour7', 'vst')
    caches = [os.path.join(cache_dir, f) for f in os.listdir(cache_dir) if f.endswith('.v2i')] \
        if os.path.isdir(cache_dir) else []
    if len(caches) != 1:
        raise Failed(f'ardour-vst-scanner: expected one cache file in {cache_dir}, found {len(caches)}')
    cache = ElementTree.parse(caches[0]).getroot()
    infos = cache.findall('VST2Info')
    if cache.get('binary') != plugin or len(infos) != 1:
        raise Failed(f'{caches[0]}: expected one plug-in from {plugin}:\n{ElementTree.tostring(cache).decode()}')
    info = infos[0].attrib
    if not info.get('name', '').startswith('NevikVerb') or (info.get('n_inputs'), info.get('n_outputs')) != ('2', '2'):
        raise Failed(f'{caches[0]}: the scanner reports {info}')
    print(f'scan: {os.path.basename(caches[0])}: {info["name"]}, id {info["id"]}, category {info["category"]}, '
          f'{info["n_inputs"]} in, {info["n_outputs"]} out')
    return info['name']


def audio_folder(session_dir):
    """Where the session keeps its takes (Ardour refuses a session with more than one)."""
    interchange = os.path.join(session_dir, 'interchange')
    folders = os.listdir(interchange)
    if len(folders) != 1:
        raise Failed(f'{interchange}: expected the one folder Ardour made, found {folders}')
    return os.path.join(interchange, folders[0], 'audiofiles')


def put_input_on_track(session_dir, channels):
    """The input as a region of the track's playlist: two mono sources (one per side) in the
    session's audio folder, entered in the session file as Ardour enters a recorded take."""
    audio = audio_folder(session_dir)
    os.makedirs(audio, exist_ok=True)
    path = os.path.join(session_dir, SESSION + '.ardour')
    tree = ElementTree.parse(path)
    root = tree.getroot()
    ids = [int(e.get('id')) for e in root.iter() if (e.get('id') or '').isdigit()]
    source_ids = [str(max(ids) + 1000 + i) for i in range(2)]
    sources = root.find('Sources')
    for side, samples, source_id in zip(('L', 'R'), channels, source_ids):
        name = f'input%{side}.wav'
        write_float_wav(os.path.join(audio, name), samples)
        ElementTree.SubElement(sources, 'Source', {
            'name': name, 'type': 'audio', 'flags': '', 'id': source_id, 'natural-position': 'a0',
            'captured-for': TRACK, 'channel': '0', 'origin': '', 'gain': '1'})
    playlist = [p for p in root.find('Playlists') if p.get('name') == TRACK]
    if len(playlist) != 1:
        raise Failed(f'{path}: no playlist named {TRACK}')
    length = f'a{INPUT_FRAMES * SUPERCLOCK_PER_SAMPLE}@a0'
    ElementTree.SubElement(playlist[0], 'Region', {
        'name': 'input', 'id': str(max(ids) + 1002), 'type': 'audio', 'channels': '2',
        'start': 'a0', 'length': length, 'sync-position': 'a0',
        'ancestral-start': 'a0', 'ancestral-length': 'a0@a0', 'stretch': '1', 'shift': '1',
        'whole-file': '0', 'muted': '0', 'opaque': '1', 'scale-amplitude': '1', 'envelope-active': '0',
        'default-fade-in': '0', 'default-fade-out': '0', 'fade-in-active': '0', 'fade-out-active': '0',
        'source-0': source_ids[0], 'source-1': source_ids[1],
        'master-source-0': source_ids[0], 'master-source-1': source_ids[1]})
    tree.write(path, encoding='UTF-8', xml_declaration=True)


# [SECTION] Checks
def parameters(lines):
    count = int(lines.get('params', '0'))
    return [lines.get(f'param.{i}') for i in range(count)]


def level_db(samples):
    energy = sum(s * s for s in samples)
    return 10 * math.log10(energy / len(samples)) if energy > 0 else -math.inf


def check(before, after, renders, channels):
    """renders: (before, after), each a pair of sides."""
    failures = []
    params_before, params_after = parameters(before), parameters(after)
    if not params_before or len(params_before) != len(params_after):
        failures.append(f'parameter counts: {len(params_before)} before, {len(params_after)} after the reload')
    for i, (b, a) in enumerate(zip(params_before, params_after)):
        print(f'param.{i}: {b} -> {a}' + ('' if a == b else '   DIFFERS'))
        if a != b:
            failures.append(f'param.{i} changed over save and reload: {b} -> {a}')
    first, second = renders
    if any(len(side) != RENDER_FRAMES for side in first + second):
        return failures + [f'render lengths {[len(side) for side in first + second]}, expected {RENDER_FRAMES}']
    largest = max(abs(x - y) for c in range(2) for x, y in zip(first[c], second[c]))
    print(f'renders: {RENDER_FRAMES} frames a side; largest difference between them {largest:.3g}')
    if largest != 0:
        failures.append(f'the render after the reload differs from the one before by up to {largest:.3g}')
    for label, render in (('before', first), ('after', second)):
        for c in range(2):
            residual = [r - x for r, x in zip(render[c], channels[c])]
            margin = level_db(residual) - level_db(channels[c])
            print(f'render {label} the reload, side {c}: level {level_db(render[c]):.1f} dB, '
                  f'minus the input {margin:.1f} dB relative to the input')
            if not level_db(render[c]) > -60:
                failures.append(f'the render {label} the reload is silent on side {c}')
            elif not margin > -20:
                failures.append(f'the render {label} the reload is the input on side {c} '
                                f'(difference {margin:.1f} dB): the effect is not on')
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--plugin', required=True)
    parser.add_argument('--work', required=True)
    parser.add_argument('--timeout', type=float, default=45, help='seconds for a step of Ardour\'s')
    options = parser.parse_args()
    if shutil.which(ARDOUR_LUA) is None or not os.path.exists(SCANNER):
        print(f'SKIPPED: Ardour 7 is not installed ({ARDOUR_LUA}, {SCANNER}; Debian: ardour)')
        return 0

    work = os.path.abspath(options.work)
    shutil.rmtree(work, ignore_errors=True)
    home, lxvst = os.path.join(work, 'home'), os.path.join(work, 'lxvst')
    for d in (home, lxvst):
        os.makedirs(d)
    # A copy dated a minute back, not a link: Ardour takes its scanner's cache for the plug-in only
    # when the cache is strictly newer than the module, to the second, and a module just built
    # (the test command builds it right before this test) shares its second with the scan.
    module = os.path.join(lxvst, 'NevikVerb.so')
    shutil.copyfile(os.path.abspath(options.plugin), module)
    a_minute_back = os.stat(module).st_mtime - 60
    os.utime(module, (a_minute_back, a_minute_back))
    env = dict(os.environ, HOME=home, LXVST_PATH=lxvst, XDG_CONFIG_HOME=os.path.join(home, '.config'),
               XDG_CACHE_HOME=os.path.join(home, '.cache'))
    env.pop('DISPLAY', None)

    try:
        name = scan(dict(env, LD_LIBRARY_PATH=ARDOUR_LIBS), lxvst, work)
        session_dir = os.path.join(work, 'session')
        run_step(env, work, ['create', session_dir, SESSION], options.timeout, 'create.log')
        channels = make_input()
        put_input_on_track(session_dir, channels)
        before = run_step_with_retry(env, work, session_dir,
                                     ['first', session_dir, SESSION, name, SET_PARAMETERS, 'before', str(RENDER_FRAMES)],
                                     options.timeout, 'first')
        print(f'first: {before.get("plugin")}; set {SET_PARAMETERS}; render {before.get("render")}')
        after = run_step_with_retry(env, work, session_dir,
                                    ['reload', session_dir, SESSION, 'after', str(RENDER_FRAMES)], options.timeout, 'reload')
        print(f'reload: render {after.get("render")}')
        audio = audio_folder(session_dir)
        renders = [[read_float_wav(os.path.join(audio, f'{take}%{side}.wav')) for side in 'LR']
                   for take in ('before', 'after')]
        failures = check(before, after, renders, [side + [0.0] * (RENDER_FRAMES - INPUT_FRAMES) for side in channels])
    except Failed as e:
        failures = [str(e)]
    for f in failures:
        print('FAIL: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
