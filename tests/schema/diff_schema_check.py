#!/usr/bin/env python3
"""Checks `quorrin-list --diff --moves --format json A B` against the JSON
Schema schema/quorrin-diff.schema.json, draft 2020-12: every pair of the
small files map_schema_check.py builds (strips, tiles in a BigTIFF sub-IFD,
a loop, values over their directory, a maker note, a name that is not
UTF-8), and each corpus file against itself and against the next one. The
exit status must say what "changed" says, a file against itself must not
change, and the schema must reject spoilt documents.

Usage: diff_schema_check.py QUORRIN_LIST SCHEMA CORPUS_DIR

Exit status: 0 when every document is valid, 1 when not, 77 (skipped) when
the jsonschema module is missing.
"""

import copy
import json
import os
import subprocess
import sys
import tempfile

# Exits with 77 (skipped) when the jsonschema module is missing.
from map_schema_check import path_problem, validator_of, write_built_files


def spoilt(document):
    """Documents the schema must reject."""
    bad_change = copy.deepcopy(document)
    bad_change["entries"][0]["change"] = "renamed"
    one_side = copy.deepcopy(document)
    del one_side["entries"][0]["b"]
    text_tag = copy.deepcopy(document)
    text_tag["entries"][0]["tag"] = "270"
    no_counts = copy.deepcopy(document)
    del no_counts["counts"]
    extra = copy.deepcopy(document)
    extra["colour"] = "red"
    return {"an unknown change": bad_change, "a changed entry with one side": one_side, "a tag as text": text_tag,
            "no counts": no_counts, "an unknown key": extra}


def main():
    lister, schema_path, corpus = sys.argv[1:4]
    validator = validator_of(schema_path)
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        built = write_built_files(folder)
        pairs = [(a, b) for a in built for b in built]
        if os.path.isdir(corpus):
            files = sorted(os.path.join(corpus, name) for name in os.listdir(corpus) if name != "MANIFEST.tsv")
            pairs += [(path, path) for path in files] + list(zip(files, files[1:]))
        else:
            print(f"diff_schema_check: no corpus at {corpus}; built files only")
        spoilt_checked = False
        for a, b in pairs:
            shown = f"{os.path.basename(a)!r} {os.path.basename(b)!r}"
            run = subprocess.run([lister, "--diff", "--moves", "--format", "json", a, b], capture_output=True,
                                 check=False)
            if run.returncode not in (0, 1) or not run.stdout:
                failures.append(f"{shown}: exit status {run.returncode}: {run.stderr!r}")
                continue
            document = json.loads(run.stdout)
            checked += 1
            errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
            for error in errors[:3]:
                failures.append(f"{shown}: {'/'.join(map(str, error.path))}: {error.message}")
            if errors:
                continue
            for side, path in (("a", a), ("b", b)):
                if (problem := path_problem(document[side], path)) is not None:
                    failures.append(f"{shown}: {side}: {problem}")
            if run.returncode != (1 if document["changed"] else 0):
                failures.append(f"{shown}: exit status {run.returncode} beside changed {document['changed']}")
            if a == b and document["changed"]:
                failures.append(f"{shown}: a file differs from itself")
            if not spoilt_checked and any(entry["change"] == "changed" for entry in document["entries"]):
                document["entries"].sort(key=lambda entry: entry["change"] != "changed")
                for what, bad in spoilt(document).items():
                    if validator.is_valid(bad):
                        failures.append(f"the schema accepts a diff with {what}")
                spoilt_checked = True
        if not spoilt_checked:
            failures.append("no pair had a changed entry to spoil")
    for failure in failures:
        print(failure)
    print(f"diff_schema_check: {checked} diffs checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
