#!/usr/bin/python3
"""quorrin-archive on a local Dask cluster of two worker processes (loopback
only), over copies of the corpus: its shards hold the records quorrin-check
gives the same files; a run killed halfway goes on without checking a
finished batch again; a worker that dies in a batch, a batch whose run fails
once and a file that crashes quorrin-check lose nothing.

Usage: archive_test.py PROGRAMS_DIR CORPUS_DIR [unittest arguments]
(PROGRAMS_DIR holds quorrin-check and quorrin-archive.)

Exit status 77 (skipped) without the corpus or Dask's distributed.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

SKIPPED = 77
PROGRAMS = CORPUS = ""


def run(command, **options):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, check=False,
                          **options)


def corpus_files():
    return sorted(name for name in os.listdir(CORPUS) if name != "MANIFEST.tsv")


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="quorrin-archive-")
        self.output = os.path.join(self.scratch, "out")
        self.environment = dict(os.environ, PATH=PROGRAMS + os.pathsep + os.environ.get("PATH", ""))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def archive(self, *arguments, environment=None):
        return run([os.path.join(PROGRAMS, "quorrin-archive"), "-o", self.output, *arguments],
                   env=environment or self.environment)

    def check(self, *arguments):
        return run([os.path.join(PROGRAMS, "quorrin-check"), *arguments])

    def shards(self):
        if not os.path.isdir(self.output):
            return {}
        names = sorted(name for name in os.listdir(self.output) if re.fullmatch(r"batch-\d{6}\.jsonl", name))
        return {name: os.stat(os.path.join(self.output, name)) for name in names}

    def shard_bytes(self):
        data = b""
        for name in self.shards():
            with open(os.path.join(self.output, name), "rb") as stream:
                data += stream.read()
        return data

    def plan(self):
        with open(os.path.join(self.output, "plan.json"), encoding="utf-8") as stream:
            return json.load(stream)

    def copy_corpus(self, folder):
        os.makedirs(folder)
        for name in os.listdir(CORPUS):  # MANIFEST.tsv too: a file that is not TIFF
            shutil.copy(os.path.join(CORPUS, name), folder)
        return folder

    def wrapper(self, script):
        """A quorrin-check first on the PATH that runs script (sh) and then the real one."""
        folder = os.path.join(self.scratch, "bin")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "quorrin-check")
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(f"#!/bin/sh\n{script}\nexec '{os.path.join(PROGRAMS, 'quorrin-check')}' \"$@\"\n")
        os.chmod(path, 0o755)
        return dict(self.environment, PATH=folder + os.pathsep + self.environment["PATH"])

    def test_shards_hold_the_records_of_quorrin_check(self):
        archive = self.copy_corpus(os.path.join(self.scratch, "archive"))
        deeper = self.copy_corpus(os.path.join(archive, "a", "deeper"))
        # A name with a line break and a byte that is not UTF-8 goes through
        # the listing and the plan unchanged.
        shutil.copy(os.path.join(CORPUS, corpus_files()[0]), os.path.join(os.fsencode(deeper), b"odd\n\xff.tif"))
        result = self.archive("--workers", "2", "--batch", "9", archive)
        expected = self.check("-r", "--format", "jsonl", archive)
        self.assertEqual(result.returncode, expected.returncode, result.stderr.decode())
        self.assertEqual(self.shard_bytes(), expected.stdout)
        self.assertGreater(len(self.shards()), 2)

        totals = json.loads(self.check("-r", "--format", "json", archive).stdout)["summary"]
        with open(os.path.join(self.output, "summary.json"), encoding="utf-8") as stream:
            summary = json.load(stream)
        for key in ("files", "errors", "warnings", "infos", "unreadable"):
            self.assertEqual(summary[key], totals[key], key)
        self.assertEqual(sum(entry["findings"] for entry in summary["byCode"]),
                         totals["errors"] + totals["warnings"] + totals["infos"])
        self.assertIn(f"{totals['files']} files in", result.stdout.decode())

    def test_a_killed_run_goes_on_without_checking_a_finished_batch_again(self):
        archive = self.copy_corpus(os.path.join(self.scratch, "archive"))
        log = os.path.join(self.scratch, "checked")
        # Each batch's run is logged (its paths, one a line) and slowed down.
        slow = self.wrapper('case " $* " in *" --format "*) printf "%s\\n" "$@" | grep -a "^/" >> "$QUORRIN_LOG"; '
                            'sleep "$QUORRIN_DELAY";; esac')
        first = subprocess.Popen([os.path.join(PROGRAMS, "quorrin-archive"), "-o", self.output, "--workers", "2",
                                  "--batch", "4", archive], env=dict(slow, QUORRIN_LOG=log + "1",
                                                                     QUORRIN_DELAY="0.5"),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 120
        while first.poll() is None and len(self.shards()) < 3 and time.monotonic() < deadline:
            time.sleep(0.05)
        os.killpg(first.pid, signal.SIGKILL)  # the run and its cluster, as a machine that goes down
        first.wait()
        finished = self.shards()
        batches = self.plan()["batches"]
        self.assertGreaterEqual(len(finished), 3)
        self.assertLess(len(finished), len(batches), "the run ended before it was killed")

        # Other batches, or other options, are refused: the shards stay.
        refused = self.archive("--workers", "2", "--batch", "5", archive)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("the batch size: 5 now, 4 then", refused.stderr.decode())

        result = self.archive("--workers", "2", "--batch", "4", archive,
                              environment=dict(slow, QUORRIN_LOG=log + "2", QUORRIN_DELAY="0"))
        expected = self.check("-r", "--format", "jsonl", archive)
        self.assertEqual(result.returncode, expected.returncode, result.stderr.decode())
        self.assertEqual(self.shard_bytes(), expected.stdout)
        for name, status in finished.items():  # not written again
            self.assertEqual((os.stat(os.path.join(self.output, name)).st_ino,
                              os.stat(os.path.join(self.output, name)).st_mtime_ns),
                             (status.st_ino, status.st_mtime_ns), name)
        with open(log + "2", encoding="utf-8") as stream:
            checked_again = stream.read().splitlines()
        left = [path for index, batch in enumerate(batches) if f"batch-{index:06d}.jsonl" not in finished
                for path in batch]
        self.assertEqual(sorted(checked_again), sorted(left))
        self.assertEqual([name for name in os.listdir(self.output) if name.endswith(".part")], [])

        # With no files given, the stored batches are finished: all are done.
        again = self.archive()
        self.assertEqual(again.returncode, expected.returncode)
        self.assertIn(f"(0 checked now, {len(batches)} before", again.stdout.decode())

    def test_a_dead_worker_a_failed_run_and_a_crashing_file_lose_nothing(self):
        archive = self.copy_corpus(os.path.join(self.scratch, "archive"))
        crashing = os.path.join(os.fsencode(archive), b"crash \x01\xff.tif")
        paths = sorted(os.fsencode(os.path.join(archive, name)) for name in os.listdir(archive)) + [crashing]
        # quorrin-check's record of a file it cannot read, by that name.
        unreadable = self.check("--format", "jsonl", crashing).stdout
        shutil.copy(os.path.join(CORPUS, corpus_files()[0]), crashing)
        listing = os.path.join(self.scratch, "paths")
        with open(listing, "wb") as stream:
            stream.write(b"\0".join(paths))
        files = corpus_files()
        marks = os.path.join(self.scratch, "marks")
        os.makedirs(marks)
        log = os.path.join(self.scratch, "checked")
        # The batch of files[1] kills its worker once and that of files[14]
        # ends with status 130 once (each mark taken atomically by mkdir);
        # the crashing file crashes every run that holds it.
        faulty = self.wrapper(
            f'case " $* " in *" --format "*)\n'
            f'  printf "%s\\n" "$@" | grep -a "^/" >> "{log}"\n'
            f'  case "$*" in *"crash "*) kill -SEGV $$;; esac\n'
            f'  case "$*" in *"/{files[1]}"*) mkdir "{marks}/killed" 2>/dev/null && kill -KILL $PPID;; esac\n'
            f'  case "$*" in *"/{files[14]}"*) mkdir "{marks}/failed" 2>/dev/null && exit 130;; esac\n'
            f';; esac')
        result = self.archive("--workers", "2", "--batch", "5", "--from", listing, "--null", environment=faulty)
        self.assertEqual(sorted(os.listdir(marks)), ["failed", "killed"], result.stderr.decode())
        self.assertEqual(result.returncode, 1, result.stderr.decode())

        # The records of quorrin-check for the files named, but for the crashing
        # file's, which is quorrin-check's record of a file it cannot read.
        expected = self.check("--format", "jsonl", "--", *paths).stdout.splitlines(keepends=True)
        expected[-1] = re.sub(rb'"message":"[^"]*"', b'"message":"quorrin-check was killed by signal 11 (SIGSEGV) '
                              b'checking this file."', unreadable)
        self.assertEqual(self.shard_bytes().splitlines(keepends=True), expected)
        with open(log, "rb") as stream:
            checked = stream.read().splitlines()
        for name in (files[1], files[14]):
            self.assertEqual(checked.count(os.fsencode(os.path.join(archive, name))), 2, name)


def main():
    global PROGRAMS, CORPUS
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    PROGRAMS, CORPUS = sys.argv[1], sys.argv[2]
    if not os.path.isdir(CORPUS):
        print(f"skipped: no corpus at {CORPUS}")
        return SKIPPED
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("skipped: Dask's distributed is missing (scripts/install-deps installs python3-distributed)")
        return SKIPPED
    program = unittest.main(argv=[sys.argv[0], *sys.argv[3:]], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
