"""Small helpers shared by the live test's steps."""

import subprocess


class TestFailure(Exception):
    """The test fails, with this text as the reason."""


class TestSkipped(Exception):
    """The test cannot run on this machine at all, with this text as the reason."""


def run(command, cwd=None, what=None, inputBytes=None):
    """Runs a host command; a non-zero exit fails the test with its output."""
    answer = subprocess.run(command, cwd=cwd, input=inputBytes, capture_output=True)
    if answer.returncode != 0:
        output = (answer.stdout + answer.stderr).decode(errors="replace").strip()
        raise TestFailure(f"{what or command[0]} failed with status {answer.returncode}: {output}")
    return answer.stdout
