#!/usr/bin/python3
"""Every golden case's input and every example, checked against the editor
schemas by a JSON Schema validator that is not Sorrel's: its version's own
schema and the dispatcher sorrel.json must both refuse exactly what the
case's expected report says the decoder could not read, and nothing where
the report is silent.

    validate_test.py SCHEMA_DIR CASES_DIR EXAMPLES_DIR

What the report says the schema must catch, each at its path:
  "Unused key K" warnings, and with --strict "unknown key "K" at $.P";
  a value of the wrong kind ("is not a boolean", "expected a list, found
  a mapping", ...).
A schema error anywhere else fails the test, except at a path where the
report has an error of its own (the document is wrong there in any case).
A case without an input document, or whose input does not load as YAML or
names no registered version, is skipped and counted. Exit status 77 when
the validator or the YAML reader is missing.
"""

import json
import os
import re
import sys

try:
    import jsonschema
    import yaml
except ImportError as missing:
    print(f"SKIP: {missing.name} is not installed for {sys.executable} (python3-jsonschema, python3-yaml)")
    sys.exit(77)


class Loader(yaml.SafeLoader):
    """YAML as an editor reads it against the schemas, and as close to
    Sorrel's reading as a reader that knows no field kinds can be: "<<" stays
    a key of its own mapping, as the decoder reports it, and its sources are
    not looked into; only true and false in their three spellings are
    booleans (YAML 1.2's, what editors read), so a plain "yes" for a text
    stays the text Sorrel reads, and the schemas take the YAML 1.1 words of
    a boolean field as texts; dates stay texts. Integers keep YAML 1.1's
    forms, which Sorrel reads (0644 is octal)."""

    def flatten_mapping(self, node):
        pass


Loader.add_constructor("tag:yaml.org,2002:merge", lambda loader, node: "<<")
Loader.yaml_implicit_resolvers = {
    first: [(tag, regexp) for tag, regexp in resolvers
            if tag not in ("tag:yaml.org,2002:timestamp", "tag:yaml.org,2002:bool")]
    for first, resolvers in yaml.SafeLoader.yaml_implicit_resolvers.items()
}
Loader.add_implicit_resolver("tag:yaml.org,2002:bool",
                             re.compile(r"^(?:true|True|TRUE|false|False|FALSE)$"), list("tTfF"))

# Report lines whose path the schema must refuse.
UNUSED = re.compile(r"^warning at (\$\S*), line \d+ col \d+: Unused key ")
UNKNOWN = re.compile(r'unknown key "((?:[^"\\]|\\.)*)" at (\$[^;\s]*)')
PROBLEM = re.compile(r"line \d+ col \d+: (\$\S*): (.*)$")
WRONG_KIND = re.compile(r"is not a boolean|is not an integer|is a text, not|expected an? .*, found|is out of range")
# Report lines that say the document is wrong at a path.
ERROR = re.compile(r"^error at (\$\S*), line \d+ col \d+: ")


# What no golden case writes: a null for a key of every kind (each reads as
# absent, a null record with a warning of its own), a YAML 1.1 boolean word
# for a boolean, and a map's values that YAML 1.1 reads as a boolean and a
# null.
FIXTURES = [
    ("nulls", b"""\
variant: skua
version: 1.5.0-experimental
plinth:
storage:
  files:
    - path: /etc/a
      mode:
      overwrite: ~
      contents:
      user: {name: null}
    -
  filesystems: ~
  links: [~]
systemd:
  units:
    - name: a.service
      enabled: y
      dropins: [{name: ~, contents: null}]
""", ""),
    ("map-values", b"""\
variant: albatross
version: 4.10.0-experimental
metadata:
  name: worker
  labels: {machineconfig.sorrel.dev/role: worker, b: on, c: ~}
""", ""),
]


def expectations(report):
    """The paths the schema must refuse, and those where it may."""
    must, may = set(), set()
    for line in report.splitlines():
        if m := UNUSED.match(line):
            must.add(m.group(1))
        for m in UNKNOWN.finditer(line):
            must.add(f"{m.group(2)}.{json.loads(chr(34) + m.group(1) + chr(34))}")
        if (m := PROBLEM.search(line)) and "unknown key" not in m.group(2):
            (must if WRONG_KIND.search(m.group(2)) else may).add(m.group(1))
        if m := ERROR.match(line):
            may.add(m.group(1))
    return must, may


def shown(path):
    return "$" + "".join(f".{step}" for step in path)


def refused(validator, document):
    """Where the schema refuses the document: the value's path, or for a key
    the record lacks, the key's own."""
    paths = set()
    for error in validator.iter_errors(document):
        if error.validator == "additionalProperties" and error.validator_value is False:
            known = error.schema.get("properties", {})
            for key in error.instance:
                if key not in known:
                    paths.add(shown(list(error.path) + [key]))
        else:
            paths.add(shown(error.path))
    return paths


def case_input(case):
    """The document a case feeds sorrel, or None."""
    stdin = os.path.join(case, "stdin")
    if os.path.isfile(stdin):
        return stdin
    args_file = os.path.join(case, "args")
    args = open(args_file, encoding="utf-8").read().splitlines() if os.path.isfile(args_file) else []
    takes_value = {"--input", "-o", "--output", "-d", "--files-dir"}
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--input" and i + 1 < len(args):
            return os.path.join(case, args[i + 1])
        if a.startswith("--input="):
            return os.path.join(case, a[len("--input="):])
        if a in takes_value:
            i += 2
            continue
        if not a.startswith("-") and os.path.isfile(os.path.join(case, a)):
            return os.path.join(case, a)
        i += 1
    return None


def read(path):
    if path is None or not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def load(text):
    """The first document as the validator sees it, or the reason it cannot
    be checked."""
    try:
        document = next(iter(yaml.load_all(text, Loader=Loader)), None)
    except (yaml.YAMLError, UnicodeDecodeError, ValueError) as e:
        return None, f"does not load as YAML ({type(e).__name__})"
    if not isinstance(document, dict):
        return None, "is not a mapping"
    return document, None


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    schema_dir, cases_dir, examples_dir = sys.argv[1:]
    with open(os.path.join(schema_dir, "sorrel.json"), encoding="utf-8") as f:
        dispatcher = jsonschema.Draft7Validator(json.load(f))
    versions = {}

    inputs = list(FIXTURES)  # (name, document text or None, the report sorrel gives)
    for name in sorted(os.listdir(cases_dir)):
        case = os.path.join(cases_dir, name)
        with open(os.path.join(case, "stderr"), encoding="utf-8", errors="replace") as f:
            inputs.append((name, read(case_input(case)), f.read()))
    for name in sorted(os.listdir(examples_dir)):
        if name.endswith(".yaml"):
            inputs.append((f"examples/{name}", read(os.path.join(examples_dir, name)), ""))

    failures, checked, skipped = [], 0, []
    for name, text, report in inputs:
        if text is None:
            skipped.append((name, "has no input document"))
            continue
        document, reason = load(text)
        if document is None:
            skipped.append((name, reason))
            continue
        variant, version = document.get("variant"), document.get("version")
        schema_file = os.path.join(schema_dir, f"{variant}-{version}.json")
        if not isinstance(variant, str) or not isinstance(version, str) or not os.path.isfile(schema_file):
            skipped.append((name, f"names no registered version ({variant!r} {version!r})"))
            continue
        if schema_file not in versions:
            with open(schema_file, encoding="utf-8") as f:
                schema = json.load(f)
            jsonschema.Draft7Validator.check_schema(schema)
            versions[schema_file] = jsonschema.Draft7Validator(schema)
        checked += 1
        must, may = expectations(report)
        own, picked = refused(versions[schema_file], document), refused(dispatcher, document)
        problems = []
        if own != picked:
            problems.append(f"sorrel.json refuses {sorted(picked)}, {variant}-{version}.json {sorted(own)}")
        if missed := must - own:
            problems.append(f"not refused at {sorted(missed)}")
        if extra := own - must - may:
            problems.append(f"refused where sorrel reads it: {sorted(extra)}")
        if problems:
            failures.append(f"{name}: " + "; ".join(problems))
        else:
            print(f"ok {name}: " + (f"refused at {', '.join(sorted(own))}" if own else "valid"))

    for name, reason in skipped:
        print(f"skipped {name}: {reason}")
    for f in failures:
        print(f"FAIL {f}")
    print(f"{checked} documents checked, {len(failures)} failed, {len(skipped)} skipped")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
