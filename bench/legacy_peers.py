#!/usr/bin/python3
"""Prints, for every sample of the corpus in DIR (<n>.bin files), its path and the answers of the two
detectors Debian ships for Python, tab-separated: python3-chardet's, then python3-charset-normalizer's
("-" for none)."""
import os, sys
import chardet
import charset_normalizer

for folder, _, names in sorted(os.walk(sys.argv[1])):
    for name in sorted(names):
        if not name.endswith('.bin'):
            continue
        path = os.path.join(folder, name)
        data = open(path, 'rb').read()
        first = chardet.detect(data)['encoding'] or '-'
        best = charset_normalizer.from_bytes(data).best()
        second = best.encoding if best else '-'
        print(f'{path}\t{first}\t{second}')
