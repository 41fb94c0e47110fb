#!/usr/bin/python3
"""Makes the corpus of the legacy guess benchmark in OUT: real translated text of this machine (Debian's
translated manual pages and the message catalogues of /usr/share/locale), per language, converted with
iconv into each legacy encoding its users wrote it in, and cut to 1 KiB and 10 KiB. Each sample is
OUT/<language>/<encoding>/<length>/<n>.bin, with the text it holds in <n>.txt (UTF-8). Deterministic:
the sources are taken in sorted order, the same ones on every run of the same machine."""
import gzip, os, re, struct, subprocess, sys

WESTERN = ['windows-1252', 'ISO-8859-1', 'ISO-8859-15', 'macintosh']
# Language: (encodings, places of its manual pages, names of its catalogues' folders).
LANGUAGES = {
    'fr': (WESTERN, ['fr'], ['fr']),
    'de': (WESTERN, ['de'], ['de']),
    'es': (WESTERN, ['es'], ['es']),
    'it': (WESTERN, ['it'], ['it']),
    'pt': (WESTERN, ['pt_BR', 'pt'], ['pt_BR', 'pt']),
    'nl': (WESTERN, ['nl'], ['nl']),
    'sv': (WESTERN, ['sv'], ['sv']),
    'da': (WESTERN, ['da'], ['da']),
    'fi': (WESTERN, ['fi'], ['fi']),
    'pl': (['windows-1250', 'ISO-8859-2'], ['pl'], ['pl']),
    'cs': (['windows-1250', 'ISO-8859-2'], ['cs'], ['cs']),
    'hu': (['windows-1250', 'ISO-8859-2'], ['hu'], ['hu']),
    'sk': (['windows-1250', 'ISO-8859-2'], [], ['sk']),
    'sl': (['windows-1250', 'ISO-8859-2'], [], ['sl']),
    'hr': (['windows-1250', 'ISO-8859-2'], [], ['hr']),
    'ro': (['windows-1250', 'ISO-8859-2'], ['ro'], ['ro']),
    'ru': (['windows-1251', 'KOI8-R'], ['ru'], ['ru']),
    'bg': (['windows-1251', 'KOI8-R'], [], ['bg']),
    'uk': (['windows-1251', 'KOI8-U'], ['uk'], ['uk']),
    'mk': (['windows-1251'], ['mk'], ['mk']),
    'el': (['windows-1253', 'ISO-8859-7'], ['el'], ['el']),
    'tr': (['windows-1254'], ['tr'], ['tr']),
    'he': (['windows-1255'], [], ['he']),
    'ar': (['windows-1256'], [], ['ar']),
    'fa': (['windows-1256'], [], ['fa']),
    'lt': (['windows-1257', 'ISO-8859-13'], [], ['lt']),
    'lv': (['windows-1257', 'ISO-8859-13'], [], ['lv']),
    'et': (['windows-1257'], [], ['et']),
    'th': (['windows-874'], [], ['th']),
    'ja': (['Shift_JIS', 'EUC-JP'], ['ja'], ['ja']),
    'zh_CN': (['GBK', 'gb18030'], ['zh_CN'], ['zh_CN']),
    'zh_TW': (['Big5'], ['zh_TW'], ['zh_TW']),
    'ko': (['EUC-KR'], ['ko'], ['ko']),
}
# The names iconv and Python know these encodings by.
ICONV = {'macintosh': 'MACINTOSH', 'windows-874': 'CP874', 'GBK': 'GBK', 'gb18030': 'GB18030', 'Big5': 'BIG5',
         'EUC-KR': 'EUC-KR', 'Shift_JIS': 'SHIFT_JIS', 'EUC-JP': 'EUC-JP'}
PYTHON = {'macintosh': 'mac_roman', 'windows-874': 'cp874', 'GBK': 'gbk', 'gb18030': 'gb18030', 'Big5': 'big5',
          'EUC-KR': 'euc_kr', 'Shift_JIS': 'shift_jis', 'EUC-JP': 'euc_jp', 'KOI8-U': 'koi8_u'}
LENGTHS = [1024, 10240]
SOURCES = 12  # texts per language, each giving one sample per encoding and length


def roff_text(raw):
    out = []
    for line in raw.splitlines():
        if line.startswith(('.', "'")) and not line.startswith(('.B ', '.I ', '.BR ', '.IR ', '.BI ', '.IB ')):
            continue
        line = re.sub(r'^\.\w+ ', '', line)
        line = re.sub(r'\\f[BIRP]|\\f\(..|\\&|\\c|\\e', '', line)
        line = re.sub(r'\\\(..|\\\[[^\]]*\]|\\\*.', '', line).replace('\\-', '-').replace('"', '')
        if line.strip():
            out.append(line)
    return '\n'.join(out)


def catalogue_text(path):
    data = open(path, 'rb').read()
    magic = struct.unpack('<I', data[:4])[0]
    order = '<' if magic == 0x950412de else '>'
    count, _, translations = struct.unpack(order + 'III', data[8:20])
    out = []
    for i in range(1, count):  # the first entry is the header
        length, offset = struct.unpack(order + 'II', data[translations + 8 * i:translations + 8 * i + 8])
        try:
            text = data[offset:offset + length].decode('utf-8')
        except UnicodeDecodeError:
            continue
        out.extend(part for part in text.split('\0') if part.strip())
    return '\n'.join(re.sub(r'%[-+ #0-9.]*[sdiuxXfgcp]|_|&', '', t) for t in out)


def sources(man_places, catalogue_places):
    pages = sorted(os.path.join(d, f) for p in man_places for section in ('man1', 'man8', 'man5')
                   for d in [f'/usr/share/man/{p}/{section}'] if os.path.isdir(d) for f in os.listdir(d))
    catalogues = sorted(os.path.join(f'/usr/share/locale/{p}/LC_MESSAGES', f) for p in catalogue_places
                        if os.path.isdir(f'/usr/share/locale/{p}/LC_MESSAGES')
                        for f in os.listdir(f'/usr/share/locale/{p}/LC_MESSAGES') if f.endswith('.mo'))
    # Large texts first, from both kinds in turn, so that every source fills a 10 KiB sample.
    texts = []
    for path in pages:
        try:
            raw = gzip.open(path).read().decode('utf-8') if path.endswith('.gz') else open(path).read()
        except (UnicodeDecodeError, OSError):
            continue
        texts.append(roff_text(raw))
    # Catalogues are often small: all of a language's, joined, then cut into texts of the size of a page.
    joined = '\n'.join(catalogue_text(path) for path in catalogues).split('\n')
    chunk = []
    for line in joined:
        chunk.append(line)
        if sum(len(c) for c in chunk) > 4 * LENGTHS[-1]:
            texts.append('\n'.join(chunk))
            chunk = []
    texts = [t for t in texts if len(t.encode('utf-8')) > 3 * LENGTHS[-1] and sum(ord(c) > 127 for c in t) > 200]
    step = max(1, len(texts) // SOURCES)
    return texts[::step][:SOURCES]


def encodable(text, codec):
    return '\n'.join(line for line in text.split('\n') if can_encode(line, codec))


def can_encode(line, codec):
    try:
        line.encode(codec)
        return True
    except UnicodeEncodeError:
        return False


def main(out):
    for language, (encodings, man_places, catalogue_places) in LANGUAGES.items():
        texts = sources(man_places, catalogue_places)
        for encoding in encodings:
            codec = PYTHON.get(encoding, encoding.lower())
            for n, text in enumerate(texts):
                kept = encodable(text, codec)
                # -c: what iconv lacks that Python's codec has is left out; the text is then read from the bytes.
                converted = subprocess.run(['iconv', '-c', '-f', 'UTF-8', '-t', ICONV.get(encoding, encoding)],
                                           input=kept.encode('utf-8'), capture_output=True).stdout
                for length in LENGTHS:
                    cut = converted[:length]
                    while True:
                        try:
                            truth = cut.decode(codec)
                            break
                        except UnicodeDecodeError:
                            cut = cut[:-1]
                    if not any(b >= 0x80 for b in cut):
                        continue
                    folder = os.path.join(out, language, encoding, str(length))
                    os.makedirs(folder, exist_ok=True)
                    open(os.path.join(folder, f'{n}.bin'), 'wb').write(cut)
                    open(os.path.join(folder, f'{n}.txt'), 'w', encoding='utf-8').write(truth)


if __name__ == '__main__':
    main(sys.argv[1])
