#!/usr/bin/python3
"""Follows every QML import the program can load, from its own .qml files through the modules they import
and the QML those modules load in turn (the folder dialog Qt draws itself is only loaded when it opens),
and checks that each module comes from a package the program's package depends on, directly or through
those packages' own dependencies. Run against the Qt installed on this machine.

  qml-imports.py SOURCE_DIR "DEPENDS"
"""
import glob
import os
import re
import subprocess
import sys

IMPORT = re.compile(r"^\s*import\s+([A-Za-z_][\w.]*)", re.M)
# Registered by the QML engine's own library, which the program links: no folder of its own is loaded.
BUILT_IN = {"QtQml"}


def fail(message):
    sys.exit(f"qml-imports: {message}")


def qml_root():
    roots = glob.glob("/usr/lib/*/qt6/qml")
    if len(roots) != 1:
        fail(f"no single Qt 6 QML folder: {roots}")
    return roots[0]


def imports_of(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return IMPORT.findall(file.read())


def owner(path):
    found = subprocess.run(["dpkg-query", "-S", path], capture_output=True, text=True)
    if found.returncode != 0:
        return None
    return found.stdout.split(":")[0].strip()


def package_names(field):
    """The names in a Depends field; every alternative counts."""
    names = set()
    for clause in field.split(","):
        for alternative in clause.split("|"):
            name = alternative.strip().split(" ")[0].split(":")[0]
            if name:
                names.add(name)
    return names


def closure(packages):
    """The packages and what they depend on, as installed here."""
    seen, todo = set(), list(packages)
    while todo:
        package = todo.pop()
        if package in seen:
            continue
        seen.add(package)
        shown = subprocess.run(["dpkg-query", "-W", "-f=${Depends},${Pre-Depends}", package],
                               capture_output=True, text=True)
        if shown.returncode == 0:
            todo.extend(package_names(shown.stdout) - seen)
    return seen


def main():
    source, depends = sys.argv[1], sys.argv[2]
    root = qml_root()
    # Module -> the file or module that first imported it, to name in a failure.
    todo, reached = [], {}
    for path in glob.glob(os.path.join(source, "app", "**", "*.qml"), recursive=True):
        for module in imports_of(path):
            if module != "Sorvane" and module not in BUILT_IN and module not in reached:
                reached[module] = os.path.relpath(path, source)
                todo.append(module)
    problems, owners = [], {}
    while todo:
        module = todo.pop()
        folder = os.path.join(root, *module.split("."))
        qmldir = os.path.join(folder, "qmldir")
        if not os.path.isfile(qmldir):
            problems.append(f"{module} (imported by {reached[module]}) is installed by no package here")
            continue
        package = owner(qmldir)
        if package is None:
            problems.append(f"{module} (imported by {reached[module]}) is in no package")
            continue
        owners[module] = package
        followed = []
        with open(qmldir, encoding="utf-8") as file:
            for line in file:
                words = line.split()
                if len(words) >= 2 and words[0] in ("import", "depends", "default") and words[1] != "import":
                    followed.append(words[1])
                elif len(words) >= 3 and words[0] in ("optional", "default") and words[1] == "import":
                    # Another platform's style is not installed on Linux at all.
                    if os.path.isfile(os.path.join(root, *words[2].split("."), "qmldir")):
                        followed.append(words[2])
        for path in glob.glob(os.path.join(folder, "**", "*.qml"), recursive=True):
            # Qt Design Studio's property panes, never loaded by a program.
            if f"{os.sep}designer{os.sep}" not in path:
                followed.extend(imports_of(path))
        for imported in followed:
            if imported not in BUILT_IN and imported not in reached:
                reached[imported] = module
                todo.append(imported)
    allowed = closure(package_names(depends))
    for module, package in sorted(owners.items()):
        if package not in allowed:
            problems.append(f"{module} (imported by {reached[module]}) comes from {package}, "
                            "which the package does not depend on")
    if problems:
        fail("\n  ".join(["modules the installed program may not find:"] + problems))
    print(f"qml-imports: {len(owners)} modules, all from the package's dependencies")


if __name__ == "__main__":
    main()
