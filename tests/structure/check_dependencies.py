#!/usr/bin/env python3
"""Checks that the includes of the production code keep the house rules:

- dependencies point down: a subsystem includes only the subsystems below it;
- gateway/ includes nothing of service/, dialogs/ or platform/ui/ and no wx header, and
  service/ no window header (platform/ui/, dialogs/, wx);
- a file outside a subsystem includes only that subsystem's face, <subsystem>/<subsystem>.h
  (platform/ui/ui.h for the window layer; hosts also service/vemtora.h); the one exception
  are the library handle owners of platform/owners/, which bring their library's header and
  so are included only where that library is used;
- no face brings a library header (jsoncpp, libcurl, OpenSSL, iconv) with it, followed
  through every project header it includes, nor a wx header unless it is a window face.

Tests and benchmarks may reach inside a subsystem to test a unit, so they are not checked.

    check_dependencies.py SOURCE_ROOT   prints each break and exits 1 when there is one
    check_dependencies.py --self-test   runs the checker on small trees with known breaks
"""
import os
import re
import sys
import tempfile

# What each subsystem may include besides itself. A folder not named here is a program
# (console/, assistant/, updater/, ...), which may include every subsystem.
BELOW = {
    'platform': set(),
    'pattern': set(),
    'resources': set(),
    'gateway': {'platform'},
    'platform/ui': {'platform', 'resources'},
    'service': {'platform', 'gateway', 'pattern'},
    'dialogs': {'platform', 'platform/ui', 'resources', 'gateway', 'service', 'pattern'},
}
# Subsystems whose faces may show wx types: the window layer, the windows and the programs.
WINDOW_FACES_ALLOWED = {'platform/ui', 'dialogs'}
NOT_PRODUCTION = {'tests', 'benchmarks', 'build', 'cmake', 'scripts', 'resources/art'}
HOST_FACE = 'service/vemtora.h'
HANDLE_OWNERS = 'platform/owners/'
LIBRARY_HEADERS = re.compile(r'^(json/|curl/|openssl/|iconv\.h$)')
# wx and what lies under it (GTK, GDK, X11): window headers.
WINDOW_HEADER = re.compile(r'^(wx|gtk|gdk|X11)/')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def subsystem_of(path):
    """'gateway/operations/pay.cpp' -> 'gateway'; 'platform/ui/dialog.h' -> 'platform/ui'."""
    if path.startswith('platform/ui/'):
        return 'platform/ui'
    return path.split('/', 1)[0]


def face_of(subsystem):
    return 'platform/ui/ui.h' if subsystem == 'platform/ui' else \
        '%s/%s.h' % (subsystem, subsystem)


def is_program(subsystem):
    return subsystem not in BELOW


def production_files(root):
    found = []
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root).replace(os.sep, '/')
        dirs[:] = [d for d in dirs if not d.startswith('.') and
                   (rel_folder + '/' + d).lstrip('./') not in NOT_PRODUCTION and
                   not (rel_folder == '.' and (d in NOT_PRODUCTION or d.startswith('build')))]
        if rel_folder == '.':
            continue
        for name in files:
            if name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                found.append((rel_folder + '/' + name).lstrip('./'))
    return sorted(found)


def includes_of(root, path):
    result = []
    try:
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if m:
                    result.append((number, m.group(1) == '"', m.group(2)))
    except OSError:
        pass
    return result


def is_project_header(root, name):
    return os.path.isfile(os.path.join(root, name)) and '/' in name


def check_file(root, path, subsystems):
    problems = []
    own = subsystem_of(path)
    for number, quoted, name in includes_of(root, path):
        where = '%s:%d: includes %s' % (path, number, name)
        if not quoted or not is_project_header(root, name):
            if own == 'gateway' and WINDOW_HEADER.match(name):
                problems.append(where + ': the gateway client knows no window toolkit')
            elif own == 'service' and WINDOW_HEADER.match(name):
                problems.append(where + ': the payment service includes no window header')
            elif own in ('platform', 'pattern', 'resources') and WINDOW_HEADER.match(name):
                problems.append(where + ': only the window layer and above include wx')
            continue
        target = subsystem_of(name)
        if target == own:
            continue
        if own == 'gateway' and target in ('service', 'dialogs', 'platform/ui'):
            problems.append(where + ': the gateway client depends on nothing above it')
            continue
        if own == 'service' and target in ('dialogs', 'platform/ui'):
            problems.append(where + ': the payment service includes no window header')
            continue
        if not is_program(own) and target not in BELOW[own]:
            problems.append(where + ': %s/ is not below %s/' % (target, own))
            continue
        if name == HOST_FACE or name.startswith(HANDLE_OWNERS):
            continue
        if target not in subsystems:
            problems.append(where + ': %s/ has no face header %s' % (target, face_of(target)))
        elif name != face_of(target):
            problems.append(where + ': outside %s/ include only its face %s' %
                            (target, face_of(target)))
    return problems


def check_face(root, face, subsystem):
    """Follows the project headers a face includes and reports the library headers met."""
    problems, seen, todo = [], set(), [(face, [face])]
    while todo:
        path, chain = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        for _, quoted, name in includes_of(root, path):
            if quoted and is_project_header(root, name):
                todo.append((name, chain + [name]))
            elif LIBRARY_HEADERS.match(name) or (
                    WINDOW_HEADER.match(name) and subsystem not in WINDOW_FACES_ALLOWED and
                    not is_program(subsystem)):
                problems.append('%s brings <%s> with it (through %s)' %
                                (face, name, ' -> '.join(chain)))
    return problems


def check(root):
    files = production_files(root)
    subsystems = {subsystem_of(p) for p in files if p == face_of(subsystem_of(p))}
    problems = []
    for path in files:
        problems += check_file(root, path, subsystems)
    for subsystem in sorted(subsystems):
        problems += check_face(root, face_of(subsystem), subsystem)
    return problems


def self_test():
    """Each case: files of a small tree, and a piece of text every break found must show
    (None: the tree keeps the rules)."""
    faces = {
        'platform/platform.h': '#include "platform/files.h"\n',
        'platform/files.h': '#include <string>\n',
        'platform/ui/ui.h': '#include <wx/dialog.h>\n',
        'gateway/gateway.h': '#include "gateway/client.h"\n',
        'gateway/client.h': '#include "platform/platform.h"\n',
        'service/service.h': '#include "service/vemtora.h"\n',
        'service/vemtora.h': '#include "platform/platform.h"\n',
        'dialogs/dialogs.h': '#include "platform/ui/ui.h"\n',
    }
    cases = [
        ('a tree that keeps the rules', {
            'gateway/client.cpp': '#include "gateway/client.h"\n#include "platform/platform.h"\n',
            'service/flow.cpp': '#include "gateway/gateway.h"\n',
            'dialogs/box.cpp': '#include "service/service.h"\n#include <wx/button.h>\n',
            'console/main.cpp': '#include "service/vemtora.h"\n#include "gateway/gateway.h"\n',
        }, None),
        ('gateway includes service', {
            'gateway/pay.cpp': '#include "service/service.h"\n'}, 'nothing above it'),
        ('gateway includes the window layer', {
            'gateway/pay.cpp': '#include "platform/ui/ui.h"\n'}, 'nothing above it'),
        ('gateway includes wx', {
            'gateway/pay.cpp': '#include <wx/string.h>\n'}, 'no window toolkit'),
        ('service includes a dialog', {
            'service/flow.cpp': '#include "dialogs/dialogs.h"\n'}, 'no window header'),
        ('service includes wx', {
            'service/flow.cpp': '#include <wx/window.h>\n'}, 'no window header'),
        ('service includes GTK', {
            'service/flow.cpp': '#include <gtk/gtk.h>\n'}, 'no window header'),
        ('the gateway uses a handle owner of the platform', {
            'platform/owners/bio.h': '#include <openssl/bio.h>\n',
            'gateway/digest.cpp': '#include "platform/owners/bio.h"\n'}, None),
        ('a face brings a handle owner with it', {
            'platform/owners/bio.h': '#include <openssl/bio.h>\n',
            'gateway/client.h': '#include "platform/owners/bio.h"\n'}, 'brings <openssl/bio.h>'),
        ('a dialog reaches past the gateway face', {
            'dialogs/box.cpp': '#include "gateway/client.h"\n'}, 'only its face'),
        ('a program reaches past the platform face', {
            'console/main.cpp': '#include "platform/files.h"\n'}, 'only its face'),
        ('a subsystem without a face', {
            'updater/updater.cpp': '#include "assistant/session.h"\n',
            'assistant/session.h': '\n'}, 'no face header'),
        ('platform includes the gateway', {
            'platform/files.cpp': '#include "gateway/gateway.h"\n'}, 'not below'),
        ('a face brings jsoncpp', {
            'gateway/client.h': '#include "platform/platform.h"\n#include "gateway/json.h"\n',
            'gateway/json.h': '#include <json/value.h>\n'}, 'brings <json/value.h>'),
        ('a face brings wx outside the windows', {
            'platform/files.h': '#include <wx/string.h>\n'}, 'brings <wx/string.h>'),
    ]
    failures = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            tree = dict(faces)
            tree.update(files)
            for path, text in tree.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as f:
                    f.write(text)
            problems = check(root)
        ok = (not problems) if expected is None else (
            any(expected in p for p in problems))
        print('%s: %s' % ('ok' if ok else 'FAILED', name))
        if not ok:
            failures += 1
            print('   expected %s, got:' % (repr(expected) if expected else 'nothing'))
            for p in problems:
                print('   ' + p)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == '--self-test':
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print('%d include(s) break the house rules' % len(problems))
        return 1
    print('includes keep the house rules')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
