#!/usr/bin/env python3
"""Fails when a block of six lines or more is repeated between the reply and list tables of
the gateway client (the ReplyRow and ListRow tables of gateway/, the operations' above all)
or between the library handle owners (platform/owners/*.h): a block written twice is a row
or an owner that belongs in one place.

    check_repeats.py SOURCE_ROOT   prints each repeated block and exits 1 when there is one
    check_repeats.py --self-test   runs the check on small trees with and without repeats
"""
import glob
import os
import re
import sys
import tempfile

BLOCK = 6
TABLE_START = re.compile(r'^\s*(static\s+)?const\s+std::vector<\s*(ReplyRow|ListRow|\w*Row)\b')


def table_blocks(path):
    """The reply and list tables of an operation file, each as a list of (line, text)."""
    blocks, current = [], None
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            if current is None and TABLE_START.match(line):
                current = []
            if current is not None:
                current.append((number, line.strip()))
                if line.strip().startswith('};'):
                    blocks.append(current)
                    current = None
    return blocks


def whole_file(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return [[(n, l.strip()) for n, l in enumerate(f, 1)]]


def repeats(root):
    pieces = []  # (path, lines)
    for path in sorted(glob.glob(os.path.join(root, 'gateway/**/*.cpp'), recursive=True)):
        pieces += [(path, b) for b in table_blocks(path)]
    for path in sorted(glob.glob(os.path.join(root, 'platform/owners/*.h'))):
        pieces += [(path, b) for b in whole_file(path)]
    first_seen, found = {}, []
    for index, (path, lines) in enumerate(pieces):
        text = [(n, l) for n, l in lines
                if l and not l.startswith('//') and l not in ('{', '}', '};')]
        for k in range(len(text) - BLOCK + 1):
            window = tuple(l for _, l in text[k:k + BLOCK])
            where = (index, path, text[k][0])
            earlier = first_seen.setdefault(window, where)
            if earlier[0] != index:
                found.append('%s:%d repeats %s:%d:\n    %s' % (
                    os.path.relpath(path, root), text[k][0],
                    os.path.relpath(earlier[1], root), earlier[2], '\n    '.join(window)))
    return found


def self_test():
    rows = ''.join('    {"m%d", &R::m%d, nullptr, Checked::kNo},\n' % (i, i) for i in range(7))
    cases = [
        ('tables that differ', {
            'gateway/operations/a.cpp': 'const std::vector<ReplyRow<A>> kA = {\n' + rows + '};\n',
            'gateway/operations/b.cpp': 'const std::vector<ReplyRow<B>> kB = {\n' +
            rows.replace('R::', 'S::') + '};\n'}, False),
        ('a table written twice', {
            'gateway/operations/a.cpp': 'const std::vector<ReplyRow<A>> kA = {\n' + rows + '};\n',
            'gateway/operations/b.cpp': 'const std::vector<ReplyRow<B>> kB = {\n' + rows + '};\n'},
         True),
        ('code outside the tables is not compared', {
            'gateway/operations/a.cpp': rows,
            'gateway/operations/b.cpp': rows}, False),
        ('an owner written twice', {
            'platform/owners/a.h': rows,
            'platform/owners/b.h': rows}, True),
    ]
    failures = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as f:
                    f.write(text)
            got = bool(repeats(root))
        print('%s: %s' % ('ok' if got == expected else 'FAILED', name))
        failures += got != expected
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = repeats(argv[1])
    for f in found:
        print(f)
    if found:
        return 1
    print('no block of %d lines is repeated between the reply tables or the handle owners' % BLOCK)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
