#!/usr/bin/python3
"""Lists the Qt API that the product code uses, each with the Qt version that brought it.

    tests/qtapiaudit.py BUILD [--max 5.9] [--markdown FILE] [--folders host block ...]

BUILD is a CMake build folder of this tree with compile_commands.json (Qt 5). Every
translation unit of the audited folders is parsed with libclang, with the compile command the
build uses; each class, function, enumerator and macro that the code refers to is looked up,
by the header and line of its declaration, in Qt's documentation index (qtbase5-doc-html),
whose entries carry the version that introduced them. The forms (.ui) are read for their
classes and properties.

Exit status: 0 when nothing is newer than --max; 1 when something is; 2 when the audit could
not be made: no compile commands for the folders, a file that does not parse, no libclang or
no documentation index. An audit that saw nothing never passes.

Python 3 from Debian (/usr/bin/python3): the clang bindings are python3-clang-14.
"""

import argparse
import collections
import glob
import html
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

DEFAULT_FOLDERS = ("host", "block", "dialogs", "plugin")
INDEXED_TAGS = ("class", "struct", "union", "namespace", "function", "enum", "typedef",
                "variable", "property")
# What a page says of a whole entry. "This enum was introduced or modified in Qt 5.13" also
# counts values added later, so an enum is dated by its index entry and each value by its row.
INTRODUCED = re.compile(r"This (?:function|class|struct|property|typedef|macro|namespace|variable) "
                        r"was introduced in Qt (\d+\.\d+(?:\.\d+)?)")
VALUE_ADDED = re.compile(r"(?:added|introduced) in Qt (\d+\.\d+(?:\.\d+)?)")


class AuditError(Exception):
    """The audit could not be made; exit status 2."""


def parse_version(text):
    match = re.search(r"\d+(?:\.\d+)*", text or "")
    return tuple(int(part) for part in match.group(0).split(".")) if match else None


def version_text(version):
    return ".".join(str(part) for part in version) if version else "before 5.0"


class DocIndex:
    """Qt's .index files: each documented name with its header, line and version."""

    def __init__(self, docs_dir):
        self.docs_dir = docs_dir
        self.by_line = collections.defaultdict(list)
        self.by_name = collections.defaultdict(list)
        self.macros = collections.defaultdict(list)
        self.pages = {}
        self.bases = {}
        self.page_owners = {}
        files = sorted(glob.glob(os.path.join(docs_dir, "*", "*.index")))
        if not files:
            raise AuditError(f"no Qt documentation index (*.index) under {docs_dir}: "
                             "install qtbase5-doc-html")
        for path in files:
            self._read(path)
        if not self.by_line:
            raise AuditError(f"the documentation index under {docs_dir} names no declaration")

    def _read(self, path):
        module_dir = os.path.dirname(path)
        stack = []
        for event, element in ElementTree.iterparse(path, events=("start", "end")):
            if event == "end":
                if element.tag in INDEXED_TAGS:
                    stack.pop()
                element.clear()
                continue
            if element.tag not in INDEXED_TAGS:
                continue
            parent = stack[-1] if stack else None
            entry = {
                "name": element.get("fullname") or element.get("name"),
                "kind": element.tag,
                "since": parse_version(element.get("since")),
                "href": element.get("href") or "",
                "module_dir": module_dir,
                "location": element.get("location"),
                "parent": parent,
            }
            if element.get("related") == "true":
                # A related non-member is listed under several classes of the index; the
                # page it is documented on names its own.
                entry["parent"] = None
                entry["page"] = os.path.join(module_dir, entry["href"].split("#")[0])
            elif element.tag in ("class", "struct", "namespace") and "#" not in entry["href"]:
                self.page_owners[os.path.join(module_dir, entry["href"])] = entry
            stack.append(entry)
            if element.get("bases"):
                self.bases[entry["name"]] = [b.strip() for b in element.get("bases").split(",")]
            location, line = entry["location"], element.get("lineno")
            if location and line and location.endswith(".h"):
                self.by_line[(location, int(line))].append(entry)
            if element.get("meta", "").startswith("macro"):
                self.macros[element.get("name")].append(entry)
            else:
                self.by_name[entry["name"]].append(entry)

    def since(self, entry):
        """The entry's version: its own, else the one its page states, else its class's."""
        if "resolved" not in entry:
            entry["resolved"] = self._since(entry)
        return entry["resolved"]

    def _since(self, entry):
        if entry["since"]:
            return entry["since"], "index"
        from_page = self._from_page(entry)
        if from_page:
            return from_page, "page"
        parent = entry["parent"] or self.page_owners.get(entry.get("page"))
        if parent:
            version, how = self.since(parent)
            return version, "class" if version else how
        return None, "no version"

    def _from_page(self, entry):
        # Some entries lose their \since in the index (qEnvironmentVariable, for one), while
        # the page still says "This function was introduced in Qt 5.10".
        section = self._section(entry)
        match = INTRODUCED.search(html.unescape(re.sub(r"<[^>]+>", "", section)))
        return parse_version(match.group(1)) if match else None

    def value_added(self, enum_entry, scope, value):
        """The version a row of the enum's table gives its value ("This value was added in
        Qt 5.13"), if any."""
        section = self._section(enum_entry)
        start = section.find(f"<code>{scope}::{value}</code></td>" if scope else
                             f"<code>{value}</code></td>")
        if start < 0:
            return None
        end = section.find("</tr>", start)
        row = re.sub(r"<[^>]+>", "", section[start:end if end > 0 else None])
        match = VALUE_ADDED.search(html.unescape(row))
        return parse_version(match.group(1)) if match else None

    def _section(self, entry):
        href = entry["href"]
        if "#" not in href:
            return ""
        page, anchor = href.split("#", 1)
        text = self._page(os.path.join(entry["module_dir"], page))
        start = text.find(f'id="{anchor}"')
        if start < 0:
            return ""
        # The block ends at qdoc's closing marker; overloads documented together share it.
        end = text.find("<!-- @@@", start)
        return text[start:end if end > 0 else None]

    def _page(self, path):
        if path not in self.pages:
            try:
                with open(path, encoding="utf-8") as page:
                    self.pages[path] = page.read()
            except OSError:
                self.pages[path] = ""
        return self.pages[path]

    def newest(self, entries):
        """The newest version among the entries, and how it was found."""
        found = [self.since(entry) for entry in entries]
        return max(found, key=lambda item: item[0] or ())


class Finding:
    def __init__(self, name, kind, version, how):
        self.name, self.kind, self.version, self.how = name, kind, version, how
        self.files = set()


class Audit:
    def __init__(self, index, source_root, folders):
        self.index = index
        self.root = os.path.realpath(source_root)
        self.folders = [os.path.join(self.root, folder) + os.sep for folder in folders]
        self.findings = {}
        self.undocumented = {}
        self.units = 0

    def ours(self, path):
        path = os.path.realpath(path)
        return any(path.startswith(folder) for folder in self.folders)

    def record(self, name, kind, dated, where):
        version, how = dated
        key = (name, kind)
        finding = self.findings.get(key)
        if not finding:
            finding = self.findings[key] = Finding(name, kind, version, how)
        elif (version or ()) > (finding.version or ()):
            finding.version, finding.how = version, how
        finding.files.add(os.path.relpath(os.path.realpath(where), self.root))

    def skip(self, name, where):
        self.undocumented.setdefault(name, set()).add(
            os.path.relpath(os.path.realpath(where), self.root))

    # The C++ code, through libclang.

    def parse_units(self, build_dir, clang_index, resource_dir):
        from clang import cindex

        commands_path = os.path.join(build_dir, "compile_commands.json")
        try:
            with open(commands_path, encoding="utf-8") as commands_file:
                commands = json.load(commands_file)
        except (OSError, ValueError) as error:
            raise AuditError(f"cannot read {commands_path}: {error}") from error
        units = [c for c in commands if self.ours(os.path.join(c["directory"], c["file"]))]
        if not units:
            raise AuditError(f"{commands_path} has no file of {', '.join(self.folders)}")
        for command in units:
            source = os.path.join(command["directory"], command["file"])
            args = compile_arguments(command, source) + ["-resource-dir", resource_dir]
            try:
                unit = clang_index.parse(
                    source, args,
                    options=cindex.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
            except cindex.TranslationUnitLoadError as error:
                raise AuditError(f"{source}: libclang could not parse it: {error}") from error
            errors = [d for d in unit.diagnostics if d.severity >= cindex.Diagnostic.Error]
            if errors:
                raise AuditError(f"{source} does not parse:\n" +
                                 "\n".join(f"  {d.location.file}:{d.location.line}: {d.spelling}"
                                           for d in errors[:10]))
            qt_headers = qt_header_root(args)
            if not qt_headers:
                raise AuditError(f"{source}: its compile command names no Qt include folder")
            self.units += 1
            self._walk(unit, qt_headers, cindex)

    def _walk(self, unit, qt_headers, cindex):
        kinds = cindex.CursorKind
        for top in unit.cursor.get_children():
            if not top.location.file or not self.ours(top.location.file.name):
                continue
            for cursor in top.walk_preorder():
                if not cursor.location.file:
                    continue
                where = cursor.location.file.name
                target = cursor.referenced
                if target is None or target == cursor or not target.location.file:
                    continue
                if not os.path.realpath(target.location.file.name).startswith(qt_headers):
                    continue
                if cursor.kind == kinds.MACRO_INSTANTIATION:
                    self._macro(cursor.spelling, where)
                else:
                    self._declaration(target, where, kinds)

    def _macro(self, name, where):
        entries = self.index.macros.get(name)
        if not entries:
            self.skip(name, where)
            return
        self.record(name, "macro", self.index.newest(entries), where)

    def _declaration(self, target, where, kinds):
        declaration = target.canonical
        kind = "function"
        if declaration.kind == kinds.ENUM_CONSTANT_DECL:
            # An enumerator has no entry of its own: it dates from its enum, or from its row
            # of the enum's table when it came later.
            self._enumerator(declaration, where)
            return
        if declaration.kind in (kinds.CLASS_DECL, kinds.STRUCT_DECL, kinds.CLASS_TEMPLATE,
                                  kinds.UNION_DECL, kinds.NAMESPACE):
            # A class is documented where it is defined, not where it is first declared
            # (often a forward declaration in another header).
            declaration = target.get_definition() or declaration
            kind = "class"
        elif declaration.kind in (kinds.ENUM_DECL, kinds.TYPEDEF_DECL, kinds.TYPE_ALIAS_DECL):
            kind = "type"
        elif declaration.kind in (kinds.VAR_DECL, kinds.FIELD_DECL):
            kind = "variable"
        name = qualified_name(declaration)
        # Qt's private namespaces are reached only through its own templates and macros.
        if not name or name.startswith(("QtPrivate::", "QtMetaTypePrivate::")):
            return
        entries, how = self._entries(declaration, name)
        if not entries:
            self.skip(name, where)
            return
        version, found_how = self.index.newest(entries)
        self.record(name, kind, (version, how or found_how), where)

    def _entries(self, declaration, name):
        header = os.path.basename(declaration.location.file.name)
        # An inline member defined below its class is documented at its declaration in the
        # class, which is the canonical declaration libclang gives.
        entries = self.index.by_line.get((header, declaration.location.line))
        if entries:
            return entries, None
        # Else the same name in the same header, all its overloads: the newest counts. (A
        # template such as connect() for member functions is documented with another line.)
        entries = [e for e in self.index.by_name.get(name, []) if e["location"] == header]
        if entries:
            return entries, "newest overload"
        # A class or namespace has one name, wherever the header declares it.
        if declaration.kind.name in ("CLASS_DECL", "STRUCT_DECL", "CLASS_TEMPLATE", "NAMESPACE"):
            entries = [e for e in self.index.by_name.get(name, [])
                       if e["kind"] in ("class", "struct", "namespace")]
            if entries:
                return entries, None
        # Else its class: a member the index leaves out dates from the class.
        parent = declaration.semantic_parent
        owners = self.index.by_name.get(qualified_name(parent), []) if parent else []
        if owners and qualified_name(parent):
            return [{"name": name, "since": None, "href": "", "module_dir": "",
                     "location": header, "parent": owners[0]}], None
        return [], None

    def _enumerator(self, declaration, where):
        enum = declaration.semantic_parent.canonical
        scope = enum.semantic_parent
        name = qualified_name(declaration)
        entries, _ = self._entries(enum, qualified_name(enum))
        if not entries:
            self.skip(name, where)
            return
        version, how = self.index.newest(entries)
        scope_name = qualified_name(scope) if scope is not None else ""
        for entry in entries:
            added = self.index.value_added(entry, scope_name, declaration.spelling)
            if added and added > (version or ()):
                version, how = added, "page"
        self.record(name, "enumerator", (version, how), where)

    # The forms, read as XML: Qt Designer names classes and properties as Qt does.

    def read_forms(self):
        for folder in self.folders:
            for form in sorted(glob.glob(os.path.join(folder, "**", "*.ui"), recursive=True)):
                self._form(form)

    def _form(self, form):
        try:
            tree = ElementTree.parse(form)
        except ElementTree.ParseError as error:
            raise AuditError(f"{form} does not parse: {error}") from error
        for element in tree.iter():
            cls = element.get("class")
            if element.tag not in ("widget", "layout") or not cls:
                continue
            self._form_class(cls, form)
            for prop in element.findall("property"):
                self._form_property(cls, prop.get("name"), form)
        if tree.find(".//spacer") is not None:
            self._form_class("QSpacerItem", form)

    def _form_class(self, name, form):
        entries = self.index.by_name.get(name)
        if entries:
            self.record(name, "class", self.index.newest(entries), form)
        else:
            self.skip(name, form)

    def _form_property(self, cls, prop, form):
        # A property may belong to a base class: QSpinBox's "suffix" is its own, its
        # "geometry" is QWidget's. The first class up the index's bases that has it dates it.
        for owner in self._class_chain(cls):
            entries = [e for e in self.index.by_name.get(f"{owner}::{prop}", [])
                       if e["kind"] == "property"]
            if entries:
                self.record(f"{owner}::{prop}", "property", self.index.newest(entries), form)
                return
        self.skip(f"{cls}::{prop}", form)

    def _class_chain(self, cls):
        chain = [cls]
        for owner in chain:
            chain += [base for base in self.index.bases.get(owner, ()) if base not in chain]
        return chain


def compile_arguments(command, source):
    """The compiler's arguments from a compile command, without the compiler, -c, -o and the
    source file."""
    args = command.get("arguments") or shlex.split(command["command"])
    kept, skip_next = [], False
    for arg in args[1:]:
        if skip_next:
            skip_next = False
            continue
        if arg == "-o":
            skip_next = True
            continue
        if arg == "-c" or os.path.realpath(os.path.join(command["directory"], arg)) == \
                os.path.realpath(source):
            continue
        kept.append(arg)
    return kept


def qt_header_root(args):
    """The folder of Qt's headers: the parent of the QtCore include folder."""
    for i, arg in enumerate(args):
        for prefix in ("-I", "-isystem"):
            if arg == prefix and i + 1 < len(args):
                folder = args[i + 1]
            elif arg.startswith(prefix) and len(arg) > len(prefix):
                folder = arg[len(prefix):]
            else:
                continue
            if os.path.basename(os.path.normpath(folder)) == "QtCore":
                return os.path.realpath(os.path.dirname(os.path.normpath(folder))) + os.sep
    return None


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind.name != "TRANSLATION_UNIT":
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def tool_output(command):
    try:
        return subprocess.run(command, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def qt5_docs():
    # Where Qt 5 keeps its documentation, as its qmake says: the first qmake in PATH that is
    # Qt 5's (Debian's qmake goes through qtchooser).
    for qmake in ("qmake-qt5", "qmake5", "qmake"):
        if shutil.which(qmake) and (tool_output([qmake, "-query", "QT_VERSION"]) or "").startswith("5."):
            docs = tool_output([qmake, "-query", "QT_INSTALL_DOCS"])
            if docs:
                return docs
    raise AuditError("no qmake of Qt 5 in PATH to ask for Qt's documentation folder: "
                     "install qtbase5-dev-tools, or give --docs")


def llvm():
    # LLVM's library folder and version, as llvm-config says: libclang and the built-in
    # headers that it finds only through -resource-dir are there.
    for tool in ("llvm-config", "llvm-config-14"):
        if shutil.which(tool):
            libdir = tool_output([tool, "--libdir"])
            version = tool_output([tool, "--version"])
            if libdir and version:
                return libdir, version
    raise AuditError("no llvm-config in PATH to find libclang: install llvm-14, or give --libclang")


def find_libclang():
    libdir, version = llvm()
    major = version.split(".")[0]
    for name in (f"libclang-{major}.so.1", "libclang.so.1", f"libclang-{major}.so", "libclang.so"):
        if os.path.exists(os.path.join(libdir, name)):
            return os.path.join(libdir, name)
    raise AuditError(f"no libclang in {libdir}, which llvm-config names: install libclang1-{major}")


def resource_dir_of(libclang):
    # libclang finds its built-in headers (stddef.h, ...) only through -resource-dir; they
    # come with libclang-common-N-dev, in clang/<version>/ beside the library.
    folders = [os.path.join(os.path.dirname(libclang), "clang", llvm()[1])]
    folders += sorted(glob.glob(os.path.join(os.path.dirname(libclang), "clang", "*")), reverse=True)
    for folder in folders:
        if os.path.exists(os.path.join(folder, "include", "stddef.h")):
            return folder
    raise AuditError(f"no built-in headers of {libclang} (clang/*/include/stddef.h beside it): "
                     "install libclang-common-14-dev")


def newest_first(findings):
    by_name = sorted(findings, key=lambda f: f.name)
    return sorted(by_name, key=lambda f: f.version or (0,), reverse=True)


def markdown(audit, maximum):
    findings = newest_first(audit.findings.values())
    newest = findings[0]
    newer = [f for f in findings if (f.version or ()) > maximum]
    verdict = (f"**{len(newer)} of them newer than Qt {version_text(maximum)}.**" if newer else
               f"Nothing is newer than Qt {version_text(maximum)}: the product code needs "
               f"**Qt {version_text(newest.version)}** or newer, for `{newest.name}`.")
    lines = [
        "# Which Qt the block is written for",
        "",
        "This page is the output of `tests/qtapiaudit.py` over the block-only build (Qt 5.15,",
        "C++11); CI makes it again and fails when it differs from this file or when an API",
        f"here is newer than Qt {version_text(maximum)}. Do not edit it by hand.",
        "",
        f"The product code (`host/`, `block/`, `dialogs/`, `plugin/`) uses {len(findings)} Qt",
        f"classes, functions, enumerators, macros and form properties in {audit.units}",
        f"translation units and their forms. {verdict}",
        "",
        "How each is dated: libclang parses each file with the build's compile command and",
        "names the declaration each use refers to; Qt's documentation index",
        "(`qtbase5-doc-html`) is searched for that header and line (an inline member by its",
        "declaration in the class), and its entry gives the version (*index*). Where the",
        "index has none, the entry's page may (*page*: \"This function was introduced in Qt",
        "...\"); an enumerator is dated by its enum, or by its own row of the enum's table",
        "when it came later; else an entry dates from its class (*class*). A template",
        "documented under another line is dated by the newest overload of its name in the",
        "header (*newest overload*). An entry that none of these dates (*no version*) is",
        "taken as older than Qt 5.0, since the documentation gives a version to what came",
        "with 5.0 or later. The forms (`.ui`) are read for their classes and properties, a",
        "property dated by the first class up its bases that has it.",
        "",
        "What this does not prove: that the code builds with Qt 5.9 itself, which Debian 12",
        "does not have; only what the documentation of Qt 5.15 says of each API.",
        "",
        "| API | kind | since | dated by | used in |",
        "|---|---|---|---|---|",
    ]
    for finding in findings:
        lines.append(f"| `{finding.name}` | {finding.kind} | {version_text(finding.version)} "
                     f"| {finding.how} | {', '.join(sorted(finding.files))} |")
    if audit.undocumented:
        lines += ["", "Not in the documentation index, so not dated (Qt's internals, reached "
                  "through its own templates and macros):", ""]
        for name in sorted(audit.undocumented):
            lines.append(f"- `{name}` ({', '.join(sorted(audit.undocumented[name]))})")
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", help="a CMake build folder with compile_commands.json")
    parser.add_argument("--source", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the source tree (default: this script's tree)")
    parser.add_argument("--folders", nargs="+", default=list(DEFAULT_FOLDERS))
    parser.add_argument("--max", default="5.9", help="the newest Qt allowed (default 5.9)")
    parser.add_argument("--docs", help="Qt's documentation folder (default: Qt 5's qmake says)")
    parser.add_argument("--libclang", help="the libclang file (default: llvm-config says)")
    parser.add_argument("--markdown", metavar="FILE", help="write the findings as Markdown")
    options = parser.parse_args(argv)
    maximum = parse_version(options.max)

    try:
        try:
            from clang import cindex
        except ImportError as error:
            raise AuditError(f"no clang bindings ({error}): install python3-clang-14 and run "
                             "with /usr/bin/python3") from error
        libclang = options.libclang or find_libclang()
        if not os.path.exists(libclang):
            raise AuditError(f"no {libclang}: install libclang1-14")
        cindex.Config.set_library_file(libclang)
        index = DocIndex(options.docs or qt5_docs())
        audit = Audit(index, options.source, options.folders)
        audit.parse_units(options.build, cindex.Index.create(), resource_dir_of(libclang))
        audit.read_forms()
        if not audit.findings:
            raise AuditError("the code refers to no documented Qt API: nothing was seen")
    except AuditError as error:
        print(f"qtapiaudit: {error}", file=sys.stderr)
        return 2

    newer = [f for f in audit.findings.values() if (f.version or ()) > maximum]
    for finding in sorted(audit.findings.values(), key=lambda f: (f.version or (0,), f.name)):
        print(f"{version_text(finding.version):>10}  {finding.kind:<10} {finding.name}  "
              f"({finding.how}; {', '.join(sorted(finding.files))})")
    print(f"qtapiaudit: {audit.units} translation units, {len(audit.findings)} APIs, "
          f"{len(audit.undocumented)} undocumented names")
    if options.markdown:
        with open(options.markdown, "w", encoding="utf-8") as out:
            out.write(markdown(audit, maximum))
    for finding in sorted(newer, key=lambda f: f.name):
        print(f"qtapiaudit: {finding.name} is from Qt {version_text(finding.version)}, newer "
              f"than {version_text(maximum)} ({', '.join(sorted(finding.files))})",
              file=sys.stderr)
    return 1 if newer else 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Exception as error:  # pylint: disable=broad-except
        # A fault of the audit itself is no finding about the code: it never exits 1.
        print(f"qtapiaudit: the audit failed: {error!r}", file=sys.stderr)
        sys.exit(2)
