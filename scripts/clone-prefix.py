#!/usr/bin/env python3
"""Clones a Wine prefix cheaply: binaries under drive_c/windows are hard links to
the template, everything a test or Wine may rewrite is a real copy."""
import os, shutil, sys

LINKED = ('.dll', '.exe', '.drv', '.sys', '.acm', '.ocx', '.cpl', '.tlb', '.nls',
          '.ttf', '.ttc', '.fon', '.otf', '.mui', '.ax', '.ds', '.com', '.vxd', '.msstyles')

def clone(src, dst):
    win = os.path.join(src, 'drive_c', 'windows')
    for root, dirs, files in os.walk(src):
        rel = os.path.relpath(root, src)
        out = os.path.join(dst, rel)
        os.makedirs(out, exist_ok=True)
        inside_windows = os.path.commonpath([root, win]) == win
        for d in list(dirs):
            p = os.path.join(root, d)
            if os.path.islink(p):
                os.symlink(os.readlink(p), os.path.join(out, d))
                dirs.remove(d)
        for f in files:
            s, t = os.path.join(root, f), os.path.join(out, f)
            if os.path.islink(s):
                os.symlink(os.readlink(s), t)
            elif inside_windows and f.lower().endswith(LINKED):
                os.link(s, t)
            else:
                shutil.copy2(s, t)

if __name__ == '__main__':
    clone(sys.argv[1], sys.argv[2])
