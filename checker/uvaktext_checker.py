#!/usr/bin/python3
# uvaktext-checker: French grammar and spelling remarks for UvakText on Linux, by Grammalecte.
#
# Copyright (C) 2027 Projet Evrane
#
# This program is free software: you can redistribute it and/or modify it under the terms of the GNU
# General Public License as published by the Free Software Foundation, either version 3 of the
# License, or (at your option) any later version. It is distributed in the hope that it will be
# useful, but WITHOUT ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS
# FOR A PARTICULAR PURPOSE. See the GNU General Public License (/usr/share/common-licenses/GPL-3).
"""Checks the UTF-8 text on standard input and writes one JSON array of remarks on standard output.

    uvaktext-checker verifier - --json --sans-style [--international]

Each remark: start_char and end_char (code points of the whole text received, end exclusive),
category ("Spelling", "Typography", "Style" or "Grammar"), severity, message, suggestions, rule_id.

Grammalecte's options, and why:
- its defaults otherwise (the "Python" set: the rules it considers reliable; the rules marked "[!]"
  in its own list, prone to false alarms, stay off);
- --sans-style turns off its whole style group (popular usage, pleonasms, elisions and euphony,
  negation, repetitions), which is the only style the editor asks for;
- without --international, Québec typography: no space before « ; », « ! » and « ? » is required
  (Grammalecte's country "CA", and its rule asking for a non-breaking space instead of an ordinary
  one before those signs is left out), while the space before « : » and inside « » stays checked;
  with --international, the French rules for all of them.
"""

import json
import re
import sys

USAGE = "usage : uvaktext-checker verifier - --json --sans-style [--international]"

# Grammalecte's option of a rule (its "sType") → (category, severity). Spelling mistakes come from
# its spell checker, not from an option. A rule without an option ("notype"), or an option added in
# a later Grammalecte, is grammar.
CATEGORIES = {
    # its "basic" group: typography
    "typo": ("Typography", "warning"),
    "apos": ("Typography", "warning"),
    "eepi": ("Typography", "warning"),
    "esp": ("Typography", "warning"),
    "tab": ("Typography", "warning"),
    "nbsp": ("Typography", "warning"),
    "unit": ("Typography", "warning"),
    "tu": ("Typography", "warning"),
    "maj": ("Typography", "warning"),
    "minis": ("Typography", "warning"),
    "num": ("Typography", "warning"),
    "nf": ("Typography", "warning"),
    "virg": ("Typography", "warning"),
    "poncfin": ("Typography", "warning"),
    "ocr": ("Typography", "warning"),
    "chim": ("Typography", "warning"),
    "liga": ("Typography", "warning"),
    "mapos": ("Typography", "warning"),
    # its "style" group
    "bs": ("Style", "warning"),
    "pleo": ("Style", "warning"),
    "eleu": ("Style", "warning"),
    "neg": ("Style", "warning"),
    "redon1": ("Style", "warning"),
    "redon2": ("Style", "warning"),
}
GRAMMAR = ("Grammar", "error")
SPELLING = ("Spelling", "error")
SPELLING_RULE = "orthographe"
STYLE_OPTIONS = [option for option, (category, _) in CATEGORIES.items() if category == "Style"]
QUEBEC_IGNORED_RULES = ["nbsp_avant_double_ponctuation"]
SUGGESTION_LIMIT = 6

# The paragraphs Grammalecte checks one by one: lines, whatever their ending.
LINE_BREAK = re.compile(r"\r\n|[\n\r\u2028\u2029]")


def category_of(grammalecte_type):
    return CATEGORIES.get(grammalecte_type, GRAMMAR)


def parse_args(args):
    """The international flag, or None for any other command line."""
    base = ["verifier", "-", "--json", "--sans-style"]
    if args == base:
        return False
    if args == base + ["--international"]:
        return True
    return None


def paragraphs(text):
    """(offset in code points, paragraph) for each line of the text."""
    start = 0
    for match in LINE_BREAK.finditer(text):
        yield start, text[start : match.start()]
        start = match.end()
    yield start, text[start:]


class Checker:
    def __init__(self, international, without_style):
        import grammalecte

        self.checker = grammalecte.GrammarChecker("fr")
        self.engine = self.checker.getGCEngine()
        self.speller = self.checker.getSpellChecker()
        options = self.engine.getDefaultOptions()
        if without_style:
            options.update({option: False for option in STYLE_OPTIONS})
        self.engine.setOptions(options)
        self.country = "FR" if international else "CA"
        if not international:
            for rule in QUEBEC_IGNORED_RULES:
                self.engine.ignoreRule(rule)
        self.suggestions = {}

    def suggest(self, word):
        # The same unknown word comes back often in a long text, and suggesting is the slow part.
        if word not in self.suggestions:
            found = []
            for group in self.speller.suggest(word, SUGGESTION_LIMIT):
                found.extend(s for s in group if s and s not in found)
            self.suggestions[word] = found[:SUGGESTION_LIMIT]
        return self.suggestions[word]

    def remarks(self, text):
        found = []
        for offset, paragraph in paragraphs(text):
            if not paragraph.strip():
                continue
            for error in self.engine.parse(paragraph, self.country):
                category, severity = category_of(error["sType"])
                found.append(
                    {
                        "start_char": offset + error["nStart"],
                        "end_char": offset + error["nEnd"],
                        "category": category,
                        "severity": severity,
                        "message": error["sMessage"],
                        "suggestions": [s for s in error["aSuggestions"] if s][:SUGGESTION_LIMIT],
                        "rule_id": error["sRuleId"],
                    }
                )
            for token in self.speller.parseParagraph(paragraph):
                category, severity = SPELLING
                found.append(
                    {
                        "start_char": offset + token["nStart"],
                        "end_char": offset + token["nEnd"],
                        "category": category,
                        "severity": severity,
                        "message": "Mot absent du dictionnaire : « " + token["sValue"] + " ».",
                        "suggestions": self.suggest(token["sValue"]),
                        "rule_id": SPELLING_RULE,
                    }
                )
        found.sort(key=lambda remark: (remark["start_char"], remark["end_char"]))
        return [remark for remark in found if remark["end_char"] > remark["start_char"]]


def main(args):
    international = parse_args(args)
    if international is None:
        print(USAGE, file=sys.stderr)
        return 64
    data = sys.stdin.buffer.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        print(f"uvaktext-checker : le texte reçu n'est pas de l'UTF-8 valide (octet {error.start})", file=sys.stderr)
        return 65
    # Grammalecte may print on its own: only the answer goes to standard output.
    answer = sys.stdout
    sys.stdout = sys.stderr
    remarks = Checker(international, without_style=True).remarks(text) if text.strip() else []
    answer.buffer.write(json.dumps(remarks, ensure_ascii=False).encode("utf-8"))
    answer.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
