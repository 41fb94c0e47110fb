# The checker program as the editor's bridge runs it: a command line, bytes on standard input, one JSON
# array on standard output, with Debian's Grammalecte doing the checking.
# Argument: the program to run (the build tree's copy); without one, the source beside this file.
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import uvaktext_checker  # noqa: E402

PROGRAM = os.environ.get("UVAK_CHECKER", os.path.join(HERE, "uvaktext_checker.py"))
ARGS = ["verifier", "-", "--json", "--sans-style"]


def run(data, args=ARGS, timeout=20):
    if isinstance(data, str):
        data = data.encode("utf-8")
    # The bridge's own time limit: a check that takes longer is lost to the editor.
    return subprocess.run([PROGRAM, *args], input=data, capture_output=True, timeout=timeout)


def remarks(text, international=False):
    done = run(text, ARGS + ["--international"] if international else ARGS)
    if done.returncode != 0:
        raise AssertionError(done.stderr.decode())
    return json.loads(done.stdout.decode("utf-8"))


def summary(found):
    return [(r["start_char"], r["end_char"], r["category"], r["rule_id"]) for r in found]


class Remarks(unittest.TestCase):
    def test_table(self):
        # (text, international, expected (start, end, category, rule) in order, or a rule only for
        # Grammalecte's long generated identifiers)
        cases = [
            ("Une fote ici.", False, [(4, 8, "Spelling", "orthographe")]),
            ("Les enfant mangent.", False, [(4, 10, "Grammar", "g3__gn_les_1m__b3_a1_1")]),
            ("Il est  parti.", False, [(6, 8, "Typography", "esp_milieu_ligne")]),
            # accents before a remark and inside it, and one on « à » itself
            (
                "Il a mangé une pomme et il à bu une fôte.",
                False,
                [(27, 28, "Grammar", "g2__conf_il_non_verbe__b1_a3_1"), (36, 40, "Spelling", "orthographe")],
            ),
            # a character above U+FFFF counts one
            ("😀 Une fote ici.", False, [(6, 10, "Spelling", "orthographe")]),
            ("😀😀\nUne fote.", False, [(7, 11, "Spelling", "orthographe")]),
            # paragraphs: positions run on across every kind of line ending
            ("Tout va bien.\r\nLes enfant mangent.", False, [(19, 25, "Grammar", "g3__gn_les_1m__b3_a1_1")]),
            ("Bien.\rBien.\n\nUne fote.", False, [(17, 21, "Spelling", "orthographe")]),
            # each line is its own paragraph: « Les » does not reach « enfant » on the next line
            ("Les\nenfant mangent.", False, []),
            # style is never asked for
            ("Il faut monter en haut.", False, []),
            # Québec: no space required before ; ! ?, while the colon keeps its space
            ("Vraiment! Tu viens ; oui?", False, []),
            ("Voici: une liste.", False, [(5, 6, "Typography", "nbsp_avant_deux_points")]),
            (
                "Vraiment! Tu viens ; oui?",
                True,
                [
                    (8, 9, "Typography", "nbsp_ajout_avant_double_ponctuation"),
                    (18, 20, "Typography", "nbsp_avant_double_ponctuation"),
                    (24, 25, "Typography", "nbsp_ajout_avant_double_ponctuation"),
                ],
            ),
            ("Voici: une liste.", True, [(5, 6, "Typography", "nbsp_avant_deux_points")]),
            ("", False, []),
            (" \n\t\n", False, []),
        ]
        for text, international, expected in cases:
            with self.subTest(text=text, international=international):
                self.assertEqual(summary(remarks(text, international)), expected)

    def test_a_remark_carries_its_message_and_suggestions(self):
        spelling, grammar = remarks("Une fote. Les enfant mangent.")
        self.assertEqual(spelling["severity"], "error")
        self.assertIn("fote", spelling["message"])
        self.assertEqual(spelling["suggestions"][0], "faute")
        self.assertLessEqual(len(spelling["suggestions"]), 6)
        self.assertEqual(grammar["suggestions"], ["enfants"])
        self.assertIn("pluriel", grammar["message"])

    def test_a_long_text_keeps_every_position(self):
        # 200,000 characters, the most the editor sends, with astral characters and CRLF lines:
        # every remark must still fall on its word.
        line = "Une fote 😀 dans le jardin de leur grand-mère ; les enfant mangent.\r\n"
        full_lines = 200_000 // len(line)
        text = line * full_lines
        text += " " * (200_000 - len(text))
        found = remarks(text)
        spelled = [r for r in found if r["category"] == "Spelling"]
        agreed = [r for r in found if r["rule_id"] == "g3__gn_les_1m__b3_a1_1"]
        self.assertEqual(len(spelled), full_lines)
        self.assertEqual(len(agreed), full_lines)
        self.assertEqual({text[r["start_char"] : r["end_char"]] for r in spelled}, {"fote"})
        self.assertEqual({text[r["start_char"] : r["end_char"]] for r in agreed}, {"enfant"})


class Failures(unittest.TestCase):
    def test_other_command_lines_are_usage_errors(self):
        for args in [
            [],
            ["verifier"],
            ARGS[:3],
            ["verifier", "-", "--sans-style", "--json"],
            ARGS + ["--québec"],
            ARGS + ["--international", "--international"],
            ["--international"] + ARGS,
        ]:
            with self.subTest(args=args):
                done = run("Une fote.", args)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stdout, b"")
                self.assertIn("usage", done.stderr.decode())

    def test_text_that_is_not_utf8_is_refused(self):
        for data in [b"caf\xe9", b"\xff\xfe\x00a", b"ok \xed\xa0\x80 (surrogate)", b"Une fote\xc3"]:
            with self.subTest(data=data):
                done = run(data)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stdout, b"")
                self.assertIn("UTF-8", done.stderr.decode())


class Categories(unittest.TestCase):
    def test_grammalecte_groups_give_the_categories(self):
        from grammalecte.fr import gc_options

        wanted = {"basic": "Typography", "style": "Style", "gramm": "Grammar", "verbs": "Grammar", "misc": "Grammar"}
        for group, lines in gc_options.lStructOpt:
            if group == "debug":
                continue
            for option in (o for line in lines for o in line):
                with self.subTest(option=option):
                    self.assertEqual(uvaktext_checker.category_of(option)[0], wanted[group])
        self.assertEqual(uvaktext_checker.category_of("notype"), uvaktext_checker.GRAMMAR)

    def test_style_rules_come_as_style_when_asked_for(self):
        found = uvaktext_checker.Checker(international=False, without_style=False).remarks("Il faut monter en haut.")
        self.assertEqual(summary(found), [(8, 22, "Style", "g2__pleo_verbes__b6_a1_1")])


if __name__ == "__main__":
    unittest.main()
