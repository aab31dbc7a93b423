#!/usr/bin/python3
"""The audit on small sources: it dates what is newer than Qt 5.9 whichever way it must be
dated, passes what is not, and fails when it cannot see the code."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
AUDIT = os.path.join(HERE, "..", "qtapiaudit.py")


def qt_headers():
    qmake = shutil.which("qmake", path="/usr/lib/qt5/bin") or shutil.which("qmake")
    return subprocess.run([qmake, "-query", "QT_INSTALL_HEADERS"], check=True,
                          capture_output=True, text=True).stdout.strip()


class QtApiAuditTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = tempfile.mkdtemp(prefix="qtapiaudit")
        headers = qt_headers()
        flags = ["-std=c++17", "-fPIC", "-isystem", headers]
        for module in ("QtCore", "QtGui"):
            flags += ["-isystem", os.path.join(headers, module)]
        commands = []
        for folder in ("newer", "old", "broken"):
            source = os.path.join(HERE, folder, folder + ".cpp")
            commands.append({"directory": cls.build, "file": source,
                             "arguments": ["c++", *flags, "-c", source, "-o", folder + ".o"]})
        with open(os.path.join(cls.build, "compile_commands.json"), "w") as out:
            json.dump(commands, out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.build)

    def audit(self, *folders):
        return subprocess.run([sys.executable, AUDIT, self.build, "--source", HERE,
                               "--folders", *folders], capture_output=True, text=True)

    def test_newer_api_fails(self):
        result = self.audit("newer")
        self.assertEqual(result.returncode, 1, result.stderr)
        for name, version in [("QString::front", "5.10"),
                              ("qEnvironmentVariable", "5.10"),
                              ("Qt::SplitBehaviorFlags::SkipEmptyParts", "5.14"),
                              ("QPainter::RenderHint::LosslessImageRendering", "5.13"),
                              ("QString::chopped", "5.10")]:
            with self.subTest(name=name):
                self.assertIn(f"{name} is from Qt {version}, newer than 5.9", result.stderr)

    def test_old_api_passes(self):
        result = self.audit("old")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("QJsonObject::value", result.stdout)
        self.assertIn("5.7", result.stdout)
        self.assertIn("QStringLiteral", result.stdout)

    def test_what_cannot_be_seen_fails(self):
        for folders, message in [(["broken"], "does not parse"),
                                 (["nothing"], "has no file of")]:
            with self.subTest(folders=folders):
                result = self.audit(*folders)
                self.assertEqual(result.returncode, 2, result.stdout)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
