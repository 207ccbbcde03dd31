#!/usr/bin/env python3
"""The LV2 bundle as Debian's lilv tools see it (lv2ls, lv2info), against the VST build.

  lilv_listing.py --bundle-parent DIR --host NEVIKHOST --vst NevikVerb.so --programs DIR... [--ui]

Checks: lv2ls lists the plug-in; lv2info shows stereo audio in and out, one control input per host
parameter of the VST build (`nevikhost info`) with the same name, in the same order, each default
inside its range, the latency output; one preset per factory program file (the folders given) with
the category in its label; and, with --ui, the X11 UI.
"""
import argparse, os, re, subprocess, sys

PLUGIN = 'urn:nevikcode:nevikverb'


def run(command, env=None):
    result = subprocess.run(command, env=env, capture_output=True, text=True, errors='replace')
    if result.returncode != 0:
        sys.exit(f'{command[0]} failed ({result.returncode}):\n{result.stderr}')
    return result.stdout


def ports(info):
    """lv2info's port blocks as dicts: index, types, symbol, name, minimum, maximum, default."""
    found = []
    pieces = re.split(r'\n\tPort (\d+):\n', info)
    for index, block in zip(pieces[1::2], pieces[2::2]):
        port = {'index': int(index), 'types': set(re.findall(r'lv2core#(\w+Port)', block))}
        for key in ('Symbol', 'Name', 'Minimum', 'Maximum', 'Default'):
            match = re.search(rf'\t\t{key}:\s+(.*)', block)
            if match:
                port[key.lower()] = match.group(1).strip()
        found.append(port)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--bundle-parent', required=True)
    parser.add_argument('--host', required=True)
    parser.add_argument('--vst', required=True)
    parser.add_argument('--programs', nargs='+', required=True)
    parser.add_argument('--ui', action='store_true')
    args = parser.parse_args()
    env = dict(os.environ, LV2_PATH=os.path.abspath(args.bundle_parent))
    failures = []

    if PLUGIN not in run(['lv2ls'], env).split():
        sys.exit(f'lv2ls does not list {PLUGIN} in {args.bundle_parent}')
    info = run(['lv2info', PLUGIN], env)

    names = re.findall(r'^param\.\d+: (.*)$', run([args.host, 'info', args.vst]), re.M)
    listed = ports(info)
    audio = [(p['symbol'], p['types']) for p in listed if 'AudioPort' in p['types']]
    if audio != [('in_l', {'AudioPort', 'InputPort'}), ('in_r', {'AudioPort', 'InputPort'}),
                 ('out_l', {'AudioPort', 'OutputPort'}), ('out_r', {'AudioPort', 'OutputPort'})]:
        failures.append(f'audio ports: {audio}')
    controls = [p for p in listed if p['types'] == {'ControlPort', 'InputPort'}]
    if [p['name'] for p in controls] != names or len(names) != 19:
        failures.append(f'control inputs {[p["name"] for p in controls]} are not the host parameters {names}')
    for p in controls:
        low, high, default = float(p['minimum']), float(p['maximum']), float(p['default'])
        if not low <= default <= high:
            failures.append(f'{p["symbol"]}: default {default} outside {low}..{high}')
    outputs = [p['symbol'] for p in listed if p['types'] == {'ControlPort', 'OutputPort'}]
    if outputs != ['latency'] or 'Has latency:       yes' not in info:
        failures.append(f'control outputs {outputs}: expected the latency port alone')

    programs = sorted(os.path.relpath(os.path.join(d, f), top).replace(os.sep, '/')
                      for top in args.programs for d, _, files in os.walk(top) for f in files if f.endswith('.fxp'))
    presets = re.search(r'\tPresets: \n((?:\t {9}.*\n)*)', info + '\n')
    labels = presets.group(1).split('\n\t' + ' ' * 9) if presets else []
    labels = [label.strip() for label in labels if label.strip()]
    if len(labels) != len(programs):
        failures.append(f'{len(labels)} presets for {len(programs)} factory programs')
    if any(' / ' not in label for label in labels):
        failures.append('a preset label without its category: ' + ', '.join(l for l in labels if ' / ' not in l))

    if args.ui and not re.search(r'UIs:\n\t\t' + re.escape(PLUGIN) + r'#ui\n\t\t\tClass:\s+http://lv2plug.in/ns/extensions/ui#X11UI',
                                 info):
        failures.append('no X11 UI listed')

    for failure in failures:
        print('FAILED:', failure)
    if failures:
        return 1
    print(f'{PLUGIN}: {len(controls)} control inputs named as the host parameters, {len(labels)} presets')
    return 0


if __name__ == '__main__':
    sys.exit(main())
