"""The guest's captures replayed on the host: vorlank-dump --machine on the
capture written in the guest (as root and as the ordinary user) must print
the guest's own dump of that scan, byte for byte."""

import pathlib
import subprocess
import tempfile


def checkReplay(resultsDir: pathlib.Path, dump: pathlib.Path, who: str):
    capture = resultsDir / f"{who}-capture.json"
    if not capture.is_file():
        return [f"{who}: the guest wrote no capture"]
    expected = (resultsDir / f"{who}.json").read_bytes()
    # An empty folder: the capture holds the ID list lines it needs.
    with tempfile.TemporaryDirectory() as folder:
        replay = subprocess.run([str(dump), "--machine", str(capture.resolve()), "--json"], cwd=folder,
                                capture_output=True, timeout=60)
    if replay.returncode != 0:
        return [f"{who}: the capture's replay ended with status {replay.returncode}: {replay.stderr!r}"]
    if replay.stdout != expected:
        return [f"{who}: the capture's replay differs from the guest's dump"]
    return []


def checkReplays(resultsDir: pathlib.Path, dump: pathlib.Path):
    return checkReplay(resultsDir, dump, "root") + checkReplay(resultsDir, dump, "user")
