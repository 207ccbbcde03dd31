#!/usr/bin/env python3
"""check_gallery.py: builds a reduced preview gallery and checks it as a reader would meet it.

    check_gallery.py --host NEVIKHOST --plugin PLUGIN --out DIR [--programs N] [--max-seconds S]
    check_gallery.py --check-only --host NEVIKHOST --out DIR   (an existing gallery, e.g. the full one)

1. `nevikhost render --all-factory DIR` with a few programs and short renders; its stdout names
   every program it rendered ("program: FOLDER<TAB>CATEGORY<TAB>NAME").
2. index.html, read with Python's HTML parser (references decoded as a browser decodes them):
   every rendered program is listed once, under its category's heading, with its name, its
   pictures and three recordings; categories in the order the programs came; no script, nothing
   from outside.
3. Every file the page names lies inside DIR and exists; every recording decodes to its end with
   libsndfile (`nevikhost decode`); every PNG is whole (chunks, CRCs, image data of the size its
   header gives); every SVG is well-formed XML with an <svg> root.
4. The check must be able to fail: damaged copies of the gallery (a recording missing, a
   recording that does not decode, a cut PNG, a program left off the page, a path out of the
   folder) must each be refused.
Exit code 0 when everything holds; the failures are printed.
"""

import argparse
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib


class Page(html.parser.HTMLParser):
    """The parts of index.html the check needs."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.categories = []      # h2 texts in order
        self.programs = []        # dicts: id, category, name, images, audio
        self.sources = []         # audio outside any program
        self.scripts = 0
        self.links = []           # every src and href
        self._text_into = None    # ('category' | 'name', buffer)
        self._program = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ('src', 'href'):
            if attrs.get(key) is not None:
                self.links.append(attrs[key])
        if tag == 'script':
            self.scripts += 1
        elif tag == 'h2':
            self._text_into = ('category', [])
        elif tag == 'article' and 'program' in (attrs.get('class') or '').split():
            self._program = {'id': attrs.get('id'), 'category': self.categories[-1] if self.categories else None,
                             'name': None, 'images': [], 'audio': []}
            self.programs.append(self._program)
        elif tag == 'h3' and self._program is not None and attrs.get('class') == 'name':
            self._text_into = ('name', [])
        elif tag == 'img' and self._program is not None:
            self._program['images'].append(attrs.get('src'))
        elif tag == 'audio':
            (self._program['audio'] if self._program is not None else self.sources).append(attrs.get('src'))

    def handle_endtag(self, tag):
        if tag in ('h2', 'h3') and self._text_into:
            kind, text = self._text_into
            if kind == 'category':
                self.categories.append(''.join(text))
            else:
                self._program['name'] = ''.join(text)
            self._text_into = None
        elif tag == 'article':
            self._program = None

    def handle_data(self, data):
        if self._text_into:
            self._text_into[1].append(data)


def png_problem(path):
    """None when the PNG is whole, else the reason."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        return 'no PNG signature'
    at, idat, header, ended = 8, b'', None, False
    while at + 12 <= len(data):
        size, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if len(body) != size or at + 12 + size > len(data):
            return 'chunk %r runs past the end' % kind
        if zlib.crc32(kind + body) != struct.unpack('>I', data[at + 8 + size:at + 12 + size])[0]:
            return 'bad CRC in %r' % kind
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            ended = True
            break
        at += 12 + size
    if not header or not ended:
        return 'no IHDR or no IEND'
    width, height, depth, colour, _, _, interlace = header
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as e:
        return 'image data does not inflate: %s' % e
    if interlace == 0:
        channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour, 0)
        expected = height * (1 + (width * depth * channels + 7) // 8)
        if len(pixels) != expected:
            return 'image data of %d bytes, %dx%d needs %d' % (len(pixels), width, height, expected)
    return None


def check(host, folder, rendered):
    """The problems of the gallery in `folder`; `rendered` lists (folder, category, name)."""
    problems = []
    index = os.path.join(folder, 'index.html')
    if not os.path.isfile(index):
        return ['no index.html']
    page = Page()
    page.feed(open(index, encoding='utf-8').read())
    page.close()

    # Every rendered program, once, under its category, complete.
    listed = {p['id']: p for p in page.programs}
    if len(listed) != len(page.programs):
        problems.append('a program is listed twice')
    expected_categories = []
    for program_folder, category, name in rendered:
        if category not in expected_categories:
            expected_categories.append(category)
        entry = listed.get(program_folder)
        if entry is None:
            problems.append('%s/%s is not on the page' % (category, name))
            continue
        if entry['name'] != name or entry['category'] != category:
            problems.append('%s is listed as %r under %r, rendered as %r under %r' % (
                program_folder, entry['name'], entry['category'], name, category))
        if len(entry['images']) != 2 or len(entry['audio']) != 3:
            problems.append('%s has %d pictures and %d recordings (2 and 3 expected)' % (
                program_folder, len(entry['images']), len(entry['audio'])))
    if len(page.programs) != len(rendered):
        problems.append('the page lists %d programs, %d were rendered' % (len(page.programs), len(rendered)))
    if page.categories != expected_categories:
        problems.append('categories %r, expected %r' % (page.categories, expected_categories))
    if len(page.sources) != 3:
        problems.append('%d dry sources (3 expected)' % len(page.sources))
    if page.scripts:
        problems.append('the page has scripts')

    # Every file named: inside the folder, present, readable as what it claims to be.
    root = os.path.realpath(folder)
    recordings = []
    for link in page.links:
        if link.startswith('#'):
            continue
        if '://' in link or link.startswith('/'):
            problems.append('%s is not a relative file name' % link)
            continue
        path = os.path.realpath(os.path.join(folder, link))
        if os.path.commonpath([root, path]) != root:
            problems.append('%s leads out of the gallery' % link)
        elif not os.path.isfile(path) or os.path.getsize(path) == 0:
            problems.append('%s is missing or empty' % link)
        elif link.endswith('.ogg'):
            recordings.append(path)
        elif link.endswith('.png'):
            problem = png_problem(path)
            if problem:
                problems.append('%s: %s' % (link, problem))
        elif link.endswith('.svg'):
            try:
                if not ElementTree.parse(path).getroot().tag.endswith('svg'):
                    problems.append('%s: the root is not <svg>' % link)
            except ElementTree.ParseError as e:
                problems.append('%s: %s' % (link, e))
        else:
            problems.append('%s: a file of an unexpected kind' % link)
    # All at once; one by one only after a failure, so that every failing file is named.
    if recordings and subprocess.run([host, 'decode'] + recordings, capture_output=True).returncode != 0:
        for path in recordings:
            run = subprocess.run([host, 'decode', path], capture_output=True, text=True)
            if run.returncode != 0:
                problems.append('%s does not decode: %s' % (os.path.relpath(path, folder), run.stderr.strip()))
    return problems


def rendered_programs(stdout):
    programs = []
    for line in stdout.splitlines():
        if line.startswith('program: '):
            programs.append(tuple(line[len('program: '):].split('\t', 2)))
    return programs


def damaged_copies(folder, rendered):
    """(what, how to damage a copy) cases the check must refuse."""
    first = rendered[0][0]

    def remove_recording(copy):
        os.remove(os.path.join(copy, first, 'drums.ogg'))

    def garble_recording(copy):
        with open(os.path.join(copy, first, 'speech.ogg'), 'r+b') as f:
            f.seek(0)
            f.write(b'\0' * 64)

    def cut_picture(copy):
        path = os.path.join(copy, first, 'spectrogram.png')
        data = open(path, 'rb').read()
        open(path, 'wb').write(data[:len(data) // 2])

    def drop_program(copy):
        path = os.path.join(copy, 'index.html')
        text = open(path, encoding='utf-8').read()
        start = text.index('<article class="program" id="%s"' % first)
        open(path, 'w', encoding='utf-8').write(text[:start] + text[text.index('</article>', start) + 10:])

    def escape_folder(copy):
        path = os.path.join(copy, 'index.html')
        text = open(path, encoding='utf-8').read()
        open(path, 'w', encoding='utf-8').write(text.replace('src="%s/decay.svg"' % first, 'src="../%s/decay.svg"' % first))

    return [('a recording missing', remove_recording), ('a recording that does not decode', garble_recording),
            ('a cut PNG', cut_picture), ('a program left off the page', drop_program),
            ('a path out of the folder', escape_folder)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--host', required=True)
    parser.add_argument('--plugin')
    parser.add_argument('--out', required=True)
    parser.add_argument('--programs', default='3')
    parser.add_argument('--max-seconds', default='0.6')
    parser.add_argument('--check-only', action='store_true')
    args = parser.parse_args()

    if args.check_only:
        # The programs the gallery itself lists in figures.tsv (category, name, folder first).
        lines = open(os.path.join(args.out, 'figures.tsv'), encoding='utf-8').read().splitlines()[1:]
        rendered = []
        for line in lines:
            category, name, program_folder = line.split('\t')[:3]
            rendered.append((program_folder, category, name))
    else:
        shutil.rmtree(args.out, ignore_errors=True)
        command = [args.host, 'render', '--all-factory', args.out, '--programs', args.programs,
                   '--max-seconds', args.max_seconds, args.plugin]
        run = subprocess.run(command, capture_output=True, text=True)
        sys.stdout.write(run.stdout)
        if run.returncode != 0:
            sys.exit('FAIL: %s exited with %d:\n%s' % (' '.join(command), run.returncode, run.stderr))
        rendered = rendered_programs(run.stdout)
        if len(rendered) != int(args.programs) or 'programs: %d' % len(rendered) not in run.stdout:
            sys.exit('FAIL: %d programs rendered, %s asked' % (len(rendered), args.programs))

    problems = check(args.host, args.out, rendered)
    for problem in problems:
        print('FAIL: ' + problem)
    if problems:
        sys.exit(1)
    print('gallery ok: %d programs, every named file present and readable' % len(rendered))
    if args.check_only:
        return

    with tempfile.TemporaryDirectory() as scratch:
        for what, damage in damaged_copies(args.out, rendered):
            copy = os.path.join(scratch, 'gallery')
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(args.out, copy)
            damage(copy)
            found = check(args.host, copy, rendered)
            if not found:
                sys.exit('FAIL: the check accepts a gallery with %s' % what)
            print('refused, %s: %s' % (what, found[0]))


if __name__ == '__main__':
    main()
