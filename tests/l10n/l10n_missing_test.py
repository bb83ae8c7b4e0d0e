#!/usr/bin/env python3
"""scripts/l10n-missing on a small source tree: what it extracts and what its check fails on."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "l10n-missing")

CPP = r'''
QString a() { return L("Một"); }
QString b(int n) { return L(QStringLiteral("Hai {0}"), n); }
QString c() {
  return L(QStringLiteral(
      "Ba "
      "bốn"));
}
QString d(bool q) { return L(q ? QStringLiteral(" đang hỏi") : QStringLiteral(" cần duyệt")); }
QString e() { return L(QStringLiteral("Bật \"Hiện tất cả\"")); }
QString f() { return L10n::text(QStringLiteral("Lúc "), L10n::current()); }
QString g(double v) { return Rules::numberLabel(QStringLiteral("Độ trễ {0} ms"), v); }
QString h() { return attr("không phải") + QStringLiteral("cũng không"); }
QString i(Kind k) { return L(Rules::hint(k)) + L(local(k)) + L(plain(k)); }
QString j() { return L(QStringLiteral(R"x(Chín "thô")x")); }
QString local(Kind k) { return k == Kind::a ? QStringLiteral("Mười") : QString(u'/'); }
'''

# A lookup handed a function's result takes the texts that function returns; a function of the same
# name in another namespace, and the function's other literals, stay out.
RULES = r'''
namespace Rules {
namespace {
QString path(const QString& p) { return p + u'/' + QStringLiteral("không lấy"); }
}  // namespace

QString hint(Kind k) {
  switch (k) {
    case Kind::a:
      return QStringLiteral("Gợi ý, một");  // a comma inside the text
    case Kind::b:
      return QStringLiteral(R"(Gợi ý "hai")");
  }
  qWarning("không phải gợi ý");
  return {};
}
}  // namespace Rules

namespace Other {
QString hint(Kind) { return QStringLiteral("không lấy"); }
}
QString plain(Kind k) { return k == Kind::a ? "Một ngả" : "Ngả kia"; }
'''

QML = '''
Item {
    Text { text: Tr.L("Sáu") }
    Text { text: q.view.tr('Bảy') + other.L("không lấy") }
    Text { text: panel.t("Tám") }
}
'''

SOUNDS = '''
constexpr Row kRows[] = {
    {"taskDone", "Xong việc", "checkmark"},
    {"close", "Thu gọn", "chevron.up"},  // a comment, "not a title"
};
'''

MODULES = '''
constexpr Row kRows[] = {
    {"agents", "AI agent", false, "sparkles", "Agent đang làm việc", nullptr, false},
    {"media", "Đang phát", true, "music.note", "Bài đang phát", "Điều khiển", true},
    {"ci", "Build & CI", true, "hammer", "Build đang chạy", nullptr, false},
};
'''

SOURCES = {"Một", "Hai {0}", "Ba bốn", " đang hỏi", " cần duyệt", 'Bật "Hiện tất cả"', "Lúc ", "Độ trễ {0} ms",
           "Sáu", "Bảy", "Tám", "Xong việc", "Thu gọn", "Agent đang làm việc", "Đang phát", "Bài đang phát",
           "Điều khiển", 'Chín "thô"', "Gợi ý, một", 'Gợi ý "hai"', "Mười", "Một ngả", "Ngả kia",
           "Build & CI", "Build đang chạy"}


class L10nMissing(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for rel, text in {"src/a/Texts.cpp": CPP, "src/ui/View.qml": QML, "src/model/SoundEvent.cpp": SOUNDS,
                          "src/settings/ModuleID.cpp": MODULES, "src/rules/Rules.cpp": RULES}.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
            with open(os.path.join(self.root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(self.root, "resources", "l10n"))

    def tearDown(self):
        self.tmp.cleanup()

    def run_tool(self, *args, env=None):
        full = {k: v for k, v in os.environ.items() if k != "QM_L10N_COMPLETE"}
        full.update(env or {})
        return subprocess.run([sys.executable, TOOL, "--root", self.root, *args], capture_output=True, text=True,
                              env=full)

    def write_tables(self, entries):
        for code in ("en", "zh-Hans", "zh-Hant", "ja", "ko", "es", "fr", "de", "pt-BR", "it", "ru", "id", "th",
                     "tr", "hi"):
            with open(os.path.join(self.root, "resources", "l10n", f"l10n-{code}.json"), "w", encoding="utf-8") as f:
                json.dump(entries, f, ensure_ascii=False)

    def test_extracts_every_form_and_nothing_else(self):
        out = self.run_tool("--sources")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(set(json.loads(out.stdout)), SOURCES)

    def test_check_fails_on_unused_entries_and_placeholders_and_optionally_on_gaps(self):
        complete = {s: s.upper() for s in SOURCES}
        cases = [
            # (entries, plain --check exit, --check --complete exit, text expected in the report)
            (complete, 0, 0, ""),
            ({k: v for k, v in complete.items() if k != "Tám"}, 0, 1, 'missing  "Tám"'),
            (dict(complete, **{"Cũ rồi": "Old"}), 1, 1, 'unused   "Cũ rồi"'),
            (dict(complete, **{"Hai {0}": "Two"}), 1, 1, 'placeholders  "Hai {0}"'),
            (dict(complete, **{"Độ trễ {0} ms": "Delay {1} ms"}), 1, 1, 'placeholders  "Độ trễ {0} ms"'),
        ]
        for entries, plain, strict, report in cases:
            with self.subTest(report=report):
                self.write_tables(entries)
                out = self.run_tool("--check")
                self.assertEqual(out.returncode, plain, out.stdout)
                self.assertIn(report, out.stdout)
                self.assertEqual(self.run_tool("--check", "--complete").returncode, strict)
                self.assertEqual(self.run_tool("--check", env={"QM_L10N_COMPLETE": "1"}).returncode, strict)

    def test_check_fails_on_macos_words_and_untranslated_module_names(self):
        complete = {s: s.upper() for s in SOURCES}
        cases = [
            # (table, entries, exit, text expected in the report)
            ("de", dict(complete, **{"Tám": "Symbol in der Menüleiste"}), 1, 'macOS word  "Tám"'),
            ("fr", dict(complete, **{"Sáu": "Ouvrir le Panneau de configuration"}), 1, 'macOS word  "Sáu"'),
            ("ja", dict(complete, **{"Bảy": "メニューバーのアイコン"}), 1, 'macOS word  "Bảy"'),
            ("ko", dict(complete, **{"Sáu": "제어판"}), 1, 'macOS word  "Sáu"'),
            ("de", dict(complete, **{"Build & CI": "Build & CI"}), 1, 'untranslated  "Build & CI"'),
            # English keeps the module name; desktop words pass in every language.
            ("en", dict(complete, **{"Build & CI": "Build & CI"}), 0, ""),
            ("de", dict(complete, **{"Tám": "Symbol im Benachrichtigungsfeld öffnet die Einstellungen"}), 0, ""),
            ("ja", dict(complete, **{"Tám": "システムトレイのアイコンから設定を開く"}), 0, ""),
        ]
        for code, entries, code_exit, report in cases:
            with self.subTest(code=code, report=report):
                self.write_tables(complete)
                with open(os.path.join(self.root, "resources", "l10n", f"l10n-{code}.json"), "w",
                          encoding="utf-8") as f:
                    json.dump(entries, f, ensure_ascii=False)
                out = self.run_tool("--check", "--complete")
                self.assertEqual(out.returncode, code_exit, out.stdout)
                self.assertIn(report, out.stdout)

    def test_a_missing_table_lists_all_its_texts(self):
        self.write_tables({s: s for s in SOURCES})
        os.remove(os.path.join(self.root, "resources", "l10n", "l10n-th.json"))
        out = self.run_tool("--check", "--complete")
        self.assertEqual(out.returncode, 1)
        self.assertIn(f"== th: no table (all {len(SOURCES)} texts missing)", out.stdout)


if __name__ == "__main__":
    unittest.main()
